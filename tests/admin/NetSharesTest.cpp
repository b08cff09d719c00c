// Network sharing through the replaceable runner: the exact commands, every
// log line, the four flags, and the faults mended on the way (an account
// that cannot log in, no default password, shares for the share account
// only, nothing of someone else's touched, our leftovers taken over).

#include <QDir>

#include "AdminFixture.h"
#include "admin/NetShares.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "support/FakeRunner.h"

using admin::NetShares;

namespace {
// The comment NetShares writes on the accounts it makes. The useradd expectation checks it, and
// AccountExists(kComment) fakes an account of ours left from an earlier run, which is taken over.
// Any other comment marks the account as someone else's.
const QString kComment = "Special account for network access to the Quilvane media shares";

// Builds a reply with only an exit code and standard output; the error text stays empty unless the
// caller sets it.
admin::CommandResult Answer(int code, const QString& output = {}) {
    admin::CommandResult r;
    r.exitCode = code;
    r.output = output;
    return r;
}

// Every NetShares loaded in these tests reads the name, password and enable flag stored here, so a
// test that changes them must do so before calling Load.
class NetSharesTest : public TreeTest {
  protected:
    void SetUp() override {
        TreeTest::SetUp();
        settings->setValue("NetShare/Username", "Quilshare");
        settings->setValue("NetShare/Password", "tulip-77");
        settings->setValue("NetShare/Enable", true);
    }
    // Loaded as an elevated program would.
    void Load(bool allowed = true) { shares.Load(allowed); }
    // Media folders inside the test tree, for example Folder("Video") is At("/media/Video").
    QString Folder(const char* name) const { return At(QString("/media/") + name); }
    // An existing account whose comment is `comment`.
    void AccountExists(const QString& comment) {
        // Answers only the exact lookup getent passwd Quilshare, with a passwd line whose fifth
        // field is `comment`; NetShares tells its own account from another by that field.
        runner->SetRule([comment](const QStringList& argv) -> std::optional<admin::CommandResult> {
            if (argv == QStringList{"getent", "passwd", "Quilshare"})
                return Answer(
                    0, "Quilshare:x:1001:1001:" + comment + ":/nonexistent:/usr/sbin/nologin\n");
            return std::nullopt;
        });
    }
    // Two entries per folder for Script, Video and Image, six lines in all: one for the folder and
    // its contents, and one default entry (-d) for what is created in it later.
    QStringList Grants(const QString& user) const {
        QStringList lines;
        for (const char* f : {"Script", "Video", "Image"})
            lines << "setfacl | -R | -m | u:" + user + ":rwX | " + Folder(f)
                  << "setfacl | -R | -d | -m | u:" + user + ":rwX | " + Folder(f);
        return lines;
    }

    FakeRunnerScope runner;
    NetShares shares;
};

// Counts the recorded command lines that start with `prefix`; each line is an argv joined with " |
// ".
int CountPrefix(const QStringList& lines, const QString& prefix) {
    int n = 0;
    for (const QString& l : lines) n += l.startsWith(prefix) ? 1 : 0;
    return n;
}
}  // namespace

// The order is fixed: the getent check, then useradd with no home (-M) and the nologin shell, then
// smbpasswd reading from standard input (-s), then usermod adding the users group.
TEST_F(NetSharesTest, CreatesAnAccountThatCannotLogInWithTheExactCommands) {
    Load();
    ASSERT_TRUE(shares.CreateAccount());
    EXPECT_TRUE(shares.AccountCreated());
    EXPECT_EQ(
        runner->Lines(),
        (QStringList{"getent | passwd | Quilshare",
                     "useradd | -M | -s | /usr/sbin/nologin | -c | " + kComment + " | Quilshare",
                     "smbpasswd | -s | -a | Quilshare", "usermod | -a | -G | users | Quilshare"}));
    // The password reaches Samba on standard input only, and nothing sets a system password.
    EXPECT_EQ(runner->calls[2].input, "tulip-77\ntulip-77\n");
    // No argument of any call holds the password, no call uses a -p option, and neither passwd nor
    // chpasswd is ever run.
    for (const FakeRunner::Call& c : runner->calls) {
        EXPECT_FALSE(c.argv.join(' ').contains("tulip")) << c.argv.join(' ').toStdString();
        EXPECT_FALSE(c.argv.contains("-p"));
        EXPECT_NE(c.argv.first(), "passwd");
        EXPECT_NE(c.argv.first(), "chpasswd");
    }
    EXPECT_TRUE(log->WaitFor("User account Quilshare created"));

    // mid(4) skips the four creation lines; the Samba entry goes (smbpasswd -x) before the account
    // itself.
    shares.DeleteAccount();
    EXPECT_FALSE(shares.AccountCreated());
    EXPECT_EQ(runner->Lines().mid(4),
              (QStringList{"smbpasswd | -x | Quilshare", "userdel | Quilshare"}));
    EXPECT_TRUE(log->WaitFor("User account Quilshare removed"));
}

// Each case names the command to fail, its exit code, whether CreateAccount still succeeds, and
// the expected log line. The exit code shows in hex, so useradd exiting with 4 gives "Error
// 0x00000004 at index 1". A failed smbpasswd after a successful useradd undoes the account with
// userdel. A failed usermod still leaves the account counted as created.
TEST_F(NetSharesTest, AccountFailuresAreLoggedAndLeaveTheFlagClear) {
    struct Case {
        QStringList failing;
        int code;
        bool created;
        const char* line;
        bool undone;  // the half-made account is deleted again
    };
    const Case cases[] = {
        {{"useradd"}, 4, false, "WARN|Error 0x00000004 at index 1 creating user Quilshare", false},
        {{"smbpasswd", "-s"},
         1,
         false,
         "WARN|Error 0x00000001 at index 3 creating user Quilshare",
         true},
        {{"usermod"}, 6, true, "WARN|Error 0x00000006 add user Quilshare to Users group", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts from empty call and log records and a fresh NetShares, so no flag or
        // log line from an earlier case can satisfy its checks.
        runner->calls.clear();
        runner->SetRule(nullptr);
        runner->FailWith(c.failing, c.code);
        log->Clear();
        NetShares fresh;
        fresh.Load(true);
        EXPECT_EQ(fresh.CreateAccount(), c.created);
        EXPECT_EQ(fresh.AccountCreated(), c.created);
        // mid(5) strips the five characters "WARN|" because WaitFor matches the message text; the
        // next line checks that the level was a warning.
        EXPECT_TRUE(log->WaitFor(QString(c.line).mid(5)));
        EXPECT_TRUE(log->Lines().contains(QString(c.line)));
        EXPECT_EQ(runner->Lines().contains("userdel | Quilshare"), c.undone);
        EXPECT_EQ(log->Count("User account Quilshare created"), c.created ? 1 : 0);
    }
    // A failed userdel (exit 8) is logged, yet the created flag is cleared all the same.
    runner->calls.clear();
    runner->SetRule(nullptr);
    runner->FailWith({"userdel"}, 8);
    NetShares made;
    made.Load(true);
    ASSERT_TRUE(made.CreateAccount());
    made.DeleteAccount();
    EXPECT_TRUE(log->WaitFor("Error 0x00000008 removing user Quilshare"));
    EXPECT_FALSE(made.AccountCreated());
}

TEST_F(NetSharesTest, AnInvalidNameRunsNothing) {
    // A leading dash, a space, a semicolon, an empty name and a path are each rejected before any
    // command runs, with error code 3 at index 1.
    for (const char* name : {"-rf", "a b", "x;reboot", "", "../etc"}) {
        runner->calls.clear();
        settings->setValue("NetShare/Username", name);
        NetShares s;
        s.Load(true);
        EXPECT_FALSE(s.CreateAccount()) << name;
        EXPECT_TRUE(runner->calls.isEmpty()) << name;
        EXPECT_TRUE(
            log->WaitFor(QString("Error 0x00000003 at index 1 creating user %1").arg(name)));
    }
}

// getent reports an account with another comment, so Start neither changes it nor creates it. Each
// of the three shares then fails for want of an account of ours, hence three "Failed to initialize
// SID" lines. RemoveAll must not touch the account or any folder.
TEST_F(NetSharesTest, SomeoneElsesAccountIsNeverChangedOrDeleted) {
    AccountExists("Jo Bloggs,,,");
    Load();
    shares.Start();
    EXPECT_FALSE(shares.AccountCreated());
    EXPECT_TRUE(log->WaitFor("Error 0x00000009 at index 1 creating user Quilshare"));
    // Shares need an account of ours to grant the folders to.
    EXPECT_EQ(log->Count("Failed to initialize SID"), 3);
    shares.RemoveAll();
    for (const QString& line : runner->Lines()) {
        EXPECT_FALSE(line.startsWith("smbpasswd")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("userdel")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("useradd")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("setfacl")) << line.toStdString();
    }
}

// Our own leftover account is not created again (no useradd). It gets a new Samba password, and
// RemoveAll deletes it because it is ours.
TEST_F(NetSharesTest, OurAccountLeftByAnEarlierRunIsTakenOver) {
    AccountExists(kComment);
    Load();
    ASSERT_TRUE(shares.CreateAccount());
    EXPECT_EQ(runner->Lines(),
              (QStringList{"getent | passwd | Quilshare", "smbpasswd | -s | -a | Quilshare",
                           "usermod | -a | -G | users | Quilshare"}));
    EXPECT_EQ(runner->calls[1].input, "tulip-77\ntulip-77\n");
    EXPECT_TRUE(log->WaitFor("User account Quilshare left by an earlier run taken over"));
    shares.RemoveAll();
    EXPECT_TRUE(runner->Lines().contains("userdel | Quilshare"));
}

// CreateShare first checks for an existing share named Video. It then grants both entries to the
// share account and adds the share with the comment, Quilshare:F as its only access entry, and
// guests refused. Because "Everyone" appears nowhere, only the share account can reach the folder.
TEST_F(NetSharesTest, ASharePublishesTheFolderToTheShareAccountOnly) {
    Load();
    ASSERT_TRUE(shares.CreateAccount());
    runner->calls.clear();
    ASSERT_TRUE(shares.CreateShare(NetShares::Video));
    const QString video = Folder("Video");
    EXPECT_EQ(runner->Lines(),
              (QStringList{"net | usershare | info | Video",
                           "setfacl | -R | -m | u:Quilshare:rwX | " + video,
                           "setfacl | -R | -d | -m | u:Quilshare:rwX | " + video,
                           "net | usershare | add | Video | " + video +
                               " | Quilvane Video Files | Quilshare:F | guest_ok=n"}));
    EXPECT_TRUE(shares.Shared(NetShares::Video));
    EXPECT_EQ(shares.SharedFolder(NetShares::Video), video);
    EXPECT_TRUE(log->WaitFor("Directory " + video + " shared as Video"));
    for (const QString& line : runner->Lines()) EXPECT_FALSE(line.contains("Everyone"));

    runner->calls.clear();
    shares.DeleteShare(NetShares::Video);
    EXPECT_FALSE(shares.Shared(NetShares::Video));
    // Removal runs in reverse: the share goes first, then both folder entries are taken back with
    // -x.
    EXPECT_EQ(runner->Lines(), (QStringList{"net | usershare | delete | Video",
                                            "setfacl | -R | -x | u:Quilshare | " + video,
                                            "setfacl | -R | -d | -x | u:Quilshare | " + video}));
    EXPECT_TRUE(log->WaitFor("Directory share Video removed"));
}

TEST_F(NetSharesTest, ShareFailuresAreLoggedAndLeaveTheFlagClear) {
    const QString video = Folder("Video");
    struct Case {
        QStringList failing;
        int code;
        QString line;
        bool revoked;  // the folder's entry is taken back
    };
    // A failed usershare add (255, shown as 0x000000FF) takes back the entry already granted. If
    // the first setfacl fails, nothing was granted, so nothing is revoked. If the default-entry
    // setfacl fails, the entry already made is revoked.
    const Case cases[] = {
        {{"net", "usershare", "add"}, 255, "Error 0x000000FF sharing " + video + " as Video", true},
        {{"setfacl", "-R", "-m"}, 1, "Error calling SetEntriesInAcl", false},
        {{"setfacl", "-R", "-d", "-m"}, 1, "Error calling SetSecurityDescriptorDacl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        runner->SetRule(nullptr);
        NetShares s;
        s.Load(true);
        // The account is made before the failure is set, so only the share commands fail.
        ASSERT_TRUE(s.CreateAccount());
        runner->FailWith(c.failing, c.code);
        runner->calls.clear();
        log->Clear();
        EXPECT_FALSE(s.CreateShare(NetShares::Video));
        EXPECT_FALSE(s.Shared(NetShares::Video));
        EXPECT_TRUE(log->WaitFor(c.line));
        EXPECT_TRUE(log->Lines().contains("WARN|" + c.line));
        EXPECT_EQ(runner->Lines().contains("setfacl | -R | -x | u:Quilshare | " + video),
                  c.revoked);
    }
    // A missing folder: nothing runs.
    runner->SetRule(nullptr);
    NetShares s;
    s.Load(true);
    ASSERT_TRUE(s.CreateAccount());
    // The video path now names a folder that does not exist; CreateShare stops before running any
    // command.
    app::EditConfig([&](AppSettings& c) { c.videoPath = At("/media/Gone"); });
    runner->calls.clear();
    EXPECT_FALSE(s.CreateShare(NetShares::Video));
    EXPECT_TRUE(log->WaitFor("Failed to initialize PSD"));
    EXPECT_TRUE(runner->calls.isEmpty());
    // A failed removal is logged; the flag is clear all the same.
    app::EditConfig([&](AppSettings& c) { c.videoPath = video; });
    ASSERT_TRUE(s.CreateShare(NetShares::Video));
    runner->FailWith({"net", "usershare", "delete"}, 2);
    s.DeleteShare(NetShares::Video);
    EXPECT_TRUE(log->WaitFor("Error 0x00000002 removing directory share Video"));
    EXPECT_FALSE(s.Shared(NetShares::Video));
}

// A Video share whose comment is not ours is refused with error code 0x00000011, and no ACL or
// share command runs. A share carrying our comment is deleted and added again exactly once.
TEST_F(NetSharesTest, SomeoneElsesShareIsLeftAloneAndOursFromAnEarlierRunTakenOver) {
    Load();
    ASSERT_TRUE(shares.CreateAccount());
    for (const char* comment : {"Holiday pictures", "Quilvane Video Files"}) {
        const bool ours = QString(comment) == "Quilvane Video Files";
        runner->SetRule([comment](const QStringList& argv) -> std::optional<admin::CommandResult> {
            if (argv == QStringList{"net", "usershare", "info", "Video"})
                return Answer(
                    0, QString("[Video]\npath=/srv/x\ncomment=%1\nusershare_acl=Everyone:R,\n"
                               "guest_ok=n\n")
                           .arg(comment));
            return std::nullopt;
        });
        runner->calls.clear();
        EXPECT_EQ(shares.CreateShare(NetShares::Video), ours) << comment;
        EXPECT_EQ(runner->Lines().contains("net | usershare | delete | Video"), ours) << comment;
        EXPECT_EQ(CountPrefix(runner->Lines(), "net | usershare | add"), ours ? 1 : 0) << comment;
        if (!ours) {
            EXPECT_TRUE(log->WaitFor("Error 0x00000011 sharing " + Folder("Video") + " as Video"));
            EXPECT_EQ(CountPrefix(runner->Lines(), "setfacl"), 0);
        }
    }
}

// RemoveAll deletes all three shares before the Samba entry and ends with userdel. A second call
// finds nothing of ours and runs nothing.
TEST_F(NetSharesTest, StartsWithAccountAndThreeSharesAndRemovesThemAtExit) {
    Load();
    shares.Start();
    EXPECT_TRUE(shares.AccountCreated());
    for (auto s : {NetShares::Script, NetShares::Video, NetShares::Image})
        EXPECT_TRUE(shares.Shared(s));
    EXPECT_EQ(CountPrefix(runner->Lines(), "net | usershare | add"), 3);
    runner->calls.clear();
    shares.RemoveAll();
    const QStringList lines = runner->Lines();
    EXPECT_EQ(CountPrefix(lines, "net | usershare | delete"), 3);
    // The shares go first, then the account.
    EXPECT_EQ(lines.last(), "userdel | Quilshare");
    EXPECT_LT(lines.indexOf("net | usershare | delete | Image"),
              lines.indexOf("smbpasswd | -x | Quilshare"));
    EXPECT_FALSE(shares.AccountCreated());
    runner->calls.clear();
    shares.RemoveAll();  // nothing of ours is left
    EXPECT_TRUE(runner->calls.isEmpty());
}

TEST_F(NetSharesTest, RefusesToStartWithTheDefaultOrAnEmptyPassword) {
    // Passwords refused: the default, the empty one, and one holding a newline. The password
    // reaches smbpasswd as two newline-ended lines, so "two\nlines" would feed "two", "lines",
    // "two", "lines" and break the pairing.
    for (const char* password : {"marigold", "", "two\nlines"}) {
        settings->setValue("NetShare/Password", password);
        NetShares s;
        s.Load(true);
        log->Clear();
        s.Start();
        EXPECT_TRUE(runner->calls.isEmpty()) << password;
        EXPECT_TRUE(log->WaitFor("Network sharing stays off: ")) << password;
        EXPECT_FALSE(NetShares::PasswordProblem(password).isEmpty());
    }
    EXPECT_EQ(NetShares::PasswordProblem("marigold"),
              "The password is the published default \"marigold\": anyone could use it.");
    EXPECT_EQ(NetShares::PasswordProblem(""), "The password is empty.");
    // A dash or semicolon is accepted, since the password travels only on standard input.
    EXPECT_TRUE(NetShares::PasswordProblem("-marigold; rm -rf /").isEmpty());
}

TEST_F(NetSharesTest, WithoutElevatedRightsNothingIsCreated) {
    // Loaded without elevated rights, Start, Refresh and Accept run no command at all.
    Load(false);
    shares.Start();
    shares.Refresh();
    shares.Accept({"Quilshare", "tulip-77", true}, 2);
    EXPECT_TRUE(runner->calls.isEmpty());
    EXPECT_FALSE(shares.AccountCreated());
}

TEST_F(NetSharesTest, AcceptingUneditedChangesNothing) {
    Load();
    shares.Start();
    runner->calls.clear();
    // Accepting the current settings unchanged runs nothing.
    shares.Accept(shares.Settings(), 0);
    EXPECT_TRUE(runner->calls.isEmpty());
}

// A new password alone leaves the shares untouched. The account is deleted before it is made
// again, which takes back the three folder entries and grants all six anew. The new password is
// saved to the settings.
TEST_F(NetSharesTest, ChangingOnlyThePasswordRecreatesTheAccountAndKeepsTheShares) {
    Load();
    shares.Start();
    runner->calls.clear();
    shares.Accept({"Quilshare", "new-pass-9", true}, 1);
    const QStringList lines = runner->Lines();
    EXPECT_EQ(CountPrefix(lines, "net | usershare"), 0);
    // filter("useradd").value(0) yields the full useradd line, so its position can be compared
    // with userdel's.
    EXPECT_EQ(
        lines.indexOf("userdel | Quilshare") < lines.indexOf(lines.filter("useradd").value(0)),
        true);
    EXPECT_EQ(runner->calls[lines.indexOf("smbpasswd | -s | -a | Quilshare")].input,
              "new-pass-9\nnew-pass-9\n");
    // The folders' entries go with the old account and come back for the new one.
    EXPECT_EQ(CountPrefix(lines, "setfacl | -R | -x | u:Quilshare"), 3);
    for (const QString& grant : Grants("Quilshare"))
        EXPECT_TRUE(lines.contains(grant)) << grant.toStdString();
    EXPECT_TRUE(shares.AccountCreated());
    for (auto s : {NetShares::Script, NetShares::Video, NetShares::Image})
        EXPECT_TRUE(shares.Shared(s));
    settings->sync();
    EXPECT_EQ(settings->value("NetShare/Password").toString(), "new-pass-9");
}

// A new name removes the three shares and the old account, then adds the shares with the new
// account's access entry and its six grants.
TEST_F(NetSharesTest, ANewNameMakesTheSharesAnewForIt) {
    Load();
    shares.Start();
    runner->calls.clear();
    shares.Accept({"mediashare", "tulip-77", true}, 1);
    const QStringList lines = runner->Lines();
    EXPECT_EQ(CountPrefix(lines, "net | usershare | delete"), 3);
    EXPECT_TRUE(lines.contains("userdel | Quilshare"));
    EXPECT_TRUE(lines.contains("net | usershare | add | Video | " + Folder("Video") +
                               " | Quilvane Video Files | mediashare:F | guest_ok=n"));
    for (const QString& grant : Grants("mediashare")) EXPECT_TRUE(lines.contains(grant));
    EXPECT_EQ(settings->value("NetShare/Username").toString(), "mediashare");
}

// Turning sharing off removes everything at once, with userdel last and no new account, and stores
// Enable as false, so a later Refresh runs nothing.
TEST_F(NetSharesTest, ClearingTheBoxRemovesSharesAndAccountAtOnce) {
    Load();
    shares.Start();
    runner->calls.clear();
    shares.Accept({"Quilshare", "tulip-77", false}, 0);
    const QStringList lines = runner->Lines();
    EXPECT_EQ(CountPrefix(lines, "net | usershare | delete"), 3);
    EXPECT_EQ(lines.last(), "userdel | Quilshare");
    EXPECT_EQ(CountPrefix(lines, "useradd"), 0);
    EXPECT_FALSE(shares.AccountCreated());
    for (auto s : {NetShares::Script, NetShares::Video, NetShares::Image})
        EXPECT_FALSE(shares.Shared(s));
    EXPECT_FALSE(settings->value("NetShare/Enable").toBool());
    runner->calls.clear();
    shares.Refresh();  // sharing is off
    EXPECT_TRUE(runner->calls.isEmpty());
}

// Refresh notices the moved video path, takes the old folder's entry back and shares the new
// place.
TEST_F(NetSharesTest, AMovedFolderIsSharedFromItsNewPlace) {
    Load();
    shares.Start();
    QDir().mkpath(At("/media/Video2"));
    app::EditConfig([&](AppSettings& c) { c.videoPath = At("/media/Video2"); });
    runner->calls.clear();
    shares.Refresh();
    EXPECT_EQ(shares.SharedFolder(NetShares::Video), At("/media/Video2"));
    const QStringList lines = runner->Lines();
    EXPECT_TRUE(lines.contains("setfacl | -R | -x | u:Quilshare | " + Folder("Video")));
    EXPECT_TRUE(lines.contains("net | usershare | add | Video | " + At("/media/Video2") +
                               " | Quilvane Video Files | Quilshare:F | guest_ok=n"));
}

// The fake answers net usershare add with an exit code of 255 and two output lines, and useradd
// with an exit code of 1 and an error text. Only the first line is logged, prefixed with the
// command name: net's standard output, useradd's standard error.
TEST_F(NetSharesTest, WhatAFailedCommandSaidIsLogged) {
    Load();
    ASSERT_TRUE(shares.CreateAccount());
    runner->SetRule([](const QStringList& argv) -> std::optional<admin::CommandResult> {
        if (argv.mid(0, 3) == QStringList{"net", "usershare", "add"}) {
            admin::CommandResult r = Answer(255, "net usershare add: cannot convert name\nmore\n");
            return r;
        }
        if (argv.first() == "useradd") {
            admin::CommandResult r = Answer(1);
            r.error = "useradd: cannot lock /etc/passwd; try again later.\n";
            return r;
        }
        return std::nullopt;
    });
    EXPECT_FALSE(shares.CreateShare(NetShares::Image));
    EXPECT_TRUE(log->WaitFor("net usershare: net usershare add: cannot convert name"));
    EXPECT_EQ(log->Count("more"), 0);  // the first line only
    NetShares other;
    other.Load(true);
    EXPECT_FALSE(other.CreateAccount());
    EXPECT_TRUE(log->WaitFor("useradd: useradd: cannot lock /etc/passwd; try again later."));
}
