/*
 * Writes an upload to a randomly named temporary file beside its target and moves it into place
 * with one rename, so the target changes only on a completed Commit. The order is Open, then any
 * number of Writes, then Commit or Discard; the destructor discards anything still open.
 */
#include "web/UploadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace web {
namespace {
QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name no upload can take: it carries no suffix of any list.
QString TempName() {
    // The 64-bit random number as 16 zero-padded hex digits: 42 gives ".upload-000000000000002a".
    return QStringLiteral(".upload-%1")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}
}  // namespace

UploadFile::~UploadFile() {
    Discard();
}

bool UploadFile::Open(const QString& folder, const QString& name, QString* error) {
    Discard();
    m_name = name;
    m_target = folder + QLatin1Char('/') + name;
    // O_EXCL makes creation fail with EEXIST when the name already exists; only that error tries a
    // fresh name, up to 16 times, and any other error stops at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString temp = folder + QLatin1Char('/') + TempName();
        const int fd = ::open(QFile::encodeName(temp).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    *error = ErrorText(errno);
    return false;
}

bool UploadFile::Write(const char* data, size_t size) {
    while (size > 0 && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

bool UploadFile::Commit(QString* error) {
    if (m_fd < 0)
        return false;
    const int fd = m_fd;
    // Cleared before closing, so the destructor's Discard never unlinks a file that is already
    // renamed into place.
    m_fd = -1;
    int failure = ::close(fd) == 0 ? 0 : errno;
    // The temporary file lies in the target's folder, so rename stays on one file system and
    // replaces an existing target in one step.
    if (failure == 0 && std::rename(QFile::encodeName(m_temp).constData(),
                                    QFile::encodeName(m_target).constData()) != 0)
        failure = errno;
    if (failure == 0)
        return true;
    ::unlink(QFile::encodeName(m_temp).constData());
    *error = ErrorText(failure);
    return false;
}

void UploadFile::Discard() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_temp).constData());
}
}  // namespace web
