// "/Command" of the real program over real HTTP: bodies not declared JSON
// are refused, every answer of the dispatch, and the transport verbs driving
// a real station, while a file name that is not a bare name touches nothing.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/MediaClips.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"

namespace {
bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// "cue" answers into the log and ends; "hold" waits for ever; "outside"
// lies beside the script folder, where no web name may reach.
bool WriteScripts(const ProgramInstance& program) {
    const QString dir = program.Home() + "/Script/";
    return Put(dir + "cue.TXT", "trigger 42\n") &&
           Put(dir + "hold.TXT", "WAIT NETWORK 99\ntrigger 43\n") &&
           Put(program.Home() + "/outside.TXT", "trigger 77\n");
}

QString SystemScript(const QJsonObject& config) {
    return config["active"].toArray()[0].toObject()["script"].toString();
}

class CommandProgram : public WebProgramSuite<CommandProgram> {
  protected:
    static void SetUpTestSuite() {
        ProgramInstance::Options options;
        options.screens = 1;
        Launch(options, [](const ProgramInstance& p) {
            const QString clip = clips::Ensure(clips::Blue3s());
            return !clip.isEmpty() && QFile::copy(clip, p.Home() + "/Video/clip.mp4") &&
                   WriteScripts(p);
        });
    }

    QJsonObject Status() {
        const HttpAnswer answer = GetHttp(Port(), "/status?screen=0");
        return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
    }
    // Reads the status until `done` holds for it (at most 10 s).
    bool UntilStatus(const std::function<bool(const QJsonObject&)>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done(Status()))
                return true;
            program->Wait(50);
        }
        return false;
    }
};

// Frames (30 a second) of an "HH:MM:SS.FF" clock.
int Frames(const QString& clock) {
    const QStringList p = clock.split(QRegularExpression("[:.]"));
    return p.size() == 4
               ? ((p[0].toInt() * 60 + p[1].toInt()) * 60 + p[2].toInt()) * 30 + p[3].toInt()
               : -1000;
}

bool Playing(const QJsonObject& s) {
    return s["play_file"].toString() == "clip.mp4" && s["is_playing"].toBool();
}
}  // namespace

// A body declared as anything but JSON is never carried out: 415, or, for a
// multipart body that does not parse as one, the library's own 400.
TEST_F(CommandProgram, ABodyNotDeclaredJsonIsRefused) {
    const std::string refused = "Unsupported content type";
    struct Case {
        const char* header;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"", 415, refused},
        {"Content-Type: text/plain", 415, refused},
        {"Content-Type: application/x-www-form-urlencoded", 415, refused},
        {"Content-Type: application/jsonx", 415, refused},
        {"Content-Type: multipart/form-data; boundary=x", 400,
         "<H1>Invalid Request</H1><H2>POST /Command</H2>"},
        {"Content-Type: application/json", 200, "Command success"},
        {"Content-Type: application/json; charset=utf-8", 200, "Command success"},
        {"Content-Type: Application/JSON", 200, "Command success"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = PostCommand(Port(), R"({"verb":"stop","screen":0})", c.header);
        EXPECT_EQ(answer.status, c.status) << c.header;
        EXPECT_EQ(answer.body, c.body) << c.header;
    }
}

TEST_F(CommandProgram, EveryRequestGetsItsAnswer) {
    struct Case {
        const char* body;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {R"({"verb":"stop"})", 200, "Command success"},
        {R"({"verb":"stop-all-screens"})", 200, "Command success"},
        {R"({"verb":"stop-all-screens","screen":7})", 200, "Command success"},
        {R"({"verb":"volume","screen":0})", 200, "Command success"},
        {R"({"verb":"toggle","screen":0})", 200, "Command success"},
        {R"({"verb":"video","mode":"other","screen":0})", 200, "Command success"},
        {R"({"verb":"seek","screen":"zero"})", 200, "Command success"},
        {R"({"verb":"stop","screen":1})", 503, "Invalid server configuration"},
        {R"({"verb":"stop","screen":-1})", 503, "Invalid server configuration"},
        {R"({"verb":"nothing","screen":0})", 400, "Invalid server command received"},
        {R"({"screen":0})", 400, "Invalid server command received"},
        {"this is not JSON", 400, "Invalid server command received"},
        {R"(["verb","stop"])", 400, "Invalid server command received"},
        {R"({"verb":"save","name":"x"})", 200, "Command success"},
        {R"({"verb":"save","name":"../x"})", 400, "Invalid file name"},
        {R"({"verb":"test"})", 200, "Command success"},
        {R"({"verb":"clear-all-overlays","screen":9})", 200, "Command success"},
        {R"({"verb":"empty","screen":0})", 200, "Command success"},
        {R"({"verb":"clear","screen":1})", 503, "Invalid server configuration"},
        {R"({"verb":"solid","imageColor":"red","screen":0})", 200, "Command success"},
        {R"({"verb":"solid","screen":0})", 400, "Invalid color"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = PostCommand(Port(), c.body);
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body, c.text) << c.body;
    }
}

TEST_F(CommandProgram, TransportVerbsDriveTheStationAndBadNamesTouchNothing) {
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"video","mode":"play","videoFile":"clip.mp4",)"
                                  R"("loop":true,"volume":0,"screen":0})")
                  .status,
              200);
    ASSERT_TRUE(UntilStatus(Playing)) << program->Output().toStdString();
    const int stops = program->CountLines("STOP STATE");

    const char* names[] = {"",
                           ".",
                           "..",
                           "../clip.mp4",
                           "a/b.mp4",
                           "/clip.mp4",
                           "a\\\\b.mp4",
                           "x\\u0001y.mp4",
                           "x\\u0000y.mp4",
                           "x\\u001fy.mp4",
                           "x\\ny.mp4",
                           "x\\u007fy.mp4"};
    for (const char* name : names) {
        const std::string body = std::string(R"({"verb":"video","mode":"play","videoFile":")") +
                                 name + R"(","screen":0})";
        const HttpAnswer answer = PostCommand(Port(), body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, "Invalid file name") << body;
    }

    // The station handles its requests in order: once the pause shows, a
    // stop or play of a refused name would have shown first.
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"toggle","screen":0})").status, 200);
    ASSERT_TRUE(UntilStatus([](const QJsonObject& s) { return s["is_paused"].toBool(); }));
    EXPECT_EQ(Status()["play_file"].toString(), "clip.mp4");
    EXPECT_EQ(program->CountLines("STOP STATE"), stops);

    ASSERT_EQ(PostCommand(Port(), R"({"verb":"toggle","screen":0})").status, 200);
    EXPECT_TRUE(UntilStatus(Playing));

    ASSERT_EQ(PostCommand(Port(), R"({"verb":"stop","screen":0})").status, 200);
    EXPECT_TRUE(UntilStatus([](const QJsonObject& s) {
        return s["play_file"].toString() == "Idle" && s["is_closed"].toBool();
    }));
}

// The trigger verbs go to the main window's tables: what they did shows in
// "/config", and a refusal keeps the table's own reason.
TEST_F(CommandProgram, TriggerVerbsChangeTheTablesOrSayWhyNot) {
    struct Case {
        const char* body;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {R"({"verb":"create-local","script":"cue","source":"NETWORK","number":7})", 200,
         "Command success"},
        {R"({"verb":"create-local","script":"../cue","source":"NETWORK","number":8})", 400,
         "Invalid script name"},
        {R"({"verb":"delete-local","index":99})", 400, "No event trigger at index 99"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = PostCommand(Port(), c.body);
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body, c.text) << c.body;
    }
    const QJsonArray local =
        QJsonDocument::fromJson(QByteArray::fromStdString(GetHttp(Port(), "/config").body))
            .object()["local"]
            .toArray();
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0].toObject()["script"].toString(), "cue");
    EXPECT_EQ(local[0].toObject()["number"].toInt(), 7);
}

// "script" starts a script file on the system engine, a name that is not a
// bare name is refused, and "stop-all-scripts" ends what runs.
TEST_F(CommandProgram, ScriptVerbsStartAndStopTheSystemEngine) {
    for (const char* name : {"../outside", "..", "a/b", "x\\u0001y", "/cue"}) {
        const std::string body = std::string(R"({"verb":"script","scriptFile":")") + name + R"("})";
        const HttpAnswer answer = PostCommand(Port(), body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, "Invalid file name") << body;
    }
    EXPECT_EQ(PostCommand(Port(), R"({"verb":"script","scriptFile":""})").body, "Command success");
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"script","scriptFile":"cue"})").status, 200);
    EXPECT_TRUE(program->WaitForLine("[OK] trigger 42"));
    EXPECT_EQ(program->CountLines("[OK] trigger 77"), 0);

    auto config = [this] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(GetHttp(Port(), "/config").body))
            .object();
    };
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"script","scriptFile":"hold"})").status, 200);
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i, program->Wait(50))
        held = SystemScript(config()) == "hold";
    EXPECT_TRUE(held) << program->Output().right(3000).toStdString();
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"stop-all-scripts"})").status, 200);
    bool idle = false;
    for (int i = 0; i < 200 && !idle; ++i, program->Wait(50))
        idle = SystemScript(config()) == "Idle";
    EXPECT_TRUE(idle);
}

// "rename" and "delete" act on script files inside the scripts folder only:
// a name that is not a bare name touches nothing, a rename onto an
// existing script leaves both files as they were.
TEST_F(CommandProgram, ScriptFilesAreRenamedAndDeletedInsideTheirFolderOnly) {
    const QString dir = program->Home() + "/Script/";
    ASSERT_TRUE(Put(dir + "one.TXT", "trigger 1\n") && Put(dir + "two.TXT", "trigger 2\n"));
    struct Case {
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {R"({"verb":"delete","scriptPick":"../outside"})", "Invalid file name"},
        {R"({"verb":"delete","scriptPick":""})", "Invalid file name"},
        {R"({"verb":"rename","scriptPick":"one","scriptNext":"../moved"})", "Invalid file name"},
        {R"({"verb":"rename","scriptPick":"../outside","scriptNext":"inside"})",
         "Invalid file name"},
        {R"({"verb":"rename","scriptPick":"one","scriptNext":"two"})", "Command success"},
        {R"({"verb":"delete","scriptPick":"missing"})", "Command success"},
    };
    for (const Case& c : cases) EXPECT_EQ(PostCommand(Port(), c.body).body, c.text) << c.body;
    EXPECT_TRUE(QFile::exists(program->Home() + "/outside.TXT"));
    EXPECT_FALSE(QFile::exists(program->Home() + "/moved.TXT"));
    EXPECT_FALSE(QFile::exists(dir + "inside.TXT"));
    EXPECT_TRUE(QFile::exists(dir + "one.TXT"));
    QFile two(dir + "two.TXT");
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    EXPECT_EQ(two.readAll(), "trigger 2\n");

    EXPECT_EQ(
        PostCommand(Port(), R"({"verb":"rename","scriptPick":"one","scriptNext":"three"})").body,
        "Command success");
    EXPECT_FALSE(QFile::exists(dir + "one.TXT"));
    EXPECT_TRUE(QFile::exists(dir + "three.TXT"));
    EXPECT_EQ(PostCommand(Port(), R"({"verb":"delete","scriptPick":"three"})").body,
              "Command success");
    EXPECT_FALSE(QFile::exists(dir + "three.TXT"));
}

// "seek" goes to a four-part time; "forward" and "reverse" move by whole
// seconds but stay within the clip: ten seconds on from near the end is the
// playing length, ten seconds back is the start.
TEST_F(CommandProgram, SkipsStayWithinTheClipAndSeekGoesToTheTime) {
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"video","mode":"play","videoFile":"clip.mp4",)"
                                  R"("loop":true,"screen":0})")
                  .status,
              200);
    ASSERT_TRUE(UntilStatus(Playing)) << program->Output().toStdString();
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"toggle","screen":0})").status, 200);
    ASSERT_TRUE(UntilStatus([](const QJsonObject& s) { return s["is_paused"].toBool(); }));
    const QString length = Status()["play_length"].toString();
    EXPECT_EQ(length, "00:00:03.00");
    struct Case {
        const char* body;
        QString clock;
    };
    const Case cases[] = {
        {R"({"verb":"seek","seekSec":1,"seekFrame":15,"screen":0})", "00:00:01.15"},
        {R"({"verb":"forward","screen":0})", "00:00:02.15"},
        {R"({"verb":"forward","skip":10,"screen":0})", length},
        {R"({"verb":"reverse","skip":1,"screen":0})", "00:00:01.29"},
        {R"({"verb":"reverse","skip":10,"screen":0})", "00:00:00.00"},
        {R"({"verb":"seek","seekSec":2,"screen":0})", "00:00:02.00"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PostCommand(Port(), c.body).status, 200) << c.body;
        // A paused player shows the frame it landed on: within three frames.
        EXPECT_TRUE(UntilStatus([&](const QJsonObject& s) {
            return std::abs(Frames(s["play_clock"].toString()) - Frames(c.clock)) <= 3;
        })) << c.body
            << " shows " << Status()["play_clock"].toString().toStdString();
    }
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"stop","screen":0})").status, 200);
    EXPECT_TRUE(UntilStatus([](const QJsonObject& s) { return s["is_closed"].toBool(); }));
}

// "test" runs the text's lines on the system engine under the editor's
// script name, blank lines and all.
TEST_F(CommandProgram, TestRunsTheTextOnTheSystemEngine) {
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"test","data":"\n\n  trigger 44  \n"})").status, 200);
    EXPECT_TRUE(program->WaitForLine("[OK] trigger 44"));
    auto system = [this] {
        return SystemScript(
            QJsonDocument::fromJson(QByteArray::fromStdString(GetHttp(Port(), "/config").body))
                .object());
    };
    ASSERT_EQ(
        PostCommand(Port(), R"({"verb":"test","data":"WAIT NETWORK 99\r\ntrigger 45"})").status,
        200);
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i, program->Wait(50)) held = system() == "*ScriptEditor*";
    EXPECT_TRUE(held) << program->Output().right(3000).toStdString();
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"stop-all-scripts"})").status, 200);
    bool idle = false;
    for (int i = 0; i < 200 && !idle; ++i, program->Wait(50)) idle = system() == "Idle";
    EXPECT_TRUE(idle);
    EXPECT_EQ(program->CountLines("[OK] trigger 45"), 0);
}
