// The AutoRun and Network Sharing dialogs in the console: what they show,
// what they refuse, what the console does with them at start-up and exit,
// and pictures of both (artifacts/) in which no text is cut off.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

#include "ConsoleStyle.h"
#include "UiFixture.h"
#include "admin/NetShares.h"
#include "admin/SystemTree.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/MessageBox.h"
#include "support/FakeRunner.h"
#include "ui/LaunchDialog.h"
#include "ui/ShareDialog.h"

namespace {
// Types `text` into `edit` as an operator would (key events), so that the
// field counts as edited.
void Type(QLineEdit* edit, const QString& text) {
    // Selecting all first makes the typed text replace what was there, so "other-pass" replaces
    // the dialog's password rather than adding to it.
    edit->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
    // A missing child records a failure that names it, without ending the case, and comes back
    // null.
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class AdminDialogs : public UiTest {
  protected:
    // Windows are not made for every case; only the cases about the console's sharing call
    // MakeWindows and Complete.
    AdminDialogs() { deferWindows = true; }
    void SetUp() override {
        UiTest::SetUp();
        // Everything the dialogs read or write under / goes to the case's own root folder. There
        // passwd knows one user, kiosk, at /home/kiosk, and XDG_CONFIG_HOME lies under that home,
        // so a per-user autostart entry lands in root/home/kiosk/.config/autostart.
        admin::SetRoot(Dir("root"));
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/home/kiosk/.config");
        QDir().mkpath(Dir("root/etc"));
        QFile passwd(Dir("root/etc/passwd"));
        ASSERT_TRUE(passwd.open(QIODevice::WriteOnly));
        passwd.write("kiosk:x:1000:1000::/home/kiosk:/bin/bash\n");
        // With TXT as the only script extension, the first case expects Opening.TXT and Lobby.txt
        // to be offered and notes.doc to be left out.
        app::scriptExtensions = {"TXT"};
    }
    // Undoes the global state that SetUp and the cases change. A null saved value means
    // XDG_CONFIG_HOME was unset, so it is unset again rather than set empty.
    void TearDown() override {
        UiTest::TearDown();
        admin::SetRoot("/");
        app::elevated = false;
        if (savedConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }
    void Touch(const QString& name) { QFile(Dir(name)).open(QIODevice::WriteOnly); }
    // Takes an absolute path of the target system, such as /etc/lightdm/lightdm.conf, and writes
    // it under the fake root, making its folders first.
    void PutRoot(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(Dir("root" + path)).path());
        QFile f(Dir("root" + path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList Items(QComboBox* box) const {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // Writes sharing straight into the settings store, as a saved configuration would hold it,
    // before the case makes the console.
    void EnableSharingInFile(const char* password) {
        settings->setValue("NetShare/Username", "Quilshare");
        settings->setValue("NetShare/Password", password);
        settings->setValue("NetShare/Enable", true);
    }
    QByteArray savedConfigHome;
};
}  // namespace

TEST_F(AdminDialogs, LaunchDialogOffersTheScriptsAndSpeaksOfLinux) {
    for (const char* name : {"Script/Opening.TXT", "Script/Lobby.txt", "Script/notes.doc"})
        Touch(name);
    // Scripts are listed sorted and without their extension, after the entry that disables
    // AutoRun, and the saved script is selected.
    app::EditConfig([](AppSettings& c) { c.startScript = "Opening"; });
    LaunchDialog dialog(false);
    EXPECT_EQ(dialog.windowTitle(), "Quilvane AutoRun Configuration");
    auto* pick = Child<QComboBox>(&dialog, "ScriptPick");
    EXPECT_EQ(Items(pick), (QStringList{"( Script AutoRun Disabled )", "Lobby", "Opening"}));
    EXPECT_EQ(pick->currentText(), "Opening");
    QStringList texts;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) texts << g->title();
    for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
    for (const QString& t : texts) EXPECT_FALSE(t.contains("Windows")) << t.toStdString();
    EXPECT_TRUE(texts.contains("Launch Kiosk Mode automatically at Linux login"));
    EXPECT_TRUE(texts.contains("Enable automatic Linux login"));
    EXPECT_TRUE(texts.contains("Linux Automatic Login"));
    // No password is asked for: the display manager needs none.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Password"), nullptr);
    // The username field is the dialog's only line edit.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 1);
}

TEST_F(AdminDialogs, LaunchDialogWithoutScriptsOffersOnlyTheFirstEntry) {
    // A saved script that is no longer on disk is not offered, and the choice falls back to no
    // script.
    app::EditConfig([](AppSettings& c) { c.startScript = "Gone"; });
    LaunchDialog dialog(false);
    EXPECT_EQ(Items(Child<QComboBox>(&dialog, "ScriptPick")),
              QStringList{"( Script AutoRun Disabled )"});
    EXPECT_TRUE(dialog.Choice().startScript.isEmpty());
}

TEST_F(AdminDialogs, LaunchDialogShowsOnlyOurLogin) {
    // An autologin in the display manager's own file, without the program's marker lines, is not
    // read as the program's login: the box stays clear and the name empty.
    PutRoot("/etc/X11/default-display-manager", "/usr/sbin/lightdm\n");
    PutRoot("/etc/lightdm/lightdm.conf", "[Seat:*]\nautologin-user=admin\n");
    {
        LaunchDialog dialog(true);
        auto* user = Child<QLineEdit>(&dialog, "Username");
        auto* login = Child<QCheckBox>(&dialog, "cb_AutoLogon");
        EXPECT_FALSE(login->isChecked());
        EXPECT_TRUE(user->text().isEmpty());
        EXPECT_FALSE(user->isEnabled());
        dialog.show();
        // The dialog must be the active window for the username field to take focus when the box
        // is checked.
        QApplication::setActiveWindow(&dialog);
        login->setChecked(true);
        EXPECT_TRUE(user->isEnabled());
        EXPECT_TRUE(WaitUntil([&] { return user->hasFocus(); }, 1000));
        login->setChecked(false);
        EXPECT_FALSE(user->isEnabled());
        EXPECT_EQ(Child<QLabel>(&dialog, "l_LoginNote")->text(),
                  "LightDM logs this user in without a password.");
    }
    // A drop-in carrying the X-Quilvane marker lines is read as the program's login, so the box is
    // checked and its user shown.
    PutRoot("/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf",
            "# X-Quilvane-AutoLogin=1\n# X-Quilvane-User=kiosk\n[Seat:*]\nautologin-user=kiosk\n");
    LaunchDialog dialog(true);
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "cb_AutoLogon")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&dialog, "Username")->text(), "kiosk");
    EXPECT_TRUE(Child<QLineEdit>(&dialog, "Username")->isEnabled());
}

TEST_F(AdminDialogs, LaunchDialogAppliesAndWarnsWithTheFile) {
    Touch("Script/Opening.TXT");
    // An elevated dialog with SDDM writes AutoRun to the system-wide autostart folder. It writes
    // no login for a user that passwd does not know and names that user in a message box.
    PutRoot("/etc/X11/default-display-manager", "/usr/sbin/sddm\n");
    LaunchDialog dialog(true);
    Child<QComboBox>(&dialog, "ScriptPick")->setCurrentIndex(1);
    Child<QCheckBox>(&dialog, "cb_AutoRun")->setChecked(true);
    Child<QCheckBox>(&dialog, "cb_AutoLogon")->setChecked(true);
    Child<QLineEdit>(&dialog, "Username")->setText("ghost");
    dialog.Apply();
    EXPECT_EQ(app::Config()->startScript, "Opening");
    EXPECT_TRUE(QFile::exists(Dir("root/etc/xdg/autostart/quilvane-kiosk.desktop")));
    EXPECT_FALSE(QFile::exists(Dir("root/etc/sddm.conf.d/90-quilvane-autologin.conf")));
    EXPECT_EQ(LastMessageBoxTitle(), "Unknown User");
    EXPECT_TRUE(LastMessageBoxText().contains("\"ghost\""));
}

TEST_F(AdminDialogs, ShareDialogShowsTheSettingsAndTheComputersShares) {
    ShareDialog dialog({"Quilshare", "tulip-77", true});
    EXPECT_EQ(dialog.windowTitle(), "Quilvane Network Sharing");
    // At least its initial size; larger where its texts need more room.
    EXPECT_GE(dialog.width(), ShareDialog::kWidth);
    EXPECT_GE(dialog.height(), ShareDialog::kHeight);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "Password")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Child<QCheckBox>(&dialog, "cb_EnableSharing")->text(),
              "&Enable user account creation and network media shares");
    // For computer name KIOSK1, the comment ends with one UNC path per shared folder, each
    // followed by a tab and what the folder holds.
    EXPECT_EQ(ShareDialog::CommentText("KIOSK1"),
              "When enabled, network users can connect to the media\n"
              "shares on this device with the username and password\n"
              "configured above to upload and download content.\n"
              "\n\\\\KIOSK1\\Video\t(video files)"
              "\n\\\\KIOSK1\\Image\t(overlay images)"
              "\n\\\\KIOSK1\\Script\t(script files)");
    EXPECT_EQ(Child<QLabel>(&dialog, "Comment")->text(),
              ShareDialog::CommentText(ShareDialog::ComputerName()));
    EXPECT_LE(ShareDialog::ComputerName().size(), 15);
    // Values the dialog starts with do not count as edited; each field typed into adds one, and
    // Settings returns the typed password.
    EXPECT_EQ(dialog.EditedFields(), 0);
    Type(Child<QLineEdit>(&dialog, "Password"), "other-pass");
    EXPECT_EQ(dialog.EditedFields(), 1);
    EXPECT_EQ(dialog.Settings().password, "other-pass");
    Type(Child<QLineEdit>(&dialog, "Username"), "media");
    EXPECT_EQ(dialog.EditedFields(), 2);
}

TEST_F(AdminDialogs, ShareDialogRefusesTheDefaultOrAnEmptyPasswordAndSaysWhy) {
    // While sharing is on, the published default and an empty password are both refused. accept()
    // leaves the dialog open with no Accepted result and shows a box whose text starts with the
    // reason NetShares gives.
    for (const char* password : {"marigold", ""}) {
        ShareDialog dialog({"Quilshare", password, true});
        dialog.show();
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << password;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(LastMessageBoxTitle(), "Network Sharing Password");
        EXPECT_TRUE(LastMessageBoxText().startsWith(admin::NetShares::PasswordProblem(password)));
    }
    // Switched off, the password does not matter; a good one is taken.
    ShareDialog off({"Quilshare", "marigold", false});
    off.accept();
    EXPECT_EQ(off.result(), QDialog::Accepted);
    ShareDialog good({"Quilshare", "tulip-77", true});
    good.accept();
    EXPECT_EQ(good.result(), QDialog::Accepted);
}

TEST_F(AdminDialogs, ElevatedConsoleSharesAtStartAndRemovesAtExit) {
    // The fake runner records each command the console would run instead of running it.
    FakeRunnerScope runner;
    EnableSharingInFile("tulip-77");
    app::elevated = true;
    MakeWindows();
    Complete();
    EXPECT_TRUE(window->findChild<QAction*>("actionShare")->isEnabled());
    EXPECT_TRUE(window->Shares().AccountCreated());
    EXPECT_TRUE(window->Shares().Shared(admin::NetShares::Image));
    // There is one usershare add per shared folder: Video, Image and Script, the three that the
    // share comment lists.
    EXPECT_EQ(runner->Lines().filter("net | usershare | add").size(), 3);
    // The configuration dialog moved the video folder.
    QDir().mkpath(Dir("Video2"));
    app::EditConfig([&](AppSettings& c) { c.videoPath = Dir("Video2"); });
    // Re-arming the watchers makes the Video share follow the folder that the configuration now
    // names.
    window->ArmFolderWatchers();
    EXPECT_EQ(window->Shares().SharedFolder(admin::NetShares::Video), Dir("Video2"));
    // Clearing the record first makes the counts below cover only what exit runs: three shares
    // removed and the account deleted last.
    runner->calls.clear();
    window->on_actionExit_triggered();
    EXPECT_EQ(runner->Lines().filter("net | usershare | delete").size(), 3);
    EXPECT_EQ(runner->Lines().last(), "userdel | Quilshare");
    EXPECT_FALSE(window->Shares().AccountCreated());
}

TEST_F(AdminDialogs, LaunchDialogForAUserSetsTheirOwnEntryAndLeavesTheLogin) {
    PutRoot("/etc/X11/default-display-manager", "/usr/sbin/lightdm\n");
    const QByteArray ours =
        "# X-Quilvane-AutoLogin=1\n# X-Quilvane-User=kiosk\n[Seat:*]\nautologin-user=kiosk\n";
    PutRoot("/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf", ours);
    // Without elevated rights, the login box is disabled and its note says why. AutoRun goes to
    // the user's own autostart folder, not the system-wide one, and the program's login file stays
    // byte for byte as it was.
    LaunchDialog dialog(false);
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "cb_AutoLogon")->isEnabled());
    EXPECT_EQ(Child<QLabel>(&dialog, "l_LoginNote")->text(),
              "Automatic login needs elevated rights.");
    Child<QCheckBox>(&dialog, "cb_AutoRun")->setChecked(true);
    Child<QCheckBox>(&dialog, "cb_AutoLogon")->setChecked(false);
    dialog.Apply();
    EXPECT_TRUE(QFile::exists(Dir("root/home/kiosk/.config/autostart/quilvane-kiosk.desktop")));
    EXPECT_FALSE(QFile::exists(Dir("root/etc/xdg/autostart/quilvane-kiosk.desktop")));
    QFile login(Dir("root/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf"));
    ASSERT_TRUE(login.open(QIODevice::ReadOnly));
    EXPECT_EQ(login.readAll(), ours);
}

// Sharing is set in the file, but without elevated rights its action is disabled and no command
// runs, not even at exit; AutoRun stays available.
TEST_F(AdminDialogs, ConsoleWithoutElevatedRightsSharesNothing) {
    FakeRunnerScope runner;
    EnableSharingInFile("tulip-77");
    MakeWindows();
    Complete();
    EXPECT_FALSE(window->findChild<QAction*>("actionShare")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("actionLaunch")->isEnabled());
    window->on_actionExit_triggered();
    EXPECT_TRUE(runner->calls.isEmpty());
}

TEST_F(AdminDialogs, ConsoleWithTheDefaultPasswordSharesNothingAndSaysWhy) {
    // The default password is refused at start-up too: the log gives the reason and no command
    // runs.
    FakeRunnerScope runner;
    EnableSharingInFile("marigold");
    app::elevated = true;
    MakeWindows();
    Complete();
    EXPECT_TRUE(log->WaitFor("Network sharing stays off: The password is the published default"));
    EXPECT_TRUE(runner->calls.isEmpty());
}

// Both dialogs styled as the program styles them, as pictures under the
// build tree; every text is whole and nothing sticks out of its parent.
TEST_F(AdminDialogs, PicturesShowEveryTextWhole) {
    const ConsoleStyle style;
    // The measurements below are of widgets styled as the program styles them, so the case stops
    // when the style cannot be loaded.
    ASSERT_TRUE(style.Loaded());
    Touch("Script/Opening.TXT");
    PutRoot("/etc/X11/default-display-manager", "/usr/sbin/gdm3\n");
    const QString folder = QStringLiteral(QUILVANE_BUILD_DIR "/artifacts");
    QDir().mkpath(folder);
    // Shows the widget and runs one round of events so its layout has settled before it is saved
    // as a picture and measured.
    auto check = [&](QWidget* w, const QString& file) {
        SCOPED_TRACE(file.toStdString());
        w->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->grab().save(folder + "/" + file));
        for (QWidget* c : w->findChildren<QWidget*>()) {
            // Hidden widgets have no geometry worth checking, and the top-level widget has no
            // parent to fit in.
            if (!c->isVisible() || !c->parentWidget())
                continue;
            if (auto* l = qobject_cast<QLabel*>(c)) {
                // A wrapping label needs the height of its text at its width.
                const bool wraps = l->wordWrap();
                // Only a label that does not wrap must be as wide as its text; a wrapping one may
                // be narrower as long as it is tall enough.
                if (!wraps) {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
                }
                EXPECT_GE(l->height(),
                          wraps ? l->heightForWidth(l->width()) : l->sizeHint().height())
                    << l->text().toStdString();
            }
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
            // Geometry is in the parent's coordinates, so this holds only when the child lies
            // wholly inside its parent's rectangle.
            EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
                << c->objectName().toStdString();
        }
    };
    {
        LaunchDialog launch(true);
        // The login box is checked and a user filled in so the picture shows the username field
        // enabled.
        Child<QCheckBox>(&launch, "cb_AutoLogon")->setChecked(true);
        Child<QLineEdit>(&launch, "Username")->setText("kiosk");
        check(&launch, "launch-dialog.png");
    }
    {
        ShareDialog share({"Quilshare", "tulip-77", true});
        check(&share, "share-dialog.png");
    }
}
