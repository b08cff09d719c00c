/*
 * Keeps the system root in one function-local static and builds every system path, the user's
 * configuration folder and the account lookup on top of it; SystemPath reads the root on each
 * call, so SetRoot takes effect for every later lookup.
 */
#include "admin/SystemTree.h"

#include <pwd.h>

#include <QDir>
#include <QFile>

namespace {
QString& RootValue() {
    static QString root = QStringLiteral("/");  // main thread
    return root;
}

bool InAccountTable(const QString& name) {
    QFile table(admin::SystemPath("/etc/passwd"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The trailing colon stops a name from matching a longer one: "ann:" does not match a line
    // starting "anna:x:". Lines are compared as UTF-8 bytes.
    const QByteArray prefix = name.toUtf8() + ':';
    while (!table.atEnd()) {
        if (table.readLine().startsWith(prefix))
            return true;
    }
    return false;
}
}  // namespace

namespace admin {
QString Root() {
    return RootValue();
}

void SetRoot(const QString& root) {
    // An empty root falls back to "/", so SystemPath never loses its leading slash.
    RootValue() = root.isEmpty() ? QStringLiteral("/") : root;
}

QString SystemPath(const QString& absolute) {
    // cleanPath folds the doubled slash: root "/tmp/t" with "/etc/passwd" gives
    // "/tmp/t/etc/passwd"; root "/" gives "/etc/passwd".
    return QDir::cleanPath(RootValue() + QLatin1Char('/') + absolute);
}

QString UserConfigDir() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return SystemPath(config);
}

bool UserExists(const QString& name) {
    if (name.isEmpty())
        return false;
    if (InAccountTable(name))
        return true;
    // Under a test root only the table there counts, because the name service would report the
    // real system's accounts.
    if (QDir::cleanPath(RootValue()) != QStringLiteral("/"))
        return false;
    return ::getpwnam(name.toUtf8().constData()) != nullptr;
}
}  // namespace admin
