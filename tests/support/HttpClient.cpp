/*
 * Speaks raw HTTP/1.1 over loopback sockets. Connect opens a socket bound to a chosen source
 * address, requests are assembled as text, and Parse turns received bytes into an HttpAnswer.
 * SendHttp does a whole exchange on one socket. HttpConnection keeps its socket and appends
 * whatever arrives to m_received, with ReadFor as the single read step the other reads build on.
 * EventClient sits on an HttpConnection: it waits for the head, then undoes chunked encoding and
 * splits the data into notices at blank lines.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace {
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Leading blanks and trailing blanks or \r are removed, e.g. " gzip\r" gives "gzip". An all-blank
// text gives empty.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Buffer and segment size are set before connect so that they apply to the handshake. The 10 s
// timeouts bound every blocking send and recv, so a silent server ends a read with what has
// arrived instead of hanging.
int Connect(int port, const std::string& from, int receiveBuffer = 0, int segmentSize = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (segmentSize > 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segmentSize, sizeof segmentSize);
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Port 0 lets the kernel pick the source port. If `from` does not parse, the address stays
    // zero, meaning any local address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A send timeout
        // also ends the loop with false.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// An event stream never ends by itself: its head is all of its answer.
bool IsEventStreamHead(const std::string& bytes) {
    // Only the head is searched, lower-cased, and the match must start a line, so neither the
    // status line nor a body can match. A value followed by parameters such as "; charset" still
    // matches.
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    std::string head = bytes.substr(0, end);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.find("\r\ncontent-type: text/event-stream") != std::string::npos;
}

std::string ReceiveAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the server closed, and a negative result covers the 10 s receive timeout;
        // both return what has arrived.
        if (n <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
        if (IsEventStreamHead(bytes))
            return bytes;
    }
}

HttpAnswer Parse(const std::string& bytes) {
    HttpAnswer answer;
    const size_t end = bytes.find("\r\n\r\n");
    // A head that is incomplete, or that does not start with "HTTP/1.1 ", leaves received false
    // and status 0.
    if (end == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0)
        return answer;
    answer.received = true;
    // "HTTP/1.1 404 Not Found" gives 404.
    answer.status = std::atoi(bytes.c_str() + 9);
    // Header lines start after the status line. The last header's \r\n is the first half of
    // \r\n\r\n, so the loop stops exactly at end. Lines without a colon are skipped.
    size_t line = bytes.find("\r\n") + 2;
    while (line < end) {
        const size_t next = bytes.find("\r\n", line);
        const std::string text = bytes.substr(line, next - line);
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            answer.headers.emplace(Lower(text.substr(0, colon)), Trim(text.substr(colon + 1)));
        line = next + 2;
    }
    // The body is taken raw: chunked encoding is not undone and Content-Length is not checked.
    answer.body = bytes.substr(end + 4);
    return answer;
}
}  // namespace

// Lookup is exact, so callers pass lower-case names, matching how Parse stored them.
std::string HttpAnswer::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> HttpAnswer::Headers(const std::string& name) const {
    std::vector<std::string> values;
    auto range = headers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
    return values;
}

// A failed connect returns an answer with received false.
HttpAnswer SendHttp(int port, const HttpRequest& request) {
    const int fd = Connect(port, request.from);
    if (fd < 0)
        return {};
    std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
    text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    for (const std::string& h : request.headers) text += h + "\r\n";
    // Content-Length is sent for any body and for every POST, even an empty one ("Content-Length:
    // 0"), so the server knows there is no body to wait for. A bodiless GET sends none.
    if (!request.body.empty() || request.method == "POST")
        text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    text += "\r\n" + request.body;
    HttpAnswer answer = SendAll(fd, text) ? Parse(ReceiveAll(fd)) : HttpAnswer{};
    ::close(fd);
    return answer;
}

HttpAnswer GetHttp(int port, const std::string& target, const std::string& from) {
    HttpRequest request;
    request.target = target;
    request.from = from;
    return SendHttp(port, request);
}

// `type` is a whole header line, as in the default "Content-Type: application/json".
HttpAnswer PostCommand(int port, const std::string& body, const std::string& type) {
    HttpRequest request;
    request.method = "POST";
    request.target = "/Command";
    request.body = body;
    if (!type.empty())
        request.headers.push_back(type);
    return SendHttp(port, request);
}

HttpConnection::HttpConnection(int port, const Options& options)
    : m_fd(Connect(port, options.from, options.receiveBuffer, options.segmentSize)) {}

HttpConnection::~HttpConnection() {
    Close();
}

// Resetting m_fd makes a second Close, including the destructor's, do nothing.
void HttpConnection::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool HttpConnection::Send(const std::string& bytes) {
    return m_fd >= 0 && SendAll(m_fd, bytes);
}

// Makes at most one recv per call. It returns after the first batch, at the deadline, on a poll
// timeout or error, or when the peer closes. Only the peer closing sets m_closed, so true also
// covers "nothing arrived yet".
bool HttpConnection::ReadFor(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (m_fd >= 0 && !m_closed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[16384];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true;
            break;
        }
        m_received.append(buffer, static_cast<size_t>(n));
        // Whatever is there is enough: the caller decides whether to wait on.
        break;
    }
    return !m_closed;
}

// Repeats 1 ms reads while each one adds bytes. It stops at the first read that brings nothing
// new, or at close.
void HttpConnection::ReadAvailable() {
    size_t before = 0;
    do {
        before = m_received.size();
        ReadFor(1);
    } while (m_received.size() > before && !m_closed);
}

int HttpConnection::Unread() const {
    int bytes = 0;
    // FIONREAD gives the bytes queued in the kernel that recv has not taken yet. The result is -1
    // without a socket or if the ioctl fails.
    return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

int HttpConnection::LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool HttpConnection::ReadUntilClosed(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // ReadFor returns after each batch, so this calls it again with the remaining time, at least 1
    // ms, until close or the deadline.
    while (!m_closed && m_fd >= 0 && Clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ReadFor(static_cast<int>(std::max<long long>(1, left)));
    }
    return m_closed;
}

HttpAnswer HttpConnection::Answer() const {
    return Parse(m_received);
}

// Only the head is built, with the declared `length`, so a test can send the body later, in pieces
// or cut short.
std::string PostHead(int port, const std::string& target, const std::string& contentType,
                     size_t length) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Each part is sent with Content-Type application/octet-stream. withFileName false omits the
// filename attribute even when fileName is set; true with an empty fileName sends filename="". The
// body ends with the closing delimiter "--boundary--".
std::string MultipartBody(const std::string& boundary, const std::vector<FormPart>& parts) {
    std::string body;
    for (const FormPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
        if (part.withFileName)
            body += "; filename=\"" + part.fileName + "\"";
        body += "\r\nContent-Type: application/octet-stream\r\n\r\n" + part.content + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

HttpAnswer PostUpload(int port, const std::vector<FormPart>& parts, const std::string& from) {
    // The boundary is fixed, so part content that contains it would split the body.
    const std::string boundary = "----QuilvaneTestBoundary7MA4YWxkTrZu0gW";
    HttpRequest request;
    request.method = "POST";
    request.target = "/FileUpload";
    request.from = from;
    request.headers.push_back("Content-Type: multipart/form-data; boundary=" + boundary);
    request.body = MultipartBody(boundary, parts);
    return SendHttp(port, request);
}

// The request has no "Connection: close", so the stream stays open. If connect failed, Send
// returns false and Begin later reports failure.
EventClient::EventClient(int port, const HttpConnection::Options& options)
    : m_connection(port, options) {
    m_connection.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nAccept: text/event-stream\r\n\r\n");
}

bool EventClient::Begin(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    size_t end = std::string::npos;
    // Reads in 100 ms steps until the head is complete. It gives up on no socket, on the server
    // closing, or at the deadline.
    while ((end = m_connection.Received().find("\r\n\r\n")) == std::string::npos) {
        if (!m_connection.IsOpen() || m_connection.Closed() || Clock::now() >= deadline)
            return false;
        m_connection.ReadFor(100);
    }
    m_head = Parse(m_connection.Received().substr(0, end + 4));
    // Only the head is parsed, so m_head.body stays empty. Chunk decoding starts right after
    // \r\n\r\n.
    m_bodyStart = m_decodedTo = end + 4;
    return m_head.received;
}

// Undoes chunked transfer encoding incrementally. Each chunk is a hex size line, the data, then
// \r\n. A chunk not yet complete is left for later, with m_decodedTo still at its header. For
// example, "1a\r\n" plus 26 bytes plus "\r\n" advances by 4+26+2=32, and the final "0" chunk adds
// no text.
void EventClient::Decode() {
    const std::string& raw = m_connection.Received();
    for (;;) {
        const size_t line = raw.find("\r\n", m_decodedTo);
        if (line == std::string::npos)
            return;
        const size_t size = std::strtoul(raw.c_str() + m_decodedTo, nullptr, 16);
        // The whole chunk, including its trailing \r\n, must have arrived before any of it is
        // taken.
        if (raw.size() < line + 2 + size + 2)
            return;
        m_text += raw.substr(line + 2, size);
        m_decodedTo = line + 2 + size + 2;
    }
}

// A notice ends at a blank line ("\n\n") and is removed from m_text. Text already buffered is
// returned even past the deadline, since decoding comes before the deadline check. A notice
// without the "data: " prefix comes back marked "(bad) ", so the test sees it rather than losing
// it.
std::string EventClient::Next(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        Decode();
        const size_t end = m_text.find("\n\n");
        if (end != std::string::npos) {
            std::string notice = m_text.substr(0, end);
            m_text.erase(0, end + 2);
            return notice.compare(0, 6, "data: ") == 0 ? notice.substr(6) : "(bad) " + notice;
        }
        if (m_connection.Closed() || Clock::now() >= deadline)
            return std::string();
        m_connection.ReadFor(100);
    }
}

bool EventClient::WaitEnded(int ms) {
    return m_connection.ReadUntilClosed(ms);
}
