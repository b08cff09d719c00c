#include "udp_bench_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

class Socket {
  public:
    Socket(uint16_t port, const std::string& command) : m_command(command) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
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
    // One reply within the time; false when none came.
    bool Receive(int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[2048];
        return ::recv(m_fd, buf, sizeof buf, 0) > 0;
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
    const size_t at = static_cast<size_t>(q * static_cast<double>(sorted.size()));
    return sorted[std::min(sorted.size() - 1, at)];
}

void MeasureLatency(uint16_t port, const std::string& command, int count, Samples& out) {
    Socket s(port, command);
    for (int i = 0; i < 200; ++i) {  // warm-up
        s.Send(i);
        s.Receive(500);
    }
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        s.Send(i);
        if (!s.Receive(500)) {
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
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        while (inFlight < window) {
            s.Send(sent++);
            ++inFlight;
        }
        if (s.Receive(500)) {
            ++answered;
            --inFlight;
        } else {
            inFlight = 0;  // the whole window is lost; start a new one
        }
    }
    while (inFlight > 0 && s.Receive(500)) {
        ++answered;
        --inFlight;
    }
    out.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    out.sent += sent;
    out.answered += answered;
    out.lost += sent - answered;
}
