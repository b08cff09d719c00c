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
    explicit Socket(uint16_t port) {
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
        const std::string text = "hello" + std::to_string(n);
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
};
}  // namespace

LatencyResult MeasureLatency(uint16_t port, int count) {
    Socket s(port);
    LatencyResult r;
    for (int i = 0; i < 1000; ++i) {  // warm-up
        s.Send(i);
        s.Receive(500);
    }
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        s.Send(i);
        if (!s.Receive(500)) {
            ++r.lost;
            continue;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (us.empty())
        return r;
    std::sort(us.begin(), us.end());
    r.medianUs = us[us.size() / 2];
    r.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    return r;
}

RateResult MeasureRate(uint16_t port, int window, double seconds) {
    Socket s(port);
    RateResult r;
    long inFlight = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        while (inFlight < window) {
            s.Send(r.sent++);
            ++inFlight;
        }
        if (s.Receive(500)) {
            ++r.answered;
            --inFlight;
        } else {
            inFlight = 0;  // the whole window is lost; start a new one
        }
    }
    while (inFlight > 0 && s.Receive(500)) {
        ++r.answered;
        --inFlight;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    r.perSecond = static_cast<double>(r.answered) / elapsed;
    return r;
}
