/*
 * Implements the idle wait. Wait puts the eventfd, the inotify instance and the followed node into
 * one poll, and TimeoutMs sets its time-out to the shortest of the timed askings now active.
 * Changes in the input folder, an inotify overflow and a lost node call Settle, which opens the
 * window in which SDL is asked again and again. The folder watch moves to the parent while the
 * input folder is missing, and moves back once the folder appears.
 */
#include "inputs/JoystickWake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {
// IN_ATTRIB also reports attribute changes, such as a node's permissions, on nodes already in the
// folder.
constexpr uint32_t kInputEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
// On the parent only new or moved-in folders matter, since all it waits for is the input folder.
constexpr uint32_t kDevEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
}  // namespace

// Splits at the last '/': "/dev/input" gives the parent "/dev/" and the name "input", which
// ReadNotify compares with event names.
JoystickWake::JoystickWake(int wakeFd, const std::string& inputFolder)
    : m_wakeFd(wakeFd),
      m_inputFolder(inputFolder),
      m_parentFolder(inputFolder.substr(0, inputFolder.rfind('/') + 1)),
      m_inputName(inputFolder.substr(inputFolder.rfind('/') + 1)) {}

JoystickWake::~JoystickWake() {
    CloseNode();
    if (m_notifyFd >= 0)
        ::close(m_notifyFd);
}

void JoystickWake::WatchDevices() {
    // The inotify instance is made only once, so a second call reuses it and only adds the watch
    // again.
    if (m_notifyFd < 0)
        m_notifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without inotify both watches stay -1, and TimeoutMs then asks SDL every kUnwatchedMs.
    if (m_notifyFd < 0)
        return;
    AddInputWatch();
}

void JoystickWake::AddInputWatch() {
    m_inputWatch =
        ::inotify_add_watch(m_notifyFd, m_inputFolder.c_str(), kInputEvents | IN_ONLYDIR);
    // Once the folder itself is watched, the parent watch is no longer needed.
    if (m_inputWatch >= 0) {
        if (m_devWatch >= 0) {
            ::inotify_rm_watch(m_notifyFd, m_devWatch);
            m_devWatch = -1;
        }
        return;
    }
    // No input device yet: /dev/input appears with the first one.
    if (m_devWatch < 0)
        m_devWatch = ::inotify_add_watch(m_notifyFd, m_parentFolder.c_str(), kDevEvents);
}

bool JoystickWake::Follow(const char* path, bool pollOtherwise) {
    CloseNode();
    m_pollOpen = false;
    // A null or empty path opens nothing, and m_nodeFd stays -1 after CloseNode.
    if (path && *path)
        m_nodeFd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_nodeFd >= 0)
        return true;
    // Timed polling is set only when the node could not be followed, so a successful Follow clears
    // it.
    m_pollOpen = pollOtherwise;
    return false;
}

void JoystickWake::Unfollow() {
    CloseNode();
    m_pollOpen = false;
}

void JoystickWake::CloseNode() {
    if (m_nodeFd >= 0)
        ::close(m_nodeFd);
    m_nodeFd = -1;
}

void JoystickWake::Settle() {
    m_settleUntil = Clock::now() + std::chrono::milliseconds(kSettleMs);
}

int JoystickWake::TimeoutMs() const {
    int timeout = -1;
    // Keeps the smallest of the active limits, and -1 while none has been given.
    auto atMost = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    if (m_pollOpen)
        atMost(kUnfollowedMs);
    const auto now = Clock::now();
    if (now < m_settleUntil) {
        // Rounding up means a deadline 0.3 ms away gives 1 ms rather than 0. Example: 7 ms left
        // gives 7, and 500 ms left is capped at 20.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_settleUntil - now).count();
        atMost(static_cast<int>(std::min<int64_t>(left, kSettleStepMs)));
    }
    if (m_inputWatch < 0 && m_devWatch < 0)
        atMost(kUnwatchedMs);
    return timeout;
}

void JoystickWake::Wait() {
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {m_wakeFd, POLLIN, 0};
    // Index 0 always holds the wake fd, so 0 can mean that the slot is absent.
    const nfds_t notifyAt = m_notifyFd >= 0 ? count++ : 0;
    if (notifyAt)
        fds[notifyAt] = {m_notifyFd, POLLIN, 0};
    const nfds_t nodeAt = m_nodeFd >= 0 ? count++ : 0;
    if (nodeAt)
        fds[nodeAt] = {m_nodeFd, POLLIN, 0};

    if (::poll(fds, count, TimeoutMs()) <= 0)
        return;  // time-out, or a signal: the caller asks SDL either way
    if (fds[0].revents)
        ReadWake();
    if (notifyAt && fds[notifyAt].revents)
        ReadNotify();
    if (nodeAt && fds[nodeAt].revents) {
        if (fds[nodeAt].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Unplugged: SDL hears of it through udev, maybe a little later.
            CloseNode();
            Settle();
        } else {
            ReadNode();
        }
    }
}

// Drains the eventfd's counter so poll stops reporting it; the value itself is not needed.
void JoystickWake::ReadWake() {
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &count, sizeof count);
}

void JoystickWake::ReadNotify() {
    alignas(inotify_event) char buffer[4096];
    bool inputAppeared = false;
    for (;;) {
        // The fd is non-blocking, so the loop ends when no events are left.
        const ssize_t n = ::read(m_notifyFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is a header followed by e->len name bytes, so records vary in length.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // Events were lost, so SDL is asked for a while in any case.
            if (e->mask & IN_Q_OVERFLOW) {
                Settle();
            } else if (e->wd == m_inputWatch) {
                if (e->mask & IN_IGNORED)
                    m_inputWatch = -1;  // the folder itself went away
                Settle();
            } else if (e->wd == m_devWatch && e->len > 0 && e->name == m_inputName) {
                inputAppeared = true;
            }
        }
    }
    // The watch is added again when the folder appeared, or when no parent watch exists yet.
    // Example: after the folder is removed, AddInputWatch fails and puts the watch on the parent
    // instead.
    if (m_inputWatch < 0 && (inputAppeared || m_devWatch < 0)) {
        AddInputWatch();
        if (m_inputWatch >= 0)
            Settle();
    }
}

void JoystickWake::ReadNode() {
    // Our copy only tells the thread to ask SDL: what it says is dropped.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_nodeFd, buffer, sizeof buffer);
        if (n > 0)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // A return of 0 or an error other than EAGAIN or EINTR ends the node: it is closed and SDL
        // is asked during a settle window.
        CloseNode();  // ENODEV or end of file: the device is gone
        Settle();
        return;
    }
}
