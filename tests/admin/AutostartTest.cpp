// The kiosk autostart entry: where it lives, how its Exec line is quoted,
// that it exists once, that a desktop's hiding copy is undone when it is
// switched on and left alone when it is switched off.

#include <QFile>

#include "AdminFixture.h"
#include "admin/Autostart.h"
#include "admin/KioskSetup.h"
#include "app/Globals.h"
#include "app/Settings.h"

namespace {
// AutostartPath(true) gives this entry. AutostartPath(false) gives the one below XDG_CONFIG_HOME,
// which the fixture sets to /home/kiosk/.config.
const QString kSystem = "/etc/xdg/autostart/quilvane-kiosk.desktop";
const QString kUser = "/home/kiosk/.config/autostart/quilvane-kiosk.desktop";

// Counts the lines that start with prefix; for example, "Exec=a\nName=b\nExec=c" with Exec= gives
// 2.
int CountLines(const QString& text, const QString& prefix) {
    int n = 0;
    for (const QString& line : text.split('\n')) n += line.startsWith(prefix) ? 1 : 0;
    return n;
}
}  // namespace

using AutostartTest = TreeTest;

// No tree is needed. A path containing a space, quote, dollar sign, backslash or apostrophe is put
// in double quotes, and a character that needs escaping inside them gets a backslash. Every
// backslash is then doubled again, so one backslash in the path ends up as four, and a double
// quote becomes two backslashes and the quote. A percent sign is doubled without quoting.
TEST(AutostartExec, QuotesAsTheDesktopEntryRulesAsk) {
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/quilvane/quilvane", "/opt/quilvane/quilvane -kiosk"},
        {"/opt/My Apps/quilvane", "\"/opt/My Apps/quilvane\" -kiosk"},
        {"/opt/a\"b/quilvane", "\"/opt/a\\\\\"b/quilvane\" -kiosk"},
        {"/opt/$HOME/quilvane", "\"/opt/\\\\$HOME/quilvane\" -kiosk"},
        {"/opt/back\\slash/q", "\"/opt/back\\\\\\\\slash/q\" -kiosk"},
        {"/opt/100%/quilvane", "/opt/100%%/quilvane -kiosk"},
        {"/opt/it's/q", "\"/opt/it's/q\" -kiosk"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::AutostartExec(c.program), QString(c.exec)) << c.program;
}

TEST_F(AutostartTest, LivesForEveryUserOrForTheCurrentOne) {
    EXPECT_EQ(admin::AutostartPath(true), At(kSystem));
    EXPECT_EQ(admin::AutostartPath(false), At(kUser));
}

TEST_F(AutostartTest, SwitchedOnTwiceGivesOneEntry) {
    // Each scope is switched on twice; the second call must rewrite rather than add, leaving one
    // file with one Exec line.
    for (bool systemWide : {true, false}) {
        const QString path = systemWide ? kSystem : kUser;
        ASSERT_TRUE(admin::EnableAutostart("/opt/My Apps/quilvane", systemWide).isEmpty());
        ASSERT_TRUE(admin::EnableAutostart("/opt/My Apps/quilvane", systemWide).isEmpty());
        EXPECT_EQ(FilesIn(QFileInfo(path).path()), QStringList{"quilvane-kiosk.desktop"});
        const QString text = Text(path);
        EXPECT_EQ(CountLines(text, "Exec="), 1);
        EXPECT_TRUE(text.contains("\nExec=\"/opt/My Apps/quilvane\" -kiosk\n"))
            << text.toStdString();
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(admin::AutostartPresent(systemWide));
        // Readable by the desktop session of any user.
        EXPECT_TRUE(QFile::permissions(At(path)) & QFile::ReadOther);
    }
}

// A user copy that hides the entry, through Hidden=true or the GNOME key with or without spaces,
// is removed when the system-wide entry is switched on.
TEST_F(AutostartTest, SwitchedOnAgainUndoesAHidingCopyOfTheUser) {
    const char* hiding[] = {"Hidden=true", "X-GNOME-Autostart-enabled=false",
                            "X-GNOME-Autostart-enabled = false"};
    for (const char* line : hiding) {
        Put(kUser, QString("[Desktop Entry]\nType=Application\n%1\n").arg(line));
        ASSERT_TRUE(admin::EnableAutostart("/usr/bin/quilvane", true).isEmpty());
        EXPECT_FALSE(Exists(kUser)) << line;
        EXPECT_TRUE(Exists(kSystem));
    }
    // A copy that hides nothing is the user's own business.
    Put(kUser, "[Desktop Entry]\nType=Application\nExec=/usr/bin/quilvane -kiosk\n");
    ASSERT_TRUE(admin::EnableAutostart("/usr/bin/quilvane", true).isEmpty());
    EXPECT_TRUE(Exists(kUser));
}

// Switching off removes only our entry; the user's hiding copy stays byte for byte.
TEST_F(AutostartTest, SwitchedOffRemovesTheEntryAndLeavesAHidingCopy) {
    ASSERT_TRUE(admin::EnableAutostart("/usr/bin/quilvane", true).isEmpty());
    Put(kUser, "[Desktop Entry]\nHidden=true\n");
    EXPECT_TRUE(admin::DisableAutostart(true).isEmpty());
    EXPECT_FALSE(Exists(kSystem));
    EXPECT_FALSE(admin::AutostartPresent(true));
    EXPECT_EQ(Text(kUser), "[Desktop Entry]\nHidden=true\n");
    EXPECT_TRUE(admin::DisableAutostart(true).isEmpty());  // nothing to remove is no failure
}

TEST_F(AutostartTest, AFileThatCannotBeWrittenIsReportedWithItsPathAndReason) {
    // A file where the folder should be: nothing can be written below it
    // (as root, permissions alone would not stop the write).
    Put("/etc/xdg/autostart", "not a folder");
    // A default state stands for the machine before the change. The last argument, true, makes the
    // entry system-wide, which is why the path in the warning lies under /etc/xdg/autostart.
    admin::KioskState before;
    admin::KioskChoice choice;
    choice.autorun = true;
    choice.startScript = "Opening";
    const QList<admin::KioskWarning> warnings =
        admin::ApplyKioskChoice(choice, before, "/usr/bin/quilvane", true);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].title, "File Access Denied");
    EXPECT_TRUE(warnings[0].text.startsWith("Unable to update the autostart entry.\n"));
    EXPECT_TRUE(warnings[0].text.contains(At("/etc/xdg/autostart")))
        << warnings[0].text.toStdString();
    EXPECT_TRUE(warnings[0].text.contains("cannot create the folder"));
    // The same message also reaches the log, which LogCapture waits for.
    EXPECT_TRUE(log->WaitFor("Unable to update the autostart entry."));
    // The start script is saved all the same.
    EXPECT_EQ(app::Config()->startScript, "Opening");
    // Syncing writes the settings to disk so that a separate QSettings on the same INI file sees
    // the saved start script.
    settings->sync();
    EXPECT_EQ(QSettings(At("/Quilvane.ini"), QSettings::IniFormat).value("Application/StartScript"),
              "Opening");
}

TEST_F(AutostartTest, TheChoiceSwitchesTheEntryOnAndOff) {
    admin::KioskChoice choice;
    choice.autorun = true;
    // An empty previous state is passed each time. The entry follows the choice for the current
    // user only, so no user file is left after switching off.
    EXPECT_TRUE(admin::ApplyKioskChoice(choice, {}, "/usr/bin/quilvane", false).isEmpty());
    EXPECT_TRUE(admin::ReadKioskState(false).autorun);
    choice.autorun = false;
    EXPECT_TRUE(admin::ApplyKioskChoice(choice, {}, "/usr/bin/quilvane", false).isEmpty());
    EXPECT_FALSE(admin::ReadKioskState(false).autorun);
    EXPECT_FALSE(Exists(kUser));
}
