#pragma once
// A plain HTTP/1.1 client over a socket of its own, for tests that talk to
// the program's web server: one request per connection ("Connection:
// close"), sent from a chosen loopback address (127.0.0.2 is outside any
// allow list), the answer read until the server closes (of an event stream,
// which does not end, only its head). It shares no code
// with the server's HTTP library.

#include <map>
#include <string>
#include <vector>

struct HttpAnswer {
    bool received = false;  // a status line arrived
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The value of the first header `name` (lower case), or empty.
    std::string Header(const std::string& name) const;
    // Every value of header `name` (lower case).
    std::vector<std::string> Headers(const std::string& name) const;
};

struct HttpRequest {
    std::string method = "GET";
    std::string target = "/";  // path and query, sent as written
    std::string body;
    std::vector<std::string> headers;  // extra "Name: value" lines
    std::string from = "127.0.0.1";    // local address of the client socket
};

// Sends `request` to 127.0.0.1:`port` and reads the answer (at most 10 s).
HttpAnswer SendHttp(int port, const HttpRequest& request);
// GET `target` from `from`.
HttpAnswer GetHttp(int port, const std::string& target, const std::string& from = "127.0.0.1");
// POSTs `body` to "/Command" with the header line `type` (none when empty).
HttpAnswer PostCommand(int port, const std::string& body,
                       const std::string& type = "Content-Type: application/json");

// One connection the test keeps open: it sends what it wants when it wants
// (a request in pieces, a body cut short) and reads as it likes. The socket
// may be given a small receive buffer and segment size before it connects,
// so that a client that stops reading stalls the server's writes early.
class HttpConnection {
  public:
    struct Options {
        std::string from = "127.0.0.1";
        int receiveBuffer = 0;  // SO_RCVBUF before connecting; 0 leaves the default
        int segmentSize = 0;    // TCP_MAXSEG before connecting; 0 leaves the default
    };
    HttpConnection(int port, const Options& options);
    explicit HttpConnection(int port) : HttpConnection(port, Options{}) {}
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The port of this end of the connection (0 when not connected).
    int LocalPort() const;
    bool Send(const std::string& bytes);
    // Waits at most `ms` for bytes and reads what has arrived; false once
    // the server has closed (or reset) the connection.
    bool ReadFor(int ms);
    // The bytes that have arrived and are not read yet.
    int Unread() const;
    // Reads everything that has arrived, without waiting.
    void ReadAvailable();
    // Reads until the server closes, at most `ms`; true when it closed.
    bool ReadUntilClosed(int ms);
    bool Closed() const { return m_closed; }
    // Everything read so far, and the answer it makes.
    const std::string& Received() const { return m_received; }
    HttpAnswer Answer() const;
    // Closes the socket at once.
    void Close();

  private:
    int m_fd = -1;
    bool m_closed = false;
    std::string m_received;
};

// The request line and headers of a POST of `body` to `target`.
std::string PostHead(int port, const std::string& target, const std::string& contentType,
                     size_t length);

// A multipart/form-data body of the given parts, each a form field that
// may carry a file name; the part header is written as browsers write it.
struct FormPart {
    std::string name = "file";
    std::string fileName;  // empty: no filename attribute
    std::string content;
    bool withFileName = true;
};
std::string MultipartBody(const std::string& boundary, const std::vector<FormPart>& parts);
// POSTs `parts` to "/FileUpload" as multipart/form-data.
HttpAnswer PostUpload(int port, const std::vector<FormPart>& parts,
                      const std::string& from = "127.0.0.1");

// An event stream of "/events": the notices it carries, one at a time.
class EventClient {
  public:
    EventClient(int port, const HttpConnection::Options& options = {});
    // The stream's answer head arrived within `ms`: its status and headers.
    bool Begin(int ms = 10000);
    const HttpAnswer& Head() const { return m_head; }
    // The next notice (the JSON text after "data: "), or empty when none
    // came within `ms`.
    std::string Next(int ms = 10000);
    // True once the server has ended the stream and closed the connection,
    // within `ms`.
    bool WaitEnded(int ms);
    HttpConnection& Connection() { return m_connection; }

  private:
    void Decode();

    HttpConnection m_connection;
    HttpAnswer m_head;
    size_t m_bodyStart = 0;  // offset of the chunked body in Received()
    size_t m_decodedTo = 0;  // offset of the next chunk header
    std::string m_text;      // the chunks' data, not yet split into notices
};
