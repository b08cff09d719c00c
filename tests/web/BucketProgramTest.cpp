// "/bucket" and the "save" verb of "/Command" on the real program over real
// HTTP: the lists of the media folders (suffixes, order, sizes and times as
// the system locale writes them), the audio and font lists, script text
// read back after a save, and saves and reads that are refused or fail
// without touching any file.
//
// The program runs in a German locale, whose digit grouping and short date
// differ from the C locale's. Run as root, it runs without the right to
// override file permissions, so that a read-only folder is read-only for it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "tests/support/HttpClient.h"
#include "tests/support/Program.h"
#include "tests/support/WebProgramSuite.h"

namespace {
bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// 13:04 UTC on 1 February 2025.
const QDateTime kStamp(QDate(2025, 2, 1), QTime(13, 4), Qt::UTC);

bool PutStamped(const QString& path, qsizetype size) {
    if (!Put(path, QByteArray(size, 'x')))
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(kStamp, QFileDevice::FileModificationTime);
}

// The media of the lists: names in mixed case and order, suffixes in any
// case, and entries no list may show (other suffixes, no suffix, a folder).
bool WriteMedia(const QString& home) {
    const QString video = home + "/Video/", image = home + "/Image/", script = home + "/Script/";
    bool ok = true;
    for (const char* name :
         {"b.mp4", "A.MKV", "a.mp4", "d.Mp4", "notes.txt", "noext", "clip.", "x.mp4.bak"})
        ok = ok && PutStamped(video + name, 12345);
    ok = ok && QDir(video).mkdir("e.mp4");
    for (const char* name : {"z.png", "Y.JPG", "w.xyz"}) ok = ok && PutStamped(image + name, 7);
    for (const char* name : {"show.TXT", "lower.txt", "Upper.Txt", "skip.md"})
        ok = ok && PutStamped(script + name, 1234567);
    return ok;
}

class BucketProgram : public WebProgramSuite<BucketProgram> {
  protected:
    static void SetUpTestSuite() {
        ProgramInstance::Options options;
        options.screens = 1;
        options.env["LC_ALL"] = "de_DE.UTF-8";
        if (geteuid() == 0)
            options.launcher =
                QStringList{"setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"};
        Launch(options, [](const ProgramInstance& p) { return WriteMedia(p.Home()); });
    }

    QString Scripts() const { return program->Home() + "/Script/"; }
    QJsonObject Bucket(const std::string& query, int expectStatus = 200) {
        const HttpAnswer answer = GetHttp(Port(), "/bucket" + query);
        EXPECT_EQ(answer.status, expectStatus) << query;
        if (expectStatus == 200) {
            EXPECT_EQ(answer.Header("content-type"), "application/json") << query;
        }
        return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
    }
    QStringList Names(const std::string& index) {
        QStringList names;
        for (const QJsonValue& v : Bucket("?index=" + index)["files"].toArray())
            names << v.toObject()["name"].toString();
        return names;
    }
};
}  // namespace

// Only names with a suffix of the folder's list, in any case; sorted by
// name, upper case first; scripts without their suffix.
TEST_F(BucketProgram, FileListsHoldTheFolderSuffixesSortedByName) {
    EXPECT_EQ(Names("videoList"), (QStringList{"A.MKV", "a.mp4", "b.mp4", "d.Mp4"}));
    EXPECT_EQ(Names("imageList"), (QStringList{"Y.JPG", "z.png"}));
    const QStringList scripts = Names("scriptList");
    EXPECT_TRUE(scripts.contains("show") && scripts.contains("lower") && scripts.contains("Upper"))
        << scripts.join(",").toStdString();
    EXPECT_FALSE(scripts.contains("skip") || scripts.contains("show.TXT"));
    QStringList sorted = scripts;
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(scripts, sorted);
}

// Sizes grouped and times in UTC, both as the locale writes them.
TEST_F(BucketProgram, SizesAndTimesAreWrittenAsTheSystemLocaleWritesThem) {
    const QJsonObject video = Bucket("?index=videoList")["files"].toArray()[0].toObject();
    EXPECT_EQ(video["size"].toString(), "12.345");
    EXPECT_EQ(video["stamp"].toString(), "01.02.25 13:04");
    const QJsonArray scripts = Bucket("?index=scriptList")["files"].toArray();
    ASSERT_FALSE(scripts.isEmpty());
    const QJsonObject upper = scripts[0].toObject();
    EXPECT_EQ(upper["name"].toString(), "Upper");
    EXPECT_EQ(upper["size"].toString(), "1.234.567");
    EXPECT_EQ(upper.keys(), (QStringList{"name", "size", "stamp"}));
}

TEST_F(BucketProgram, AudioAndFontListsAndTheFallbacks) {
    const QJsonArray audio = Bucket("?index=audioList")["audio"].toArray();
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(audio[0].toObject(), (QJsonObject{{"name", "System Default"}, {"id", ""}}));

    const QJsonArray fonts = Bucket("?index=fontList")["fonts"].toArray();
    ASSERT_FALSE(fonts.isEmpty());
    for (const QJsonValue& f : fonts) {
        EXPECT_FALSE(f.toObject()["family"].toString().isEmpty());
        EXPECT_FALSE(f.toObject()["style"].toString().isEmpty());
    }

    for (const char* query : {"", "?index=", "?index=other", "?index=VIDEOLIST", "?name=show"})
        EXPECT_EQ(Bucket(query), (QJsonObject{{"files", QJsonArray()}})) << query;
    EXPECT_EQ(Bucket("?index=scriptFile&name=missing"), (QJsonObject{{"script", ""}}));
    // Another suffix case: the file the script loader would run.
    EXPECT_EQ(Bucket("?index=scriptFile&name=lower")["script"].toString().size(), 1234567);
}

// A script name that is no bare name reads nothing; a script beyond the
// loader's limit is refused as a whole rather than given out empty (a save
// of that empty text would have lost the file).
TEST_F(BucketProgram, ScriptTextIsReadOnlyInsideTheFolderAndUpToTheLimit) {
    ASSERT_TRUE(Put(program->Home() + "/outside.TXT", "trigger 77"));
    for (const char* name : {"..%2Foutside", "../outside", "%2Ftmp%2Fx", "a%5Cb", "", "x%01y"}) {
        const HttpAnswer answer =
            GetHttp(Port(), std::string("/bucket?index=scriptFile&name=") + name);
        EXPECT_EQ(answer.status, 400) << name;
        EXPECT_EQ(answer.body, "Invalid file name") << name;
    }
    const qsizetype limit = 4 * 1024 * 1024;
    ASSERT_TRUE(Put(Scripts() + "limit.TXT", QByteArray(limit, 'a')));
    ASSERT_TRUE(Put(Scripts() + "big.TXT", QByteArray(limit + 1, 'a')));
    EXPECT_EQ(Bucket("?index=scriptFile&name=limit")["script"].toString().size(), limit);
    const HttpAnswer big = GetHttp(Port(), "/bucket?index=scriptFile&name=big");
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, "Script file too large");
}

// "save" compacts the text as the editor's Save does and writes it as UTF-8
// with CR LF line ends; "/bucket" gives the same text back.
TEST_F(BucketProgram, SavedScriptsReadBackCompactedWithCrLf) {
    struct Case {
        const char* data;     // JSON string
        QByteArray expected;  // the file
    };
    const Case cases[] = {
        {R"(\n\n  trigger 1  \n\n\n\ntrigger 2\r\n\r\n)", "trigger 1\r\n\r\ntrigger 2\r\n"},
        {R"(text \"Gr\u00fc\u00dfe\"\rtrigger 3)",
         "text \"Gr\xc3\xbc\xc3\x9f"
         "e\"\r\ntrigger 3\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string body =
            std::string(R"({"verb":"save","name":"saved","data":")") + c.data + "\"}";
        ASSERT_EQ(PostCommand(Port(), body).body, "Command success") << body;
        EXPECT_EQ(Get(Scripts() + "saved.TXT"), c.expected) << body;
        EXPECT_EQ(Bucket("?index=scriptFile&name=saved")["script"].toString(),
                  QString::fromUtf8(c.expected))
            << body;
    }
    // A script stored with another suffix case is saved in place.
    ASSERT_EQ(PostCommand(Port(), R"({"verb":"save","name":"lower","data":"trigger 4"})").status,
              200);
    EXPECT_EQ(Get(Scripts() + "lower.txt"), "trigger 4\r\n");
    EXPECT_FALSE(QFile::exists(Scripts() + "lower.TXT"));
    // Nothing but the scripts is left behind.
    for (const QString& name : QDir(Scripts()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name.endsWith(".TXT", Qt::CaseInsensitive) || name == "skip.md")
            << name.toStdString();
}

TEST_F(BucketProgram, SavesWithBadNamesAreRefusedAndWriteNothing) {
    const QStringList before = QDir(Scripts()).entryList(QDir::AllEntries | QDir::Hidden);
    const QStringList home = QDir(program->Home()).entryList(QDir::AllEntries | QDir::Hidden);
    for (const char* name :
         {"", ".", "..", "../escaped", "a/b", "/tmp/x", "a\\\\b", "x\\u0001y", "x\\u0000y"}) {
        const std::string body =
            std::string(R"({"verb":"save","name":")") + name + R"(","data":"trigger 9"})";
        const HttpAnswer answer = PostCommand(Port(), body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body, "Invalid file name") << body;
    }
    const HttpAnswer missing = PostCommand(Port(), R"({"verb":"save","data":"trigger 9"})");
    EXPECT_EQ(missing.body, "Invalid file name");
    EXPECT_EQ(QDir(Scripts()).entryList(QDir::AllEntries | QDir::Hidden), before);
    EXPECT_EQ(QDir(program->Home()).entryList(QDir::AllEntries | QDir::Hidden), home);
    EXPECT_FALSE(QFile::exists("/tmp/x.TXT"));
}

// A save that cannot be written answers so and leaves the old file whole.
TEST_F(BucketProgram, ASaveThatCannotBeWrittenKeepsTheOldFile) {
    ASSERT_TRUE(Put(Scripts() + "kept.TXT", "trigger 5\r\n"));
    QFile folder(Scripts());
    const QFileDevice::Permissions writable = folder.permissions();
    ASSERT_TRUE(folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const HttpAnswer answer =
        PostCommand(Port(), R"({"verb":"save","name":"kept","data":"trigger 6"})");
    const HttpAnswer fresh = PostCommand(Port(), R"({"verb":"save","name":"fresh","data":"x"})");
    ASSERT_TRUE(folder.setPermissions(writable));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "Unable to save script file");
    EXPECT_EQ(fresh.body, "Unable to save script file");
    EXPECT_EQ(Get(Scripts() + "kept.TXT"), "trigger 5\r\n");
    EXPECT_FALSE(QFile::exists(Scripts() + "fresh.TXT"));
    for (int i = 0; i < 100 && program->CountLines("Unable to save script file ") < 2; ++i)
        program->Wait(50);
    EXPECT_EQ(program->CountLines("Unable to save script file "), 2);
}
