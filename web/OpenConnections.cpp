/*
 * Finds this process's accepted connections on a port by scanning /proc/self/fd. It keeps the IPv4
 * sockets whose local port matches and that have a peer, and shuts down their reading side.
 */
#include "web/OpenConnections.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace web {
namespace {
bool IsConnectionOnPort(int fd, int port) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0 ||
        own.sin_family != AF_INET || ntohs(own.sin_port) != port)
        return false;
    sockaddr_in peer{};
    length = sizeof peer;
    // A listening socket on the same port has no peer, so getpeername fails and that socket is
    // left alone.
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}
}  // namespace

int EndOpenConnections(int port) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    // The directory's own descriptor shows up in its listing and must be skipped.
    const int own = ::dirfd(folder);
    int ended = 0;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Names such as "." and ".." fail the whole-string number check and are skipped.
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        if (IsConnectionOnPort(static_cast<int>(fd), port) &&
            ::shutdown(static_cast<int>(fd), SHUT_RD) == 0)
            ++ended;
    }
    ::closedir(folder);
    return ended;
}
}  // namespace web
