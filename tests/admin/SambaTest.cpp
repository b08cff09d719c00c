// The share account and one share made with the real commands (useradd,
// smbpasswd, setfacl, net usershare) where this machine allows it: run as
// root with Samba and the ACL tools installed (scripts/setup.sh). The test
// says why when it skips, uses an account name of its own, and removes
// what it made even when it fails.

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <iostream>

#include "AdminFixture.h"
#include "admin/CommandRunner.h"
#include "admin/NetShares.h"
#include "app/Settings.h"

using admin::NetShares;

namespace {
// Runs a real command with no input and returns its result.
admin::CommandResult Exec(const QStringList& argv) {
    admin::ProcessRunner runner;
    return runner.Run(argv);
}

// Looks on PATH and then in /usr/sbin and /sbin, where these tools usually live. Returns the first
// tool found in neither, or an empty string when all are present.
QString Missing() {
    for (const char* tool :
         {"useradd", "userdel", "usermod", "smbpasswd", "net", "setfacl", "getfacl", "getent"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty() &&
            QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
            return tool;
    }
    return {};
}

class SambaTest : public TreeTest {
  protected:
    // Skips, with the reason, unless it runs as root, every tool is present, usershares are
    // allowed, and neither the share Video nor the test's account exists. Only then are settings
    // stored and `made` set, so TearDown cleans up only after all these checks passed.
    void SetUp() override {
        TreeTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "real Samba commands skipped: the test needs root";
        if (const QString tool = Missing(); !tool.isEmpty())
            GTEST_SKIP() << "real Samba commands skipped: " << tool.toStdString()
                         << " is not installed (scripts/setup.sh installs samba, "
                            "samba-common-bin and acl)";
        const admin::CommandResult list = Exec({"net", "usershare", "list"});
        if (!list.ok())
            GTEST_SKIP() << "real Samba commands skipped: usershares are not allowed here: "
                         << list.error.trimmed().toStdString();
        // An existing share's info contains a path= line; an absent one's does not.
        if (Exec({"net", "usershare", "info", "Video"}).output.contains("path="))
            GTEST_SKIP() << "real Samba commands skipped: a share \"Video\" exists already";
        if (Exec({"getent", "passwd", user}).ok())
            GTEST_SKIP() << "real Samba commands skipped: an account " << user.toStdString()
                         << " exists already";
        settings->setValue("NetShare/Username", user);
        settings->setValue("NetShare/Password", "Real-Test-4711");
        settings->setValue("NetShare/Enable", true);
        made = true;
        std::cout << "[ real Samba commands ] account " << user.toStdString() << ", share Video"
                  << std::endl;
    }
    // Runs whatever the test did or failed to do. It deletes Video only if it carries our comment,
    // and always drops the Samba entry and the account, ignoring their results, since SetUp
    // checked that the name was unused.
    void TearDown() override {
        if (made) {
            // Whatever the test left: only what carries our names.
            const admin::CommandResult info = Exec({"net", "usershare", "info", "Video"});
            if (info.ok() && info.output.contains("comment=Quilvane Video Files"))
                Exec({"net", "usershare", "delete", "Video"});
            Exec({"smbpasswd", "-x", user});
            Exec({"userdel", user});
        }
        TreeTest::TearDown();
    }
    // "qvt" plus the process id modulo 100000, for example pid 123456 gives qvt23456, at most
    // eight characters.
    const QString user = QString("qvt%1").arg(::getpid() % 100000);
    bool made = false;
};
}  // namespace

TEST_F(SambaTest, AccountAndShareWithTheRealCommands) {
    NetShares shares;
    shares.Load(true);
    ASSERT_TRUE(shares.CreateAccount());
    // No login: no home, a shell that refuses, a locked system password.
    const QStringList account = Exec({"getent", "passwd", user}).output.trimmed().split(':');
    ASSERT_EQ(account.size(), 7);
    EXPECT_EQ(account[4], "Special account for network access to the Quilvane media shares");
    EXPECT_EQ(account[6], "/usr/sbin/nologin");
    EXPECT_FALSE(QFileInfo::exists(account[5]));
    // Field 1 of the shadow line starting with '!' or being "*" means no usable system password.
    const QString shadow = Exec({"getent", "shadow", user}).output.section(':', 1, 1);
    EXPECT_TRUE(shadow.startsWith('!') || shadow == "*") << shadow.toStdString();
    EXPECT_TRUE(Exec({"getent", "group", "users"}).output.contains(user));

    const QString video = At("/media/Video");
    const bool shared = shares.CreateShare(NetShares::Video);
    log->Pump(100);
    // pidof fails when no smbd runs. The branch still checks the failed share's clean-up and the
    // account's removal, then skips.
    if (!Exec({"pidof", "smbd"}).ok()) {
        // Without a running smbd, net cannot resolve the account: the share
        // fails, and the folder's access entry is taken back.
        EXPECT_FALSE(shared);
        EXPECT_TRUE(log->WaitFor("Error 0x000000FF sharing " + video + " as Video"));
        EXPECT_FALSE(Exec({"getfacl", "-p", video}).output.contains(user));
        shares.DeleteAccount();
        EXPECT_FALSE(Exec({"getent", "passwd", user}).ok());
        GTEST_SKIP() << "real usershare skipped: smbd is not running here (the account, its "
                        "removal and the failed share's clean-up ran for real)";
    }
    ASSERT_TRUE(shared) << log->Texts().join("\n").toStdString();
    const QString info = Exec({"net", "usershare", "info", "Video"}).output;
    EXPECT_TRUE(info.contains("path=" + video)) << info.toStdString();
    EXPECT_TRUE(info.contains("guest_ok=n")) << info.toStdString();
    EXPECT_TRUE(info.contains(user + ":F")) << info.toStdString();
    EXPECT_FALSE(info.contains("Everyone")) << info.toStdString();
    // rwX gives execute on directories, so the folder shows rwx, both as an entry and as a default
    // entry.
    const QString acl = Exec({"getfacl", "-p", video}).output;
    EXPECT_TRUE(acl.contains("user:" + user + ":rwx")) << acl.toStdString();
    EXPECT_TRUE(acl.contains("default:user:" + user + ":rwx")) << acl.toStdString();

    // After removal neither the share nor any entry for the account is left on the folder.
    shares.DeleteShare(NetShares::Video);
    EXPECT_FALSE(Exec({"net", "usershare", "info", "Video"}).output.contains("path="));
    EXPECT_FALSE(Exec({"getfacl", "-p", video}).output.contains(user));
    shares.DeleteAccount();
    EXPECT_FALSE(Exec({"getent", "passwd", user}).ok());
    EXPECT_TRUE(log->WaitFor("User account " + user + " removed"));
}
