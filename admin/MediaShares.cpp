// The three media shares: a Samba usershare that only the share account
// may use (read and write), and an access entry for that account on the
// folder and everything in it, inherited by new files.

#include <QFileInfo>

#include "admin/CommandRunner.h"
#include "admin/NetShares.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"

namespace {
constexpr int kShareInUse = 17;  // EEXIST: a share of that name that is not ours

QString Description(const QString& share) {
    return QStringLiteral("%1 %2 Files").arg(app::productName, share);
}

// The comment of the usershare, or null when there is none of that name
// ("net usershare info" succeeds with no output for an unknown name).
std::optional<QString> ExistingShare(const QString& share) {
    const admin::CommandResult r = admin::Runner().Run({"net", "usershare", "info", share});
    if (!r.ok() || !r.output.contains(QStringLiteral("path=")))
        return std::nullopt;
    for (const QString& line : r.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("comment=")))
            return line.mid(8).trimmed();
    }
    return QString();
}

QString Entry(const QString& user) {
    return QStringLiteral("u:%1:rwX").arg(user);
}
}  // namespace

namespace admin {
QString NetShares::ShareName(Share share) {
    static const char* const names[kShares] = {"Script", "Video", "Image"};
    return QString::fromLatin1(names[share]);
}

QString NetShares::FolderOf(Share share) const {
    const std::shared_ptr<const AppSettings> c = app::Config();
    const QString& path = share == Script  ? c->scriptPath
                          : share == Video ? c->videoPath
                                           : c->imagePath;
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

bool NetShares::GrantFolder(const QString& folder, const QString& user) {
    if (!Runner().Run({"setfacl", "-R", "-m", Entry(user), folder}).ok()) {
        SystemLog(QtWarningMsg, "Error calling SetEntriesInAcl");
        return false;
    }
    if (!Runner().Run({"setfacl", "-R", "-d", "-m", Entry(user), folder}).ok()) {
        SystemLog(QtWarningMsg, "Error calling SetSecurityDescriptorDacl");
        RevokeFolder(folder, user);
        return false;
    }
    return true;
}

void NetShares::RevokeFolder(const QString& folder, const QString& user) {
    const QString entry = QStringLiteral("u:%1").arg(user);
    const bool access = Runner().Run({"setfacl", "-R", "-x", entry, folder}).ok();
    const bool inherited = Runner().Run({"setfacl", "-R", "-d", "-x", entry, folder}).ok();
    if (!access || !inherited)
        SystemLog(QtWarningMsg, "Unable to remove the access entry of %1 from %2", user, folder);
}

bool NetShares::CreateShare(Share share) {
    const QString name = ShareName(share);
    const QString folder = FolderOf(share);
    const QString user = m_accountUser.isEmpty() ? m_settings.user : m_accountUser;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        SystemLog(QtWarningMsg, "Failed to initialize PSD");
        return false;
    }
    if (!m_account) {  // nobody to grant the folder to
        SystemLog(QtWarningMsg, "Failed to initialize SID");
        return false;
    }
    if (const std::optional<QString> comment = ExistingShare(name)) {
        if (*comment != Description(name)) {
            SystemLog(QtWarningMsg, "Error %1 sharing %2 as %3", HexCode(kShareInUse), folder,
                      name);
            return false;
        }
        Runner().Run({"net", "usershare", "delete", name});  // ours, from an earlier run
    }
    if (!GrantFolder(folder, user))
        return false;
    const QStringList add = {"net",  "usershare",       "add",       name,
                             folder, Description(name), user + ":F", "guest_ok=n"};
    const CommandResult r = Runner().Run(add);
    if (!r.ok()) {
        LogCommandError(add, r);
        SystemLog(QtWarningMsg, "Error %1 sharing %2 as %3", HexCode(r.exitCode), folder, name);
        RevokeFolder(folder, user);
        return false;
    }
    SystemLog(QtInfoMsg, "Directory %1 shared as %2", folder, name);
    m_shares[share] = {true, folder, user};
    return true;
}

void NetShares::DeleteShare(Share share) {
    const QString name = ShareName(share);
    const ShareState was = m_shares[share];
    m_shares[share] = {};
    const CommandResult r = Runner().Run({"net", "usershare", "delete", name});
    if (!r.ok())
        SystemLog(QtWarningMsg, "Error %1 removing directory share %2", HexCode(r.exitCode), name);
    else
        SystemLog(QtInfoMsg, "Directory share %1 removed", name);
    if (!was.folder.isEmpty())
        RevokeFolder(was.folder, was.user);
}
}  // namespace admin
