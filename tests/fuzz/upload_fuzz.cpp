// Fuzz target for file uploads: the first line of the input is the
// multipart boundary, the rest the request body. Both go, as one HTTP
// request, through the HTTP library's own request processing and multipart
// parser into the upload route, which stores into three folders of a
// temporary root. Checks that every request gets one of the route's
// answers, that nothing is written anywhere but inside those folders, that
// no temporary file is left behind, and that a stored file is named as a
// bare name with a suffix of its folder.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/UploadReceiver.h"
#include "web/UploadRoute.h"
#include "web/WebNames.h"

namespace {
void Check(bool condition) {
    if (!condition)
        std::abort();
}

// A request read from memory, its answer written to memory.
class MemoryStream : public httplib::Stream {
  public:
    explicit MemoryStream(std::string input) : m_input(std::move(input)) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, m_input.size() - m_position);
        m_input.copy(ptr, n, m_position);
        m_position += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_output.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 80;
    }
    socket_t socket() const override { return -1; }
    const std::string& Output() const { return m_output; }

  private:
    std::string m_input;
    size_t m_position = 0;
    std::string m_output;
};

// The library's server, asked to process one request from a stream.
class UploadServer : public httplib::Server {
  public:
    explicit UploadServer(web::UploadFolders folders) : m_folders(std::move(folders)) {
        set_payload_max_length(web::UploadReceiver::kLargestBody);
        Post("/FileUpload", [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
            web::ServeUpload(request, response, reader, m_folders);
        });
    }
    int Process(const std::string& request) {
        MemoryStream stream(request);
        bool closed = false;
        process_request(stream, true, closed, [](httplib::Request&) {});
        const std::string& out = stream.Output();
        return out.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(out.c_str() + 9) : -1;
    }

  private:
    const web::UploadFolders m_folders;
};

struct Fixture {
    QTemporaryDir root;
    web::UploadFolders folders;
    std::unique_ptr<UploadServer> server;

    Fixture() {
        for (const char* name : {"Script", "Video", "Image"}) QDir(root.path()).mkdir(name);
        folders.scripts = root.path() + "/Script";
        folders.videos = root.path() + "/Video";
        folders.images = root.path() + "/Image";
        folders.scriptSuffixes = {"TXT"};
        folders.videoSuffixes = {"MP4", "MKV", "WEBM"};
        folders.imageSuffixes = {"PNG", "JPG", "TXT"};
        server = std::make_unique<UploadServer>(folders);
    }

    // Every entry of the root and its folders is as promised; the stored
    // files are removed for the next input.
    void CheckAndClear() {
        const QDir base(root.path());
        const QFileInfoList top = base.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        Check(top.size() == 3);
        for (const QFileInfo& folder : top) {
            Check(folder.isDir() && !folder.isSymLink());
            QDir dir(folder.filePath());
            for (const QFileInfo& file : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot)) {
                Check(file.isFile() && !file.isSymLink());
                Check(web::IsBareName(file.fileName()));
                Check(web::UploadFolderFor(folders, file.fileName()) == folder.filePath());
                // By its full path: Qt would take a name that begins with
                // ":" for a resource.
                Check(QFile::remove(file.absoluteFilePath()));
            }
        }
    }
};

bool IsRouteAnswer(int status) {
    for (int known : {200, 400, 403, 413, 415, 422, 500, 503})
        if (status == known)
            return true;
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    const std::string boundary = line == std::string::npos ? std::string() : input.substr(0, line);
    const std::string body = line == std::string::npos ? input : input.substr(line + 1);
    if (boundary.find_first_of("\r\n") != std::string::npos)
        return 0;
    const std::string request =
        "POST /FileUpload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=" +
        boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const int status = fixture->server->Process(request);
    Check(IsRouteAnswer(status));
    fixture->CheckAndClear();
    return 0;
}
