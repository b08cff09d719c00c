/*
 * Works out which display manager the machine starts, finds the file that holds its automatic
 * login, and reads or writes our setting there. For LightDM and SDDM the file is a drop-in that
 * DropIn rebuilds whole on each write, and its state is read back from two comment marker lines.
 * For GDM, reading and editing go to the GdmConfig functions, which work on the existing file's
 * lines. ReadAutoLogin and WriteAutoLogin both get the file from AutoLoginPath, so None and
 * Unknown give an empty state or an error text and touch no file.
 */
#include "admin/AutoLogin.h"

#include <QFileInfo>
#include <QStringList>

#include "admin/GdmConfig.h"
#include "admin/SystemTree.h"
#include "admin/TextFile.h"

namespace {
// Our marker lines (comments, so that the display manager never reads them).
const QString kMarker = QStringLiteral("# X-Quilvane-AutoLogin=");
const QString kUserMarker = QStringLiteral("# X-Quilvane-User=");

admin::DisplayManager FromProgram(const QString& name) {
    // The trimmed path loses its folders and last suffix, so "/usr/sbin/gdm3\n" gives "gdm3" (GDM)
    // and a unit link target ending "lightdm.service" gives "lightdm".
    const QString base = QFileInfo(name.trimmed()).completeBaseName();
    if (base == QLatin1String("lightdm"))
        return admin::DisplayManager::LightDM;
    if (base == QLatin1String("gdm") || base == QLatin1String("gdm3"))
        return admin::DisplayManager::GDM;
    if (base == QLatin1String("sddm"))
        return admin::DisplayManager::SDDM;
    // An empty name means nothing is configured; any other unrecognised name is Unknown, which
    // AutoLoginPath maps to no file.
    return base.isEmpty() ? admin::DisplayManager::None : admin::DisplayManager::Unknown;
}

// Only the first line with the prefix counts, and later duplicates are ignored. With no match the
// result is empty, which ReadAutoLogin takes as "not ours".
QString Value(const QStringList& lines, const QString& prefix) {
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// The drop-in of LightDM and SDDM: ours whole, rewritten whole.
QStringList DropIn(admin::DisplayManager dm, bool enabled, const QString& user) {
    // The user marker is written even when the login is off, so the user survives a switch-off. A
    // marker value of "0" still reads back as ours.
    QStringList lines = {
        QStringLiteral("# Automatic login set up by Quilvane (AutoRun Setup); edit it there."),
        kMarker + (enabled ? QStringLiteral("1") : QStringLiteral("0")),
        kUserMarker + user,
    };
    // Any other value goes to the SDDM branch, but WriteAutoLogin calls this only for LightDM and
    // SDDM. When the login is off, the group header is written with no keys.
    if (dm == admin::DisplayManager::LightDM) {
        lines << QStringLiteral("[Seat:*]");
        if (enabled)
            lines << QStringLiteral("autologin-user=") + user
                  << QStringLiteral("autologin-user-timeout=0");
    } else {
        lines << QStringLiteral("[Autologin]");
        if (enabled)
            lines << QStringLiteral("User=") + user;
    }
    return lines;
}
}  // namespace

namespace admin {
DisplayManager DetectDisplayManager() {
    // Only the first line is used. If it is blank, detection falls through to the systemd link.
    const QStringList configured = ReadLines(SystemPath("/etc/X11/default-display-manager"));
    if (!configured.isEmpty() && !configured.first().trimmed().isEmpty())
        return FromProgram(configured.first());
    const QFileInfo unit(SystemPath("/etc/systemd/system/display-manager.service"));
    // Only a symbolic link counts; a regular unit file in that place gives None.
    if (unit.isSymLink())
        return FromProgram(unit.symLinkTarget());
    return DisplayManager::None;
}

QString DisplayManagerName(DisplayManager dm) {
    switch (dm) {
        case DisplayManager::LightDM:
            return QStringLiteral("LightDM");
        case DisplayManager::GDM:
            return QStringLiteral("GDM");
        case DisplayManager::SDDM:
            return QStringLiteral("SDDM");
        case DisplayManager::Unknown:
            return QStringLiteral("an unsupported display manager");
        case DisplayManager::None:
            break;
    }
    return {};
}

QString AutoLoginPath(DisplayManager dm) {
    switch (dm) {
        case DisplayManager::LightDM:
            return SystemPath("/etc/lightdm/lightdm.conf.d/90-quilvane-autologin.conf");
        case DisplayManager::SDDM:
            return SystemPath("/etc/sddm.conf.d/90-quilvane-autologin.conf");
        case DisplayManager::GDM:
            return GdmConfigPath();
        case DisplayManager::None:
        case DisplayManager::Unknown:
            break;
    }
    return {};
}

AutoLoginState ReadAutoLogin(DisplayManager dm) {
    // The GDM reader itself returns a default state when the file has no marker of ours.
    if (dm == DisplayManager::GDM)
        return ReadGdmAutoLogin(ReadLines(AutoLoginPath(dm)));
    AutoLoginState state;
    const QString path = AutoLoginPath(dm);
    if (path.isEmpty())
        return state;
    const QStringList lines = ReadLines(path);
    const QString marker = Value(lines, kMarker);
    // Any marker value makes the setting ours, but only exactly "1" means on.
    state.ours = !marker.isEmpty();
    state.enabled = marker == QLatin1String("1");
    state.user = Value(lines, kUserMarker);
    return state;
}

QString WriteAutoLogin(DisplayManager dm, bool enabled, const QString& user) {
    const QString path = AutoLoginPath(dm);
    if (path.isEmpty())
        return QStringLiteral("no supported display manager");
    // GDM's file is edited from its current lines, so other settings stay. The drop-in is built
    // from scratch, so anything it held before is dropped.
    const QStringList lines = dm == DisplayManager::GDM
                                  ? EditGdmAutoLogin(ReadLines(path), enabled, user)
                                  : DropIn(dm, enabled, user);
    const QString why = WriteLines(path, lines);
    // A failure reads, for example, "/etc/sddm.conf.d/90-quilvane-autologin.conf: <reason>";
    // success is an empty text.
    return why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, why);
}
}  // namespace admin
