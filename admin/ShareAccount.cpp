// The share account: created without a home and with a shell that refuses
// logins, no system password, a Samba password given on standard input.

#include <QRegularExpression>
#include <optional>

#include "admin/CommandRunner.h"
#include "admin/NetShares.h"
#include "app/Globals.h"
#include "platform/Log.h"

namespace {
// What useradd answers for a name in use / an invalid name; used in the log
// when we refuse before running it.
constexpr int kNameInUse = 9;
constexpr int kInvalidName = 3;
// Which parameter failed: the name, or the password.
constexpr int kNameIndex = 1;
constexpr int kPasswordIndex = 3;

QString AccountComment() {
    return QStringLiteral("Special account for network access to the %1 media shares")
        .arg(app::productName);
}

bool ValidName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

// The account's comment, or null when there is no such account.
std::optional<QString> ExistingComment(const QString& name) {
    const admin::CommandResult r = admin::Runner().Run({"getent", "passwd", name});
    if (!r.ok())
        return std::nullopt;
    return r.output.trimmed().section(QLatin1Char(':'), 4, 4);
}

bool SetSambaPassword(const QString& name, const QString& password, int* code) {
    const QByteArray twice = password.toUtf8() + '\n' + password.toUtf8() + '\n';
    const admin::CommandResult r = admin::Runner().Run({"smbpasswd", "-s", "-a", name}, twice);
    *code = r.exitCode;
    if (!r.ok())
        admin::LogCommandError({"smbpasswd", "-a"}, r);
    return r.ok();
}

void AddToUsers(const QString& name) {
    const admin::CommandResult r = admin::Runner().Run({"usermod", "-a", "-G", "users", name});
    if (!r.ok())
        SystemLog(QtWarningMsg, "Error %1 add user %2 to Users group", HexCode(r.exitCode), name);
}

void CreateFailed(int code, int index, const QString& name) {
    SystemLog(QtWarningMsg, "Error %1 at index %2 creating user %3", HexCode(code), index, name);
}
}  // namespace

namespace admin {
bool NetShares::CreateAccount() {
    const QString name = m_settings.user;
    if (!ValidName(name)) {
        CreateFailed(kInvalidName, kNameIndex, name);
        return false;
    }
    if (const std::optional<QString> comment = ExistingComment(name)) {
        if (*comment != AccountComment()) {
            CreateFailed(kNameInUse, kNameIndex, name);
            SystemLog(QtWarningMsg, "The account %1 was not made by %2: it is left as it is", name,
                      app::productName);
            return false;
        }
        return TakeOverAccount();
    }
    const QStringList add = {"useradd",        "-M", "-s", "/usr/sbin/nologin", "-c",
                             AccountComment(), name};
    const CommandResult made = Runner().Run(add);
    if (!made.ok()) {
        LogCommandError(add, made);
        CreateFailed(made.exitCode, kNameIndex, name);
        return false;
    }
    int code = 0;
    if (!SetSambaPassword(name, m_settings.password, &code)) {
        CreateFailed(code, kPasswordIndex, name);
        Runner().Run({"userdel", name});  // no half-made account stays behind
        return false;
    }
    AddToUsers(name);
    SystemLog(QtInfoMsg, "User account %1 created", name);
    m_account = true;
    m_accountUser = name;
    return true;
}

// An account of ours that an earlier run left behind: it gets the current
// password and is ours to remove at exit.
bool NetShares::TakeOverAccount() {
    const QString name = m_settings.user;
    int code = 0;
    if (!SetSambaPassword(name, m_settings.password, &code)) {
        CreateFailed(code, kPasswordIndex, name);
        return false;
    }
    AddToUsers(name);
    SystemLog(QtInfoMsg, "User account %1 left by an earlier run taken over", name);
    m_account = true;
    m_accountUser = name;
    return true;
}

void NetShares::DeleteAccount() {
    const QString name = m_accountUser.isEmpty() ? m_settings.user : m_accountUser;
    const CommandResult samba = Runner().Run({"smbpasswd", "-x", name});
    const CommandResult removed = Runner().Run({"userdel", name});
    m_account = false;
    m_accountUser.clear();
    if (!removed.ok() || !samba.ok()) {
        SystemLog(QtWarningMsg, "Error %1 removing user %2",
                  HexCode(removed.ok() ? samba.exitCode : removed.exitCode), name);
        return;
    }
    SystemLog(QtInfoMsg, "User account %1 removed", name);
}
}  // namespace admin
