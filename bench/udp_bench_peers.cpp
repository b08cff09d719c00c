#include "udp_bench_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace {
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

void StopChild(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
}  // namespace

uint16_t FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

ProgramPeer::ProgramPeer(const std::string& programPath, bool logDebug) {
    char pattern[] = "/tmp/udp_bench.XXXXXX";
    m_dir = ::mkdtemp(pattern);
    const std::string home = m_dir + "/home";
    const std::string run = m_dir + "/run";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(run.c_str(), 0700);
    m_portOne = FreeUdpPort();
    std::ofstream ini(home + "/Quilvane.ini");
    ini << "[Application]\nListenOne=" << m_portOne << "\nListenTwo=" << FreeUdpPort()
        << "\nMidiPort=" << FreeUdpPort() << "\nMidiAddress=\nWebPort=" << FreeUdpPort()
        << "\nScriptPath=" << home << "\nVideoPath=" << home << "\nImagePath=" << home
        << "\nLogDebug=" << (logDebug ? "true" : "false") << "\n";
    ini.close();

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("HOME=", 0) && kv.rfind("XDG_RUNTIME_DIR=", 0) &&
            kv.rfind("QT_QPA_PLATFORM=", 0))
            env.push_back(kv);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + run);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("QUILVANE_NONINTERACTIVE=1");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_dir + "/stderr.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = programPath;
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramPeer::~ProgramPeer() {
    StopChild(m_pid);
    const std::string cmd = "rm -rf '" + m_dir + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", m_dir.c_str());
}

bool ProgramPeer::WaitReady(int timeoutMs) {
    if (m_pid <= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = Loopback(m_portOne);
    bool ready = false;
    for (int waited = 0; waited < timeoutMs && !ready; waited += 100) {
        ::sendto(fd, "ping", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[256];
            ready = ::recv(fd, buf, sizeof buf, 0) > 0;
        }
    }
    ::close(fd);
    return ready;
}

long ProgramPeer::LogLines() const {
    std::ifstream in(m_dir + "/stderr.log");
    long n = 0;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) n += *it == '\n';
    return n;
}

EchoPeer::EchoPeer() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_pid = ::fork();
    if (m_pid == 0) {
        static const char kPrefix[] = "[ERR] Invalid command: ";
        char in[1025];
        char out[1100];
        std::memcpy(out, kPrefix, sizeof kPrefix - 1);
        while (true) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n =
                ::recvfrom(fd, in, 1023, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0)
                continue;
            std::memcpy(out + sizeof kPrefix - 1, in, static_cast<size_t>(n));
            std::memcpy(out + sizeof kPrefix - 1 + n, "\r\n", 2);
            ::sendto(fd, out, sizeof kPrefix - 1 + static_cast<size_t>(n) + 2, 0,
                     reinterpret_cast<sockaddr*>(&from), fromLen);
        }
    }
    ::close(fd);
}

EchoPeer::~EchoPeer() {
    StopChild(m_pid);
}
