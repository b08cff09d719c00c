// Automatic login through the display manager: which one the machine runs,
// our setting in each, someone else's setting left alone, GDM's file edited
// line by line, no password anywhere.

#include <QDir>
#include <QFile>

#include "AdminFixture.h"
#include "admin/AutoLogin.h"
#include "admin/GdmConfig.h"
#include "admin/KioskSetup.h"

using admin::DisplayManager;

namespace {
// Paths as the system sees them; At, Put and Text place them under the test root.
const QString kLightDm = "/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf";
const QString kSddm = "/etc/sddm.conf.d/90-quilvane-autologin.conf";
const QString kGdm = "/etc/gdm3/daemon.conf";

// Debian's daemon.conf as installed, with the administrator's own settings.
const QString kGdmFile =
    "# GDM configuration storage - modified by administrator\n"
    "[daemon]\n"
    "# Uncomment the line below to force the login screen to use Xorg\n"
    "WaylandEnable=false\n"
    "\n"
    "# Enabling automatic login\n"
    "#  AutomaticLoginEnable = true\n"
    "#  AutomaticLogin = user1\n"
    "\n"
    "[security]\n"
    "DisallowTCP=true\n"
    "\n"
    "[xdmcp]\n"
    "\n"
    "[chooser]\n"
    "\n"
    "[debug]\n"
    "# Uncomment the line below to turn on debugging\n"
    "#Enable=true\n";

// Drives the round-trip test once for each supported display manager.
struct ManagerCase {
    DisplayManager dm;
    const char* program;  // as /etc/X11/default-display-manager names it
    const char* file;
    const char* onLine;  // a line that is there while our login is on, and gone when off
};

const ManagerCase kManagers[] = {
    {DisplayManager::LightDM, "/usr/sbin/lightdm",
     "/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf", "autologin-user=kiosk"},
    {DisplayManager::SDDM, "/usr/bin/sddm", "/etc/sddm.conf.d/90-quilvane-autologin.conf",
     "User=kiosk"},
    {DisplayManager::GDM, "/usr/sbin/gdm3", "/etc/gdm3/daemon.conf", "AutomaticLoginEnable=true"},
};

// A choice with only the automatic login set; every other field keeps its default.
admin::KioskChoice Login(bool on, const QString& user) {
    admin::KioskChoice c;
    c.autoLogin = on;
    c.user = user;
    return c;
}
}  // namespace

using AutoLoginTest = TreeTest;

// Detection prefers /etc/X11/default-display-manager over the systemd display-manager link, so
// lightdm wins over an sddm link. An unrecognised program gives Unknown, neither source gives
// None, and the trailing newline is optional.
TEST_F(AutoLoginTest, FindsTheDisplayManagerTheMachineStarts) {
    struct Case {
        const char* configured;  // null: no file
        const char* unitTarget;  // null: no link
        DisplayManager expected;
    };
    const Case cases[] = {
        {"/usr/sbin/lightdm\n", nullptr, DisplayManager::LightDM},
        {"/usr/sbin/gdm3\n", nullptr, DisplayManager::GDM},
        {"/usr/sbin/gdm", nullptr, DisplayManager::GDM},
        {"/usr/bin/sddm\n", nullptr, DisplayManager::SDDM},
        {"/usr/bin/xdm\n", nullptr, DisplayManager::Unknown},
        {nullptr, "/lib/systemd/system/sddm.service", DisplayManager::SDDM},
        {nullptr, "/lib/systemd/system/gdm3.service", DisplayManager::GDM},
        {"/usr/sbin/lightdm\n", "/lib/systemd/system/sddm.service", DisplayManager::LightDM},
        {nullptr, nullptr, DisplayManager::None},
    };
    // Both sources are cleared each round so that one case cannot leak into the next.
    for (const Case& c : cases) {
        QFile::remove(At("/etc/X11/default-display-manager"));
        QFile::remove(At("/etc/systemd/system/display-manager.service"));
        if (c.configured)
            Put("/etc/X11/default-display-manager", c.configured);
        if (c.unitTarget) {
            QDir().mkpath(At("/etc/systemd/system"));
            // The link points outside the tree at a unit that need not exist; only the link itself
            // is created.
            ASSERT_TRUE(
                QFile::link(c.unitTarget, At("/etc/systemd/system/display-manager.service")));
        }
        // Streaming both inputs names the failing case, with - for an absent one.
        EXPECT_EQ(admin::DetectDisplayManager(), c.expected)
            << (c.configured ? c.configured : "-") << " " << (c.unitTarget ? c.unitTarget : "-");
    }
}

// For each manager, our login is switched on and the file and the state read back are checked. It
// is then switched off, and it must stay marked as ours with the typed user name kept.
TEST_F(AutoLoginTest, OursIsWrittenMarkedAndSwitchedOffKeepingTheTypedName) {
    for (const ManagerCase& m : kManagers) {
        SCOPED_TRACE(m.program);
        Put("/etc/X11/default-display-manager", m.program);
        // Only GDM keeps our setting inside an existing shared file, so that file must be present
        // first; the other two get a file of their own.
        if (m.dm == DisplayManager::GDM)
            Put(kGdm, kGdmFile);
        const admin::KioskState first = admin::ReadKioskState(false);
        EXPECT_EQ(first.displayManager, m.dm);
        EXPECT_FALSE(first.login.ours);
        // An empty warning list means the choice was applied without problems.
        EXPECT_TRUE(admin::ApplyKioskChoice(Login(true, "kiosk"), first, "/q", false).isEmpty());
        EXPECT_EQ(admin::AutoLoginPath(m.dm), At(m.file));
        EXPECT_TRUE(Text(m.file).split('\n').contains(m.onLine)) << Text(m.file).toStdString();
        const admin::KioskState on = admin::ReadKioskState(false);
        EXPECT_TRUE(on.login.ours);
        EXPECT_TRUE(on.login.enabled);
        EXPECT_EQ(on.login.user, "kiosk");

        // The state read after switching on is passed as the previous state.
        EXPECT_TRUE(admin::ApplyKioskChoice(Login(false, "kiosk"), on, "/q", false).isEmpty());
        const admin::KioskState off = admin::ReadKioskState(false);
        EXPECT_TRUE(off.login.ours);
        EXPECT_FALSE(off.login.enabled);
        EXPECT_EQ(off.login.user, "kiosk");
        EXPECT_FALSE(Text(m.file).split('\n').contains(m.onLine)) << Text(m.file).toStdString();
        // No temporary file stays beside it.
        EXPECT_EQ(FilesIn(QFileInfo(m.file).path()), QStringList{QFileInfo(m.file).fileName()});
    }
}

// A login someone else set up is not ours, and its user is not reported. Switching off leaves the
// GDM file unchanged byte for byte, leaves the LightDM main file untouched and creates no drop-in
// of ours.
TEST_F(AutoLoginTest, ALoginSomeoneElseConfiguredIsLeftAlone) {
    Put("/etc/X11/default-display-manager", "/usr/sbin/gdm3");
    QString gdm = kGdmFile;
    // Another administrator's keys inside [daemon], with True written in a different case.
    gdm.replace("WaylandEnable=false\n",
                "WaylandEnable=false\nAutomaticLoginEnable=True\nAutomaticLogin=admin\n");
    Put(kGdm, gdm);
    const admin::KioskState before = admin::ReadKioskState(false);
    EXPECT_FALSE(before.login.ours);
    EXPECT_TRUE(before.login.user.isEmpty());  // someone else's name is not shown as ours
    EXPECT_TRUE(admin::ApplyKioskChoice(Login(false, ""), before, "/q", false).isEmpty());
    EXPECT_EQ(Text(kGdm), gdm);

    Put("/etc/X11/default-display-manager", "/usr/sbin/lightdm");
    Put("/etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=admin\n");
    const admin::KioskState light = admin::ReadKioskState(false);
    EXPECT_FALSE(light.login.ours);
    EXPECT_TRUE(admin::ApplyKioskChoice(Login(false, "kiosk"), light, "/q", false).isEmpty());
    EXPECT_FALSE(Exists(kLightDm));
    EXPECT_EQ(Text("/etc/lightdm/lightdm.conf"), "[Seat:*]\nautologin-user=admin\n");
}

// Our three lines go straight after the [daemon] header, at list indices 2 to 4, and every
// original line is kept in order.
TEST_F(AutoLoginTest, GdmKeepsEveryOtherLine) {
    Put("/etc/X11/default-display-manager", "/usr/sbin/gdm3");
    Put(kGdm, kGdmFile);
    // Mode 0640 is set first to check that the rewritten file keeps it.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(At(kGdm), mode));
    ASSERT_TRUE(
        admin::ApplyKioskChoice(Login(true, "kiosk"), admin::ReadKioskState(false), "/q", false)
            .isEmpty());
    QStringList expected = kGdmFile.split('\n');
    expected.insert(2, "# X-Quilvane-AutoLogin=1");
    expected.insert(3, "AutomaticLoginEnable=true");
    expected.insert(4, "AutomaticLogin=kiosk");
    EXPECT_EQ(Text(kGdm).split('\n'), expected);
    // The mask 0x7077 keeps Qt's owner, group and other flags and drops its user flags, which
    // describe the current process's own access.
    EXPECT_EQ(QFile::permissions(At(kGdm)) & 0x7077, mode & 0x7077);  // replaced, mode kept
    // Applied again: the same file, our lines once.
    ASSERT_TRUE(
        admin::ApplyKioskChoice(Login(true, "kiosk"), admin::ReadKioskState(false), "/q", false)
            .isEmpty());
    EXPECT_EQ(Text(kGdm).split('\n'), expected);
}

// EditGdmAutoLogin works on a list of lines. Without a [daemon] group, one is appended after a
// blank line, holding our marker and both keys.
TEST_F(AutoLoginTest, GdmFileWithoutDaemonGroupGetsOne) {
    const QStringList edited =
        admin::EditGdmAutoLogin({"[security]", "DisallowTCP=true"}, true, "kiosk");
    EXPECT_EQ(edited, (QStringList{"[security]", "DisallowTCP=true", "", "[daemon]",
                                   "# X-Quilvane-AutoLogin=1", "AutomaticLoginEnable=true",
                                   "AutomaticLogin=kiosk"}));
    // An administrator's active keys in the group are replaced when ours is switched on.
    const QStringList replaced =
        admin::EditGdmAutoLogin({"[daemon]", "AutomaticLoginEnable = true",
                                 "AutomaticLogin = admin", "TimedLoginEnable=false"},
                                true, "kiosk");
    // Keys written with spaces around = count as the same keys, and unrelated keys such as
    // TimedLoginEnable stay.
    EXPECT_EQ(replaced,
              (QStringList{"[daemon]", "# X-Quilvane-AutoLogin=1", "AutomaticLoginEnable=true",
                           "AutomaticLogin=kiosk", "TimedLoginEnable=false"}));
}

// The user is checked against the account table. ghost is not in the fixture's table, so nothing
// is written and one warning explains why; kiosk then succeeds.
TEST_F(AutoLoginTest, TheUserMustExist) {
    Put("/etc/X11/default-display-manager", "/usr/sbin/lightdm");
    const QList<admin::KioskWarning> warnings =
        admin::ApplyKioskChoice(Login(true, "ghost"), admin::ReadKioskState(false), "/q", false);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].title, "Unknown User");
    EXPECT_EQ(
        warnings[0].text,
        "The user \"ghost\" does not exist on this machine.\nThe automatic login is unchanged.");
    EXPECT_FALSE(Exists(kLightDm));
    EXPECT_TRUE(
        admin::ApplyKioskChoice(Login(true, "kiosk"), admin::ReadKioskState(false), "/q", false)
            .isEmpty());
    EXPECT_TRUE(Exists(kLightDm));
}

TEST_F(AutoLoginTest, WithoutASupportedDisplayManagerNothingIsWritten) {
    // An empty display manager file and an unsupported program each give one warning and create
    // none of the three managers' folders.
    for (const char* configured : {"", "/usr/bin/xdm"}) {
        Put("/etc/X11/default-display-manager", configured);
        const QList<admin::KioskWarning> warnings = admin::ApplyKioskChoice(
            Login(true, "kiosk"), admin::ReadKioskState(false), "/q", false);
        ASSERT_EQ(warnings.size(), 1) << configured;
        EXPECT_EQ(warnings[0].title, "No Display Manager");
    }
    EXPECT_FALSE(Exists("/etc/lightdm"));
    EXPECT_FALSE(Exists("/etc/gdm3"));
    EXPECT_FALSE(Exists("/etc/sddm.conf.d"));
}

// Older files of ours may carry a password line, and applying the choice drops it. For LightDM
// this happens on switching on; for GDM it happens on switching off, where the user name line
// stays.
TEST_F(AutoLoginTest, APasswordAnOlderSettingOfOursKeptIsRemoved) {
    Put("/etc/X11/default-display-manager", "/usr/sbin/lightdm");
    Put(kLightDm,
        "# X-Quilvane-AutoLogin=1\n# X-Quilvane-User=kiosk\n# X-Quilvane-Password=secret\n"
        "[Seat:*]\nautologin-user=kiosk\n");
    EXPECT_TRUE(
        admin::ApplyKioskChoice(Login(true, "kiosk"), admin::ReadKioskState(false), "/q", false)
            .isEmpty());
    EXPECT_FALSE(Text(kLightDm).contains("secret"));

    Put("/etc/X11/default-display-manager", "/usr/sbin/gdm3");
    Put(kGdm,
        "[daemon]\n# X-Quilvane-AutoLogin=1\n# X-Quilvane-Password=secret\n"
        "AutomaticLoginEnable=true\nAutomaticLogin=kiosk\n");
    // Switched off, the setting is still ours, and the password goes too.
    EXPECT_TRUE(
        admin::ApplyKioskChoice(Login(false, "kiosk"), admin::ReadKioskState(false), "/q", false)
            .isEmpty());
    EXPECT_FALSE(Text(kGdm).contains("secret"));
    EXPECT_TRUE(Text(kGdm).contains("AutomaticLogin=kiosk\n"));
}

TEST_F(AutoLoginTest, AFileThatCannotBeWrittenIsReportedAndTheAutostartStillChanges) {
    Put("/etc/X11/default-display-manager", "/usr/sbin/sddm");
    // A file where the drop-in folder should be makes the write fail.
    Put("/etc/sddm.conf.d", "not a folder");
    admin::KioskChoice choice = Login(true, "kiosk");
    choice.autorun = true;
    const QList<admin::KioskWarning> warnings =
        admin::ApplyKioskChoice(choice, admin::ReadKioskState(false), "/q", false);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].title, "File Access Denied");
    // The warning gives the message, then the full path, then the reason after a colon.
    EXPECT_TRUE(
        warnings[0].text.startsWith("Unable to update the automatic login.\n" + At(kSddm) + ": "))
        << warnings[0].text.toStdString();
    // The failed login write does not stop the autostart part of the same choice.
    EXPECT_TRUE(admin::ReadKioskState(false).autorun);
}
