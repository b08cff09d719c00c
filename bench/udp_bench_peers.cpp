/*
 * Starts and stops the processes a UDP benchmark talks to, with small loopback UDP helpers.
 * ProgramPeer makes a temporary directory holding a home and a run folder, writes an INI with
 * fresh ports and an optional screen table, and spawns the program with a rewritten environment
 * and its standard error sent to a log file. WaitReady pings the first port until a reply comes,
 * while the log readers and ThreadNamed inspect the running child. EchoPeer forks a child that
 * answers each datagram with a fixed prefix. Both destructors go through StopChild, which sends
 * SIGTERM and escalates to SIGKILL after about five seconds.
 */
#include "udp_bench_peers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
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
// Port 0 lets bind pick an ephemeral port, which FreeUdpPort and EchoPeer then read back with
// getsockname.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A pid of zero or below means the spawn or fork failed, so there is nothing to stop. The loop
// polls up to 100 times, 50 ms apart (about 5 s), before SIGKILL and a blocking waitpid, so the
// child is always reaped.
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

// The kernel picks the port at bind, and the socket is closed before returning, so the port is
// only known to have been free at that moment.
uint16_t FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

namespace {
// The screen table of the INI file: `count` screens of 160x120 side by side.
std::string ScreenSetup(int count) {
    std::string text = "\n[ScreenSetup]\n";
    // With count 2 the keys are 1\Left=0 and 2\Left=160, each with Top=0 and a size of 160x120,
    // and the table ends with size=2.
    for (int i = 1; i <= count; ++i) {
        const std::string p = std::to_string(i) + "\\";
        text += p + "Name=Screen " + std::to_string(i) + "\n" + p +
                "Left=" + std::to_string((i - 1) * 160) + "\n" + p + "Top=0\n" + p + "Width=160\n" +
                p + "Height=120\n" + p + "Color=#000000\n" + p + "Wipe=true\n";
    }
    return text + "size=" + std::to_string(count) + "\n";
}

// Standard error is truncated into errFile and standard output goes to /dev/null. posix_spawnp
// searches PATH for argv[0]. The argv pointers point into the strings of `args`, which is held by
// value until the spawn returns. Returns -1 on failure.
pid_t Spawn(std::vector<std::string> args, char** envp, const std::string& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
}  // namespace

ProgramPeer::ProgramPeer(const std::string& programPath, bool logDebug, int screens) {
    char pattern[] = "/tmp/udp_bench.XXXXXX";
    // mkdtemp replaces the XXXXXX in the writable array, and the resulting path is copied into
    // m_dir.
    m_dir = ::mkdtemp(pattern);
    m_home = m_dir + "/home";
    const std::string& home = m_home;
    const std::string run = m_dir + "/run";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(run.c_str(), 0700);
    // Only the first port is kept. The others are fresh too, written to the INI but never
    // remembered.
    m_portOne = FreeUdpPort();
    std::ofstream ini(home + "/Quilvane.ini");
    ini << "[Application]\nListenOne=" << m_portOne << "\nListenTwo=" << FreeUdpPort()
        << "\nMidiPort=" << FreeUdpPort() << "\nMidiAddress=\nWebPort=" << FreeUdpPort()
        << "\nScriptPath=" << home << "\nVideoPath=" << home << "\nImagePath=" << home
        << "\nLogDebug=" << (logDebug ? "true" : "false") << "\n";
    if (screens > 0)
        ini << ScreenSetup(screens);
    ini.close();

    std::vector<std::string> env;
    // rfind(prefix, 0) returns 0 only when kv starts with prefix, so entries with any of the three
    // prefixes are dropped here and replaced below.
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

    // Standard error lands in the temporary directory, where LogLines, LogLinesWith and LogPath
    // find it.
    m_pid = Spawn({programPath}, envp.data(), m_dir + "/stderr.log");
}

// The child is stopped before its directory is removed. The path is single-quoted for the shell.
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
    // Each round sends "ping" and waits up to 100 ms, and any non-empty reply counts. A timeoutMs
    // of 1000 allows at most 10 pings.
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
    // Counts newline bytes, so a final line without a newline is not counted. The file is reopened
    // on every call.
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) n += *it == '\n';
    return n;
}

std::vector<std::string> ProgramPeer::LogLinesWith(const std::string& text) const {
    std::ifstream in(m_dir + "/stderr.log");
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// The unbound socket gets an ephemeral port at sendto, and the reply comes back to it. Only one
// datagram is read, and anything beyond 4200 bytes is cut off.
std::string AskOnce(uint16_t port, const std::string& line, int timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = Loopback(port);
    ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    std::string reply;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) > 0) {
        char buf[4200];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            reply.assign(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

bool MakeClip(const std::string& path, int width, int height, int seconds) {
    const std::string caps = "video/x-raw,format=I420,width=" + std::to_string(width) +
                             ",height=" + std::to_string(height) + ",framerate=30/1";
    const pid_t pid = Spawn({"gst-launch-1.0",
                             "-q",
                             "videotestsrc",
                             "num-buffers=" + std::to_string(30 * seconds),
                             "pattern=smpte",
                             "horizontal-speed=4",
                             "!",
                             caps,
                             "!",
                             "x264enc",
                             "speed-preset=ultrafast",
                             "key-int-max=30",
                             "bitrate=4000",
                             "!",
                             "h264parse",
                             "!",
                             "mp4mux",
                             "!",
                             "filesink",
                             "location=" + path},
                            environ, "/dev/null");
    int status = 0;
    // Succeeds only if the spawn worked, the child was reaped and it exited normally with status
    // 0.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

EchoPeer::EchoPeer() {
    // The socket is bound before the fork, so the parent knows the port and the child inherits the
    // socket. The parent closes its copy at the end, and the child serves until StopChild kills
    // it.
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
            // The prefix is 23 bytes and at most 1023 are read, so prefix, data and CRLF take at
            // most 1048 bytes of out.
            const ssize_t n =
                ::recvfrom(fd, in, 1023, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            // A failed or empty read is skipped, and the loop keeps waiting.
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

pid_t ProgramPeer::ThreadNamed(const std::string& name) const {
    // Each entry under /proc/<pid>/task is a thread id whose comm file holds the thread's name.
    // The first thread whose name matches is returned.
    const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return -1;
    pid_t found = -1;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(tasks + "/" + e->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            found = static_cast<pid_t>(std::atoi(e->d_name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool PinToCpu(pid_t tid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // A tid of 0 affects the calling thread. The set holds exactly one processor.
    return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}
