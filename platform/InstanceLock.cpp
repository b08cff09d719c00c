/*
 * Makes the program run only once per user: Acquire() takes an exclusive, non-blocking flock() on
 * the per-user lock file, and the descriptor stays open until Release() or destruction.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

InstanceLock::~InstanceLock() {
    Release();
}

QString InstanceLock::LockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return QString::fromLocal8Bit(runtime) + "/quilvane.lock";
    // The user id in the name gives each user a separate lock file in the shared /tmp.
    return QStringLiteral("/tmp/quilvane-%1.lock").arg(::getuid());
}

InstanceLock::Result InstanceLock::Acquire() {
    if (m_fd >= 0)
        return Result::Acquired;
    QByteArray path = LockPath().toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another process holds the lock. Any other flock error is Failed, and
        // m_fd stays -1.
        return err == EWOULDBLOCK ? Result::AlreadyRunning : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
