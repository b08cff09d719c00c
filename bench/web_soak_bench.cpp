// Hostile traffic against the real program's web server: 10,000 malformed
// requests in turn (garbage request lines, unknown versions, huge URIs,
// huge and countless headers, bad lengths, broken chunking, bodies over the
// limit, multipart uploads cut short, clients that stall) while a polite
// client keeps asking for `/status`. Prints the program's resident memory,
// open descriptors and threads after warm-up and at the end, how each kind
// was answered, and whether the goals hold: the server answers the polite
// client throughout, memory grows by less than 10 MB after warm-up,
// descriptors and threads come back, no file is left in the media folders.
//
//   web_soak_bench [requests = 10000]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/HttpClient.h"
#include "support/Program.h"

namespace {
struct Sample {
    long rssKb = 0;
    int descriptors = 0;
    int threads = 0;
};

Sample Measure(qint64 pid) {
    Sample s;
    QFile status(QString("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("Threads:"))
                s.threads = line.mid(8).trimmed().toInt();
        }
    }
    s.descriptors = static_cast<int>(QDir(QString("/proc/%1/fd").arg(pid))
                                         .entryList(QDir::NoDotAndDotDot | QDir::System)
                                         .size());
    return s;
}

// Sends `bytes` on a fresh connection (optionally closing our side: the
// server then finds the client gone and may close without an answer), then
// reads until the server closes or `waitMs` passes. The status of the first
// answer, 0 when the server closed without one, -1 when it said nothing in
// time, -2 when the connection failed.
int SendRaw(int port, const std::string& bytes, bool closeWrite, int waitMs = 10000) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -2;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(sock);
        return -2;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the server may refuse early and close: read what it said
        sent += static_cast<size_t>(n);
    }
    if (closeWrite)
        ::shutdown(sock, SHUT_WR);
    std::string answer;
    char buffer[4096];
    QElapsedTimer clock;
    clock.start();
    int result = -1;
    while (clock.elapsed() < waitMs) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0) {
            result = 0;
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.size() >= 12 && answer.compare(0, 5, "HTTP/") == 0) {
            result = std::atoi(answer.c_str() + 9);
            break;
        }
    }
    ::close(sock);
    return result;
}

std::string Multipart(const std::string& name, size_t dataBytes, size_t declaredExtra) {
    const std::string head =
        "--soak\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
        "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string data(dataBytes, 'x');
    const std::string body = head + data;  // no closing boundary: cut short
    return "POST /FileUpload HTTP/1.1\r\nHost: soak\r\n"
           "Content-Type: multipart/form-data; boundary=soak\r\nContent-Length: " +
           std::to_string(body.size() + declaredExtra) + "\r\n\r\n" + body;
}

struct Kind {
    const char* name;
    std::function<int(int port)> send;
};

std::vector<Kind> Kinds() {
    return {
        {"garbage request line", [](int p) { return SendRaw(p, "HELLO THERE\r\n\r\n", false); }},
        {"unknown version", [](int p) { return SendRaw(p, "GET / HTTP/9.9\r\n\r\n", false); }},
        {"binary noise",
         [](int p) { return SendRaw(p, std::string("\x00\xff\x16\x03\x01\r\n\r\n", 9), false); }},
        {"huge URI",
         [](int p) {
             return SendRaw(p, "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", false);
         }},
        {"huge header",
         [](int p) {
             return SendRaw(p, "GET / HTTP/1.1\r\nX-Big: " + std::string(100000, 'b') + "\r\n\r\n",
                            false);
         }},
        {"countless headers",
         [](int p) {
             std::string r = "GET /status?screen=0 HTTP/1.1\r\n";
             for (int i = 0; i < 500; ++i) r += "X-H" + std::to_string(i) + ": v\r\n";
             return SendRaw(p, r + "\r\n", false);
         }},
        {"bad content length",
         [](int p) {
             return SendRaw(p, "POST /Command HTTP/1.1\r\nContent-Length: -7\r\n\r\n{}", false);
         }},
        {"broken chunking",
         [](int p) {
             return SendRaw(
                 p, "POST /Command HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nq\r\n",
                 false);
         }},
        {"body over the limit",
         [](int p) {
             return SendRaw(p,
                            "POST /FileUpload HTTP/1.1\r\nContent-Type: multipart/form-data; "
                            "boundary=x\r\nContent-Length: 200000000\r\n\r\n--x\r\n",
                            true);
         }},
        {"multipart cut short",
         [](int p) { return SendRaw(p, Multipart("soak.mp4", 3000, 5000), true); }},
        {"multipart without end",
         [](int p) { return SendRaw(p, Multipart("soak.png", 2000, 0), false); }},
        {"JSON verb not JSON",
         [](int p) {
             return SendRaw(p,
                            "POST /Command HTTP/1.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 9\r\n\r\n{\"verb\":[",
                            false);
         }},
    };
}

// Keeps `count` connections that send half a request and then nothing,
// replacing each when the server gives up on it (after its 5 s read time),
// until the soak ends; the last round is waited for.
class Stallers {
  public:
    Stallers(int port, int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port] {
                while (!m_stop.load()) {
                    const int r =
                        SendRaw(port, "GET /status HTTP/1.1\r\nHost: slow\r\n", false, 20000);
                    ++m_done;
                    if (r == -1)
                        ++m_neverClosed;
                }
            });
    }
    ~Stallers() { Finish(); }
    void Finish() {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    int Done() const { return m_done.load(); }
    int NeverClosed() const { return m_neverClosed.load(); }

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_neverClosed{0};
    std::vector<std::thread> m_threads;
};

void Print(const char* what, const Sample& s, const Sample& base) {
    std::printf("%-24s %8.1f MB (%+6.1f)  %4d fds (%+3d)  %4d threads (%+3d)\n", what,
                s.rssKb / 1024.0, (s.rssKb - base.rssKb) / 1024.0, s.descriptors,
                s.descriptors - base.descriptors, s.threads, s.threads - base.threads);
}

bool PoliteAnswer(int port) {
    return GetHttp(port, "/status?screen=0").status == 200;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int total = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    ProgramInstance::Options options;
    options.screens = 1;
    ProgramInstance program(options);
    if (!program.Start()) {
        std::fprintf(stderr, "web_soak_bench: the program did not start\n");
        return 1;
    }
    const int port = program.WebPort();
    QElapsedTimer clock;
    clock.start();
    while (!PoliteAnswer(port) && clock.elapsed() < 10000) QThread::msleep(50);
    const std::vector<Kind> kinds = Kinds();
    std::map<std::string, std::map<int, int>> answers;
    int politeFailures = 0;
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const Kind& k = kinds[static_cast<size_t>(i) % kinds.size()];
            ++answers[k.name][k.send(port)];
            if (i % 100 == 99 && !PoliteAnswer(port))
                ++politeFailures;
            if (i % 500 == 499)
                program.Wait(1);  // keeps reading the program's log
        }
    };
    const int warmUp = std::min(1000, total / 10);
    const Sample start = Measure(program.Pid());
    Print("started", start, start);
    run(0, warmUp);
    program.Wait(6000);  // connections the warm-up left open time out
    const Sample base = Measure(program.Pid());
    Print("after warm-up", base, start);
    int stalled = 0, neverClosed = 0;
    {
        Stallers stallers(port, 16);
        run(warmUp, total);
        stallers.Finish();
        stalled = stallers.Done();
        neverClosed = stallers.NeverClosed();
    }
    // Workers that served the burst go after 30 s without work.
    QElapsedTimer settle;
    settle.start();
    Sample end = Measure(program.Pid());
    while (end.threads > base.threads && settle.elapsed() < 45000) {
        program.Wait(1000);
        end = Measure(program.Pid());
    }
    std::printf("threads back to %d after %.0f s idle\n", end.threads, settle.elapsed() / 1000.0);
    Print("after the soak", end, base);
    std::printf("%d requests in %.1f s, %d stalled clients dropped by the server\n", total,
                clock.elapsed() / 1000.0, stalled);
    for (const auto& [name, statuses] : answers) {
        std::printf("  %-22s", name.c_str());
        for (const auto& [status, count] : statuses)
            std::printf("  %s %d",
                        status == 0    ? "closed"
                        : status == -1 ? "NO ANSWER"
                        : status == -2 ? "NO CONNECTION"
                                       : std::to_string(status).c_str(),
                        count);
        std::printf("\n");
    }
    // The media folders live under the program's home: nothing named
    // after the soak may be left anywhere below it.
    QStringList left;
    QStringList stack{program.Home()};
    while (!stack.isEmpty()) {
        QDir d(stack.takeLast());
        for (const QFileInfo& f :
             d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (f.isDir())
                stack << f.filePath();
            else if (f.fileName().contains("soak"))
                left << f.filePath();
        }
    }
    bool noAnswer = false;
    for (const auto& [name, statuses] : answers)
        noAnswer = noAnswer || statuses.count(-1) || statuses.count(-2);
    const bool answering = PoliteAnswer(port) && politeFailures == 0 && !noAnswer;
    const bool flat = end.rssKb - base.rssKb < 10 * 1024 &&
                      end.descriptors <= base.descriptors + 2 && end.threads <= base.threads + 2;
    std::printf(
        "server answered throughout (polite client failures %d, stalled never closed %d): "
        "%s\n",
        politeFailures, neverClosed, answering && neverClosed == 0 ? "met" : "NOT met");
    std::printf("memory, descriptors and threads flat after warm-up: %s\n",
                flat ? "met" : "NOT met");
    std::printf("files left in the media folders: %s\n",
                left.isEmpty() ? "none" : qPrintable(left.join(", ")));
    std::printf("program still running: %s\n", program.Running() ? "yes" : "NO");
    const int code = program.Terminate();
    std::printf("exit code %d\n", code);
    return 0;
}
