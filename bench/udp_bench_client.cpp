/*
 * Measures a UDP server on loopback two ways and adds the results into a caller's Samples, so
 * repeated calls accumulate across rounds. MeasureLatency sends one command at a time and times
 * each matching reply. MeasureRate keeps a fixed window of commands in flight until its time is
 * up. Both use Socket, which sends either the fixed command or a numbered "hello<n>" and sorts
 * each reply into matching, foreign or wrong.
 */
#include "udp_bench_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// A connected datagram socket bound to one command for its lifetime; an empty command switches it
// to numbered probes.
class Socket {
  public:
    Socket(uint16_t port, const std::string& command) : m_command(command) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        // A 4 MiB receive buffer gives a whole window of replies room to queue while the client is
        // busy sending.
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        // Connecting fixes the peer, so send and recv need no address and datagrams from other
        // sources are not delivered.
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ~Socket() { ::close(m_fd); }
    void Send(long n) {
        const std::string text = m_command.empty() ? "hello" + std::to_string(n) : m_command;
        ::send(m_fd, text.data(), text.size(), 0);
    }
    // One reply within the time; false when none came. A numbered command's
    // reply (the echo server's "hello<n>", the program's "[ERR] Invalid
    // command: hello<n>") tells which command it answers: `number` is set to
    // it, or -1 for a fixed command, whose reply must not be an error.
    bool Receive(int timeoutMs, long& number, bool& wrong) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[2048];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            return false;
        const std::string reply(buf, static_cast<size_t>(n));
        number = -1;
        wrong = false;
        if (m_command.empty()) {
            const size_t at = reply.find("hello");
            wrong = at == std::string::npos;
            if (!wrong)
                number = std::strtol(reply.c_str() + at + 5, nullptr, 10);
        } else {
            // A reply starting with "[ERR]" makes a fixed command's answer wrong.
            wrong = reply.rfind("[ERR]", 0) == 0;
        }
        return true;
    }

  private:
    int m_fd = -1;
    const std::string m_command;
};
}  // namespace

double Samples::Percentile(double q) const {
    if (roundTripUs.empty())
        return 0;
    std::vector<double> sorted = roundTripUs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest-rank index: 1000 samples at q 0.99 give index 990; q 1.0 would give 1000, clamped to
    // 999 below.
    const size_t at = static_cast<size_t>(q * static_cast<double>(sorted.size()));
    return sorted[std::min(sorted.size() - 1, at)];
}

void MeasureLatency(uint16_t port, const std::string& command, int count, Samples& out) {
    Socket s(port, command);
    long number = 0;
    bool wrong = false;
    // The warm-up uses numbers 0 to 199, so timed commands start at 200 and a late warm-up reply
    // cannot match them.
    for (int i = 0; i < 200; ++i) {  // warm-up
        s.Send(i);
        s.Receive(500, number, wrong);
    }
    for (int i = 0; i < count; ++i) {
        const long sent = 200 + i;
        const auto start = Clock::now();
        s.Send(sent);
        // A late reply to an earlier command is not this one's answer.
        bool answered = false;
        // Replies to earlier commands are read and dropped until this command's answer arrives or
        // 500 ms pass with nothing.
        while (!answered && s.Receive(500, number, wrong)) {
            out.wrong += wrong;
            answered = !wrong && (number < 0 || number == sent);
        }
        if (!answered) {
            ++out.lost;
            continue;
        }
        out.roundTripUs.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

void MeasureRate(uint16_t port, const std::string& command, int window, double seconds,
                 Samples& out) {
    Socket s(port, command);
    long inFlight = 0;
    long sent = 0;
    long answered = 0;
    long windowStart = 0;  // replies to commands before it were given up on
    long number = 0;
    bool wrong = false;
    auto take = [&] {
        if (!s.Receive(500, number, wrong))
            return false;
        out.wrong += wrong;
        // Replies numbered below windowStart belong to a window already written off, so they must
        // not lower inFlight again.
        if (!wrong && (number < 0 || number >= windowStart)) {
            ++answered;
            --inFlight;
        }
        return true;
    };
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        while (inFlight < window) {
            s.Send(sent++);
            ++inFlight;
        }
        if (!take()) {
            inFlight = 0;  // the whole window is lost; start a new one
            windowStart = sent;
        }
    }
    // Drains the replies still out after the deadline, and this drain time counts in seconds.
    while (inFlight > 0 && take()) {
    }
    out.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    out.sent += sent;
    out.answered += answered;
    // Lost counts every unanswered command, including late replies from abandoned windows.
    out.lost += sent - answered;
}
