// The configuration store: file choice, defaults, the screen table and its
// auto-detection, round trips, custom colours, malformed files, unwritable
// paths and whole-file saves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/Settings.h"
#include "support/LogCapture.h"

namespace {

// Each case gets a new temporary directory, with the application directory inside it. The allow
// list and audio devices are global, so every case resets them; otherwise a value loaded in one
// case would carry over into the next.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Default paths are derived from app::applicationDir. For example, scriptPath becomes
        // applicationDir + "/Script".
        app::applicationDir = dir.path() + "/app";
        QDir().mkpath(app::applicationDir);
        app::SetAllowList({});
        // The first device has an empty id. ScreenRecordToJson maps ids to these names, so a
        // screen with no audio id is shown as "System Default".
        app::SetAudioDevices({{"System Default", ""}, {"Speakers A", "speakers_a"}});
    }
    // Writes the text to a file under the temporary directory, replacing any earlier content, and
    // returns its path. A name that includes a subfolder works only if that folder already exists.
    QString Write(const QByteArray& text, const QString& name = "Quilvane.ini") {
        QString path = dir.path() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    QByteArray Read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void Load(const QByteArray& text, const QList<MonitorInfo>& monitors = {}) {
        // The INI-format QSettings is local, so it is destroyed once LoadSettings returns.
        QSettings s(Write(text), QSettings::IniFormat);
        LoadSettings(s, monitors);
    }
    // Only the rectangle is set, because auto-detection reads the screen geometry from it.
    static MonitorInfo Monitor(int x, int y, int w, int h) {
        MonitorInfo m;
        m.rect = QRect(x, y, w, h);
        return m;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsTest, HomeFileWinsOverTheApplicationFile) {
    QDir().mkpath(dir.path() + "/home");
    // While only the application-folder file exists, that file is chosen. After the home file is
    // written, the home file wins.
    Write("", "app/Quilvane.ini");
    EXPECT_EQ(ChooseConfigPath(dir.path() + "/home", app::applicationDir),
              app::applicationDir + "/Quilvane.ini");
    Write("", "home/Quilvane.ini");
    EXPECT_EQ(ChooseConfigPath(dir.path() + "/home", app::applicationDir),
              dir.path() + "/home/Quilvane.ini");
}

TEST_F(SettingsTest, MissingKeysTakeTheirDefaults) {
    Load("");
    const std::shared_ptr<const AppSettings> config = app::Config();
    const AppSettings& c = *config;
    EXPECT_EQ(c.scriptPath, app::applicationDir + "/Script");
    EXPECT_EQ(c.videoPath, app::applicationDir + "/Video");
    EXPECT_EQ(c.imagePath, app::applicationDir + "/Image");
    EXPECT_EQ(c.rebootTime, QTime(3, 0));
    EXPECT_EQ(c.listenOne, 5236);
    EXPECT_EQ(c.listenTwo, 5237);
    EXPECT_EQ(c.screenOne, 1);
    EXPECT_EQ(c.screenTwo, 2);
    EXPECT_EQ(c.midiAddress, "239.255.255.250");
    EXPECT_EQ(c.midiPort, 5004);
    EXPECT_EQ(c.webPort, 80);
    // All four warning and confirmation switches default to on, and all three flags on the next
    // line default to off.
    EXPECT_TRUE(c.saveWarning && c.deleteWarning && c.recycleBin && c.importPopup);
    EXPECT_FALSE(c.logBroadcast || c.logDebug || c.dailyReboot);
    EXPECT_TRUE(app::AllowList()->isEmpty());
}

// There is no ScreenSetup section, so one screen is created per monitor. Names are numbered from
// 1, rectangles are copied as they are (including the negative top), the colour is transparent
// black, wiping is on and there is no audio.
TEST_F(SettingsTest, NoScreenSetupWithTwoMonitorsGivesTwoAutoDetectedScreens) {
    Load("[Application]\nListenOne=6000\n",
         {Monitor(0, 0, 1920, 1080), Monitor(1920, -100, 1280, 720)});
    ASSERT_EQ(app::screenCount.load(), 2);
    const ScreenRecord& a = app::screens[0];
    const ScreenRecord& b = app::screens[1];
    EXPECT_EQ(a.name, "AutoDetect Screen 1");
    EXPECT_EQ(b.name, "AutoDetect Screen 2");
    EXPECT_EQ(QRect(a.left, a.top, a.width, a.height), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(QRect(b.left, b.top, b.width, b.height), QRect(1920, -100, 1280, 720));
    EXPECT_EQ(a.color, QColor(0, 0, 0, 0));
    EXPECT_TRUE(a.wipe);
    EXPECT_TRUE(a.audio.isEmpty());
}

TEST_F(SettingsTest, AnEntryWithoutKeysIsAScreenAtTheOriginBlackAndWiping) {
    // size=2 makes two entries even though only entry 1 has keys. Entry 2 is named after its
    // one-based position and gets opaque black, unlike an auto-detected screen.
    Load("[ScreenSetup]\n1\\Name=Lobby\nsize=2\n", {Monitor(0, 0, 800, 600)});
    ASSERT_EQ(app::screenCount.load(), 2);
    EXPECT_EQ(app::screens[0].name, "Lobby");
    const ScreenRecord& r = app::screens[1];
    EXPECT_EQ(r.name, "Screen 2");
    EXPECT_EQ(QRect(r.left, r.top, r.width, r.height), QRect(0, 0, 0, 0));
    EXPECT_EQ(r.color, QColor(0, 0, 0));
    EXPECT_TRUE(r.wipe);
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    Load(
        "[Application]\nRebootTime=22:30\nNetworkAllow=10.0.0.5, 10.0.0.6\nDailyReboot=true\n"
        "[ScreenSetup]\n1\\Name=Stage\n1\\Audio=speakers_a\n1\\Color=#ff8000\n1\\Wipe=false\n"
        "1\\Left=-1920\n1\\Top=10\n1\\Width=1920\n1\\Height=1080\nsize=1\n");
    EXPECT_EQ(app::Config()->rebootTime, QTime(22, 30));
    EXPECT_EQ(*app::AllowList(), QStringList({"10.0.0.5", "10.0.0.6"}));
    QString out = dir.path() + "/out.ini";
    {
        QSettings s(out, QSettings::IniFormat);
        ASSERT_TRUE(SaveSettings(s, true));
    }
    QByteArray text = Read(out);
    EXPECT_TRUE(text.contains("RebootTime=22:30\n"));
    EXPECT_TRUE(text.contains("DailyReboot=true\n"));
    EXPECT_TRUE(text.contains("1\\Color=#ff8000\n"));
    EXPECT_TRUE(text.contains("1\\Wipe=false\n"));
    // The in-memory values are changed before the reload, so matching values afterwards can only
    // come from the saved file.
    app::EditConfig([&](AppSettings& c) { c.rebootTime = QTime(1, 1); });
    app::screenCount = 0;
    QSettings again(out, QSettings::IniFormat);
    LoadSettings(again, {});
    EXPECT_EQ(app::Config()->rebootTime, QTime(22, 30));
    ASSERT_EQ(app::screenCount.load(), 1);
    EXPECT_EQ(app::screens[0].name, "Stage");
    EXPECT_EQ(app::screens[0].audio, "speakers_a");
    EXPECT_EQ(app::screens[0].left, -1920);
    EXPECT_FALSE(app::screens[0].wipe);
}

TEST_F(SettingsTest, EmptyAllowListRemovesTheKeyAndColourAlphaIsDropped) {
    QString path = Write("[Application]\nNetworkAllow=10.0.0.5\n");
    QSettings s(path, QSettings::IniFormat);
    // The auto-detected screen has alpha 0, yet it is saved as #000000, which shows that the alpha
    // is dropped. An empty allow list removes the NetworkAllow key completely instead of writing
    // it empty.
    LoadSettings(s, {Monitor(0, 0, 640, 480)});  // auto-detected: black with alpha 0
    app::SetAllowList({});
    ASSERT_TRUE(SaveSettings(s, true));
    QByteArray text = Read(path);
    EXPECT_FALSE(text.contains("NetworkAllow"));
    EXPECT_TRUE(text.contains("1\\Color=#000000\n"));
    EXPECT_TRUE(text.contains("1\\Name=AutoDetect Screen 1\n"));
}

TEST_F(SettingsTest, MalformedFilesLoadWithDefaultsAndAtMost32Screens) {
    struct Case {
        const char* name;
        QByteArray text;
        int screens;
    } cases[] = {
        {"garbage", "\x01\x02 not an ini\n[[[\n=\n[Application\nListenOne\n", 1},
        {"wrong types", "[Application]\nListenOne=abc\nLogDebug=maybe\nRebootTime=25:99\n", 1},
        {"negative size", "[ScreenSetup]\nsize=-5\n", 1},
        {"huge size", "[ScreenSetup]\nsize=2147483647\n", 32},
        {"forty entries",
         [] {
             // Builds forty entries where entry i has Width=i. Entries 33 to 40 must be dropped by
             // the cap of 32.
             QByteArray t = "[ScreenSetup]\n";
             for (int i = 1; i <= 40; ++i)
                 t += QByteArray::number(i) + "\\Width=" + QByteArray::number(i) + "\n";
             return t + "size=40\n";
         }(),
         32},
        {"bad numbers in entry",
         "[ScreenSetup]\n1\\Width=wide\n1\\Color=nocolour\n1\\Wipe=2\nsize=1\n", 1},
    };
    // Every case loads into the same global screen table. The screen count stays between 1 and 32:
    // a negative or zero size falls back to the one monitor, and a huge size is cut to 32.
    for (const Case& c : cases) {
        Load(c.text, {Monitor(0, 0, 800, 600)});
        EXPECT_EQ(app::screenCount.load(), c.screens) << c.name;
        EXPECT_EQ(app::Config()->listenOne, 5236) << c.name;
        EXPECT_FALSE(app::Config()->logDebug) << c.name;
        EXPECT_EQ(app::Config()->rebootTime, QTime(3, 0)) << c.name;
        // The expected black depends on where the screen came from: transparent for an
        // auto-detected screen, opaque for a table entry.
        EXPECT_EQ(app::screens[0].color, app::screens[0].name.startsWith("AutoDetect")
                                             ? QColor(0, 0, 0, 0)
                                             : QColor(0, 0, 0))
            << c.name;
    }
    // Slot 31 still holds entry 32 of the forty-entry case (Width=32). This shows that the later
    // one-screen loads leave table slots above the current count as they were.
    EXPECT_EQ(app::screens[31].width, 32);
}

// A value that is there but does not convert takes the key's default, not
// the type's (0 would bind a random port), and is named in a warning.
TEST_F(SettingsTest, AValueThatDoesNotConvertIsNamedAndTakesTheKeysDefault) {
    LogCapture log;
    Load(
        "[Application]\nListenOne=abc\nScreenTwo=\nSaveWarning=maybe\nRebootTime=25:99\n"
        "ListenTwo=6001\n[ScreenSetup]\n1\\Width=wide\n1\\Color=nocolour\nsize=1\n");
    const std::shared_ptr<const AppSettings> c = app::Config();
    EXPECT_EQ(c->listenOne, 5236);
    // An empty value counts as present but not convertible, so it also takes the key's default and
    // produces a warning.
    EXPECT_EQ(c->screenTwo, 2);
    EXPECT_TRUE(c->saveWarning);
    EXPECT_EQ(c->rebootTime, QTime(3, 0));
    EXPECT_EQ(c->listenTwo, 6001);
    EXPECT_EQ(app::screens[0].width, 0);
    log.Pump(50);
    for (const char* line :
         {"Application/ListenOne=abc: 5236 is used", "Application/ScreenTwo=: 2 is used",
          "Application/SaveWarning=maybe: true is used",
          "Application/RebootTime=25:99: 03:00 is used", "ScreenSetup/1/Width=wide: 0 is used",
          "ScreenSetup/1/Color=nocolour: #000000 is used"})
        EXPECT_EQ(log.Count(QStringLiteral("WARN|Invalid configuration value ") + line), 1) << line;
    // Exactly six warnings are expected: the valid ListenTwo=6001 is not reported.
    EXPECT_EQ(log.Count("Invalid configuration value"), 6);
}

TEST_F(SettingsTest, AnUnwritablePathIsReportedOnceAndTheProgramRunsOn) {
    // Nothing can be created under /proc, not even by root.
    const QString path = "/proc/quilvane-config/Quilvane.ini";
    LogCapture log;
    QSettings s(path, QSettings::IniFormat);
    LoadSettings(s, {});
    EXPECT_EQ(app::Config()->listenOne, 5236);
    // All three kinds of save fail on this path, yet the three failures together give only one
    // warning.
    EXPECT_FALSE(SaveSettings(s, true));
    EXPECT_FALSE(SaveSettings(s, false));
    EXPECT_FALSE(SaveCustomColors(s));
    log.Pump(50);
    EXPECT_EQ(log.Count("Unable to write configuration file " + path), 1);
}

TEST_F(SettingsTest, ASaveWritesANewFileInPlaceOfTheOld) {
    // The program's settings object saves through a temporary file renamed
    // over the old one: a reader that has the old file open keeps reading
    // the whole old file, the path names a new file, and no temporary is
    // left behind. An overwrite in place would change what that reader sees.
    const QByteArray old = "[Application]\nListenOne=7000\n";
    const QString path = Write(old);
    // The reader opens the file before the save. fstat records its inode so the check below can
    // tell a replacement from a rewrite.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(reader, &before), 0);
    std::unique_ptr<QSettings> s(OpenSettings(path));
    LoadSettings(*s, {Monitor(0, 0, 640, 480)});
    app::EditConfig([&](AppSettings& c) { c.listenTwo = 7001; });
    ASSERT_TRUE(SaveSettings(*s, true));

    QByteArray seen(4096, '\0');
    // pread from offset 0 returns what the old descriptor still sees. The 4096-byte buffer is far
    // larger than this file.
    const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    ASSERT_GE(n, 0);
    seen.truncate(n);
    EXPECT_EQ(seen, old);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A different inode at the same path shows that the file was replaced by a rename rather than
    // written in place.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_TRUE(Read(path).contains("ListenOne=7000"));
    EXPECT_TRUE(Read(path).contains("ListenTwo=7001"));
    // QDir::Hidden also lists dot-files, so a leftover temporary file starting with "Quilvane.ini"
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList({"Quilvane.ini*"}, QDir::Files | QDir::Hidden),
              QStringList({"Quilvane.ini"}));
}

TEST_F(SettingsTest, CustomColoursAreSixteenEntriesWithWhiteForMissingOnes) {
    // Four colours in the file, one of them unreadable: the rest are white.
    const QString path = Write(
        "[CustomColors]\n1\\Color=#FF8000\n2\\Color=#12abef\n3\\Color=nocolour\n"
        "4\\Color=#000000\nsize=4\n");
    {
        QSettings s(path, QSettings::IniFormat);
        LoadCustomColors(s);
    }
    // Only the first four entries are given. The rest are default-constructed, so the loop below
    // uses white for indexes 4 to 15.
    const QColor loaded[16] = {QColor(0xff, 0x80, 0x00), QColor(0x12, 0xab, 0xef), Qt::white,
                               Qt::black};
    for (int i = 0; i < 16; ++i) {
        const QColor want = i < 4 ? loaded[i] : QColor(Qt::white);
        EXPECT_EQ(app::customColors[i], want) << i;
        EXPECT_EQ(QColorDialog::customColor(i), want) << i;
    }
    // Only the dialog's slot is changed. The "16\Color=#0A0B0C" check below shows that the save
    // reads the colours from the dialog.
    QColorDialog::setCustomColor(15, QColor(0x0a, 0x0b, 0x0c));
    {
        std::unique_ptr<QSettings> s(OpenSettings(path));
        ASSERT_TRUE(SaveCustomColors(*s));
    }
    const QByteArray text = Read(path);
    // The save always writes all 16 entries, with one-based keys and upper-case hex. This also
    // turns the unreadable entry 3 and the missing entries into #FFFFFF.
    EXPECT_TRUE(text.contains("size=16\n"));
    EXPECT_TRUE(text.contains("1\\Color=#FF8000\n"));
    EXPECT_TRUE(text.contains("2\\Color=#12ABEF\n"));
    EXPECT_TRUE(text.contains("3\\Color=#FFFFFF\n"));
    EXPECT_TRUE(text.contains("4\\Color=#000000\n"));
    EXPECT_TRUE(text.contains("14\\Color=#FFFFFF\n"));
    EXPECT_TRUE(text.contains("16\\Color=#0A0B0C\n"));
    // And back: what was saved is what loads.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, Qt::red);
    QSettings again(path, QSettings::IniFormat);
    LoadCustomColors(again);
    EXPECT_EQ(app::customColors[2], QColor(Qt::white));
    EXPECT_EQ(app::customColors[15], QColor(0x0a, 0x0b, 0x0c));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(0x12, 0xab, 0xef));
}

TEST_F(SettingsTest, ScreenJsonNamesTheAudioDevice) {
    ScreenRecord r;
    r.name = "Stage";
    r.audio = "speakers_a";
    r.color = QColor(0x12, 0xab, 0xef);
    r.width = 1920;
    r.height = 1080;
    // The one-based screen number is the index plus one: index 2 gives screen 3.
    QJsonObject o = ScreenRecordToJson(r, 2);
    EXPECT_EQ(o["index"].toInt(), 2);
    EXPECT_EQ(o["screen"].toInt(), 3);
    EXPECT_EQ(o["sound"].toString(), "Speakers A");
    EXPECT_EQ(o["color"].toString(), "#12ABEF");
    EXPECT_EQ(o["wide"].toInt(), 1920);
    EXPECT_EQ(o["high"].toInt(), 1080);
    r.audio = "gone";
    // An id that is not in the device list gives "UNKNOWN". An empty id matches the first device,
    // whose id is empty.
    EXPECT_EQ(ScreenRecordToJson(r, 0)["sound"].toString(), "UNKNOWN");
    r.audio = "";
    EXPECT_EQ(ScreenRecordToJson(r, 0)["sound"].toString(), "System Default");
}
