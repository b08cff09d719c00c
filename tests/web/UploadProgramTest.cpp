// "/FileUpload" of the real program over real HTTP: each file goes to the
// folder its suffix chooses under the name it was sent with, every refusal
// has its status and text and stores nothing, two uploads at once both
// arrive whole, a failed upload leaves the file it would have replaced as
// it was and no partial file, and a full disk is reported.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"

namespace {
constexpr const char* kOutside = "127.0.0.2";
const std::string kBoundary = "----QuilvaneUploadBoundary";

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file under `dir`, hidden ones too, as paths relative to it.
QStringList AllFiles(const QString& dir) {
    QStringList files;
    QDir base(dir);
    const QFileInfoList entries =
        base.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            for (const QString& inner : AllFiles(entry.filePath()))
                files << entry.fileName() + "/" + inner;
        else
            files << entry.fileName();
    }
    files.sort();
    return files;
}

// `size` bytes that differ from place to place, so that a mixed-up file shows.
std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 9));
    return bytes;
}

FormPart File(const std::string& name, const std::string& content) {
    FormPart part;
    part.fileName = name;
    part.content = content;
    return part;
}

// A connection that sends a multipart upload of `parts` in pieces.
struct SlowUpload {
    SlowUpload(int port, const std::vector<FormPart>& parts)
        : body(MultipartBody(kBoundary, parts)), connection(port) {
        connection.Send(PostHead(port, "/FileUpload", "multipart/form-data; boundary=" + kBoundary,
                                 body.size()));
    }
    // The first `size` bytes of the body, or the rest from where it stopped.
    bool SendPart(size_t size = std::string::npos) {
        const std::string piece = body.substr(sent, size);
        sent += piece.size();
        return connection.Send(piece);
    }
    HttpAnswer Answer() {
        connection.ReadUntilClosed(20000);
        return connection.Answer();
    }
    std::string body;
    HttpConnection connection;
    size_t sent = 0;
};

class UploadProgram : public WebProgramSuite<UploadProgram> {
  protected:
    static void SetUpTestSuite() {
        ProgramInstance::Options options;
        options.application["NetworkAllow"] = "10.9.8.7";
        Launch(options);
    }
    QString Home() const { return program->Home(); }
};
}  // namespace

TEST_F(UploadProgram, EachFileGoesToTheFolderOfItsSuffixUnderTheNameItWasSentWith) {
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"clip.MP4", "Video"}, {"movie.webm", "Video"}, {"show.txt", "Script"},
        {"Cue.TXT", "Script"}, {"pic.png", "Image"},    {"photo.JPG", "Image"},
    };
    char seed = 'a';
    for (const Case& c : cases) {
        const std::string content = Pattern(70000, seed++);
        const HttpAnswer answer = PostUpload(Port(), {File(c.name, content)});
        EXPECT_EQ(answer.status, 200) << c.name;
        EXPECT_EQ(answer.body, "Content upload finished") << c.name;
        EXPECT_EQ(answer.Header("content-type"), "text/plain") << c.name;
        EXPECT_EQ(Read(Home() + "/" + c.folder + "/" + c.name).toStdString(), content) << c.name;
        EXPECT_TRUE(program->WaitForLine(QStringLiteral("File upload completed: %1").arg(c.name)));
    }
    EXPECT_EQ(program->CountLines("File upload starting: clip.MP4"), 1);
}

// A script that arrives as "show.txt" is the script "show".
TEST_F(UploadProgram, AnUploadedScriptRunsByItsName) {
    ASSERT_EQ(PostUpload(Port(), {File("sequence.txt", "trigger 55\n")}).status, 200);
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"script","scriptFile":"sequence"})").status, 200);
    EXPECT_TRUE(program->WaitForLine("[OK] trigger 55")) << program->Output().toStdString();
}

TEST_F(UploadProgram, EveryRefusalHasItsStatusAndTextAndStoresNothing) {
    const QStringList before = AllFiles(Home());
    FormPart noFileName = File("", "data");
    noFileName.withFileName = false;
    FormPart field;
    field.name = "comment";
    field.withFileName = false;
    field.content = "hello";
    struct Case {
        std::vector<FormPart> parts;
        const char* from;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {{File("notes.doc", "x")}, "127.0.0.1", 415, "Unsupported file type."},
        {{File("README", "x")}, "127.0.0.1", 415, "Unsupported file type."},
        {{File("clip.", "x")}, "127.0.0.1", 415, "Unsupported file type."},
        {{File("", "x")}, "127.0.0.1", 422, "Missing file name."},
        {{noFileName}, "127.0.0.1", 422, "Missing file name."},
        {{field, File("after.mp4", "x")}, "127.0.0.1", 422, "Missing file name."},
        {{}, "127.0.0.1", 400, "Invalid multipart/form-data body"},
        {{File("C:\\fakepath\\x.mp4", "x")}, "127.0.0.1", 400, "Invalid file name"},
        {{File("../x.mp4", "x")}, "127.0.0.1", 400, "Invalid file name"},
        {{File("a/b.mp4", "x")}, "127.0.0.1", 400, "Invalid file name"},
        {{File("..", "x")}, "127.0.0.1", 400, "Invalid file name"},
        {{File("x\x01y.mp4", "x")}, "127.0.0.1", 400, "Invalid file name"},
        {{File("inside.mp4", "x")},
         kOutside,
         403,
         "<H1>Access Denied</H1><H3>Client not allowed</H3>"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = PostUpload(Port(), c.parts, c.from);
        const std::string name = c.parts.empty() ? "(no part)" : c.parts.back().fileName;
        EXPECT_EQ(answer.status, c.status) << name;
        EXPECT_EQ(answer.body, c.text) << name;
    }
    EXPECT_EQ(AllFiles(Home()), before);
    EXPECT_EQ(AllFiles(QFileInfo(Home()).path()).filter("x.mp4"), QStringList());
}

TEST_F(UploadProgram, RequestsThatAreNoMultipartUploadGetTheirOwnAnswer) {
    HttpRequest form;
    form.method = "POST";
    form.target = "/FileUpload";
    form.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    form.body = "file=clip.mp4";
    const HttpAnswer plain = SendHttp(Port(), form);
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.body, "Expected multipart/form-data");

    const HttpAnswer get = GetHttp(Port(), "/FileUpload");
    EXPECT_EQ(get.status, 404);
    EXPECT_EQ(get.body, "<H1>Invalid Request</H1><H2>GET /FileUpload</H2>");

    // A multipart body that ends before its closing boundary.
    HttpRequest cut = form;
    cut.headers = {"Content-Type: multipart/form-data; boundary=" + kBoundary};
    const std::string whole = MultipartBody(kBoundary, {File("cut.mp4", "12345")});
    cut.body = whole.substr(0, whole.size() - kBoundary.size() - 6);
    const HttpAnswer malformed = SendHttp(Port(), cut);
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.body, "Invalid multipart/form-data body");
    EXPECT_FALSE(QFile::exists(Home() + "/Video/cut.mp4"));
}

// Two uploads whose bodies arrive interleaved each store their own file.
TEST_F(UploadProgram, TwoUploadsAtOnceBothArriveWhole) {
    const std::string one = Pattern(300000, '1');
    const std::string two = Pattern(200000, '2');
    SlowUpload first(Port(), {File("first.mp4", one)});
    SlowUpload second(Port(), {File("second.png", two)});
    ASSERT_TRUE(first.SendPart(100000));
    ASSERT_TRUE(second.SendPart(100000));
    ASSERT_TRUE(program->WaitForLine("File upload starting: first.mp4"));
    ASSERT_TRUE(program->WaitForLine("File upload starting: second.png"));
    ASSERT_TRUE(first.SendPart());
    ASSERT_TRUE(second.SendPart());
    EXPECT_EQ(first.Answer().body, "Content upload finished");
    EXPECT_EQ(second.Answer().body, "Content upload finished");
    EXPECT_EQ(Read(Home() + "/Video/first.mp4").toStdString(), one);
    EXPECT_EQ(Read(Home() + "/Image/second.png").toStdString(), two);
}

// An upload that replaces a file and does not complete leaves the old file
// as it was and nothing beside it.
TEST_F(UploadProgram, AnUploadCutShortLeavesTheFileItWouldReplace) {
    ASSERT_TRUE(Put(Home() + "/Video/keep.mp4", "the old clip"));
    const QStringList before = AllFiles(Home());
    {
        SlowUpload cut(Port(), {File("keep.mp4", Pattern(400000, 'k'))});
        ASSERT_TRUE(cut.SendPart(200000));
        ASSERT_TRUE(program->WaitForLine("File upload starting: keep.mp4"));
    }  // the client goes away
    EXPECT_TRUE(program->WaitForLine("File upload failure: keep.mp4"));
    EXPECT_EQ(Read(Home() + "/Video/keep.mp4"), "the old clip");
    EXPECT_EQ(AllFiles(Home()), before);
}

// A body over 104,857,600 bytes is refused whole: 413, nothing stored.
TEST_F(UploadProgram, AnUploadOverTheLimitIsRefusedAndStoresNothing) {
    const QStringList before = AllFiles(Home());
    const std::string content(104857600, 'z');
    const HttpAnswer answer = PostUpload(Port(), {File("huge.mp4", content)});
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body, "Upload larger than 104857600 bytes");
    EXPECT_EQ(AllFiles(Home()), before);

    // The same without a length, sent in chunks: refused once the limit is passed.
    HttpConnection chunked(Port());
    const std::string head = MultipartBody(kBoundary, {File("huge.mp4", "")});
    const std::string opening = head.substr(0, head.find("\r\n\r\n") + 4);
    ASSERT_TRUE(
        chunked.Send("POST /FileUpload HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                     "Content-Type: multipart/form-data; boundary=" +
                     kBoundary + "\r\nTransfer-Encoding: chunked\r\n\r\n"));
    auto chunk = [](const std::string& data) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        return size + data + "\r\n";
    };
    ASSERT_TRUE(chunked.Send(chunk(opening)));
    const std::string block(1 << 20, 'z');
    for (int i = 0; i <= 100 && !chunked.Closed(); ++i) {
        if (!chunked.Send(chunk(block)))
            break;
        chunked.ReadFor(0);
    }
    chunked.ReadUntilClosed(10000);
    EXPECT_EQ(chunked.Answer().status, 413);
    EXPECT_EQ(AllFiles(Home()), before);
}

// The program runs with a file size limit of 1 MB (as a disk that is full
// beyond it) and an images folder that does not exist.
TEST(UploadProgramDisk, AFullDiskOrAMissingFolderIsReportedAndLeavesTheOldFile) {
    ProgramInstance::Options options;
    options.launcher = {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=1048576 \"$@\"", "sh"};
    ProgramInstance program(options);
    QFile::remove(program.Home() + "/Image");
    QDir(program.Home() + "/Image").removeRecursively();
    ASSERT_TRUE(Put(program.Home() + "/Video/full.mp4", "the old clip"));
    ASSERT_TRUE(program.Start(QStringLiteral("Web Server listening on port")))
        << program.Output().toStdString();
    const QStringList before = AllFiles(program.Home());

    const HttpAnswer full =
        PostUpload(program.WebPort(), {File("full.mp4", Pattern(3000000, 'f'))});
    EXPECT_EQ(full.status, 500);
    EXPECT_EQ(full.body, "Disk write failure.");
    EXPECT_TRUE(program.WaitForLine("Disk write failure: full.mp4"));
    EXPECT_TRUE(program.WaitForLine("File upload failure: full.mp4"));
    EXPECT_EQ(Read(program.Home() + "/Video/full.mp4"), "the old clip");

    const HttpAnswer missing = PostUpload(program.WebPort(), {File("pic.png", "x")});
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.body, "No such file or directory");
    EXPECT_EQ(AllFiles(program.Home()), before);

    // Below the limit the same program stores a file.
    EXPECT_EQ(PostUpload(program.WebPort(), {File("small.mp4", "fits")}).status, 200);
    EXPECT_EQ(Read(program.Home() + "/Video/small.mp4"), "fits");
    EXPECT_EQ(program.Terminate(20000), 0);
}

// An upload still arriving when the program exits is answered 503 and
// leaves neither a partial file nor a change to the file it would replace.
TEST(UploadProgramExit, AnUploadCutShortByTheExitIsRefusedAndLeavesNothing) {
    ProgramInstance program;
    ASSERT_TRUE(Put(program.Home() + "/Video/late.mp4", "the old clip"));
    ASSERT_TRUE(program.Start(QStringLiteral("Web Server listening on port")))
        << program.Output().toStdString();
    const QStringList before = AllFiles(program.Home());
    SlowUpload late(program.WebPort(), {File("late.mp4", Pattern(400000, 'l'))});
    ASSERT_TRUE(late.SendPart(100000));
    ASSERT_TRUE(program.WaitForLine("File upload starting: late.mp4"));

    ::kill(static_cast<pid_t>(program.Pid()), SIGTERM);
    // The exit has begun once the server says so, or no longer answers.
    for (int i = 0; i < 200; ++i, program.Wait(50)) {
        const HttpAnswer status = GetHttp(program.WebPort(), "/status");
        if (!status.received || status.status == 503)
            break;
    }
    late.SendPart();
    // The upload sees the shutting-down flag and answers 503, unless the
    // server's stop came first and ended the connection's reading side: its
    // answer then meets the rest of the body still arriving and the client
    // sees the connection reset. Either way nothing of the upload stays.
    const HttpAnswer answer = late.Answer();
    if (answer.received) {
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.body, "Server shutting down");
    }
    EXPECT_EQ(program.WaitForExit(20000), 0);
    EXPECT_TRUE(program.Output().contains("File upload failure: late.mp4"));
    EXPECT_EQ(Read(program.Home() + "/Video/late.mp4"), "the old clip");
    EXPECT_EQ(AllFiles(program.Home()), before);
}
