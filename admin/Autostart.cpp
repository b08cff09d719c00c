#include "admin/Autostart.h"

#include <QFileInfo>
#include <QStringList>

#include "admin/SystemTree.h"
#include "admin/TextFile.h"
#include "app/Globals.h"

namespace {
// Characters that make an Exec argument need quotes, and those that must be
// escaped inside the quotes.
constexpr QStringView kReserved = u" \t\n\"'\\><~|&;$*?#()`";
constexpr QStringView kEscaped = u"\"`$\\";

QString QuoteArgument(const QString& argument) {
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) needsQuotes = needsQuotes || kReserved.contains(c);
    QString quoted;
    for (QChar c : argument) {
        if (needsQuotes && kEscaped.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (needsQuotes)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value is a string value as well: its own escapes come first when
    // it is read, so every backslash is written twice, and "%" introduces
    // field codes, so it is written twice too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

// A file that a desktop hides: "Hidden=true" or "X-GNOME-Autostart-enabled=false".
bool Hides(const QString& path) {
    for (const QString& raw : admin::ReadLines(path)) {
        const QString line = raw.simplified().remove(QLatin1Char(' '));
        if (line.compare(QStringLiteral("Hidden=true"), Qt::CaseInsensitive) == 0 ||
            line.compare(QStringLiteral("X-GNOME-Autostart-enabled=false"), Qt::CaseInsensitive) ==
                0)
            return true;
    }
    return false;
}

QString Failed(const QString& path, const QString& why) {
    return why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(path, why);
}
}  // namespace

namespace admin {
QString AutostartPath(bool systemWide) {
    const QString folder = systemWide ? SystemPath(QStringLiteral("/etc/xdg/autostart"))
                                      : UserConfigDir() + QStringLiteral("/autostart");
    return folder + QLatin1Char('/') + QLatin1String(kAutostartName);
}

QString AutostartExec(const QString& program) {
    return QuoteArgument(program) + QStringLiteral(" -kiosk");
}

bool AutostartPresent(bool systemWide) {
    for (const QString& line : ReadLines(AutostartPath(systemWide))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return true;
    }
    return false;
}

QString EnableAutostart(const QString& program, bool systemWide) {
    const QString path = AutostartPath(systemWide);
    const QStringList entry = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=%1 Kiosk Mode").arg(app::productName),
        QStringLiteral("Comment=Starts %1 in kiosk mode at login").arg(app::productName),
        QStringLiteral("Exec=") + AutostartExec(program),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    if (QString why = WriteLines(path, entry); !why.isEmpty())
        return Failed(path, why);
    // A copy of the user's that hides the entry (a desktop's "disable" in its
    // start-up settings) would keep it from starting: it goes.
    const QString user = AutostartPath(false);
    if (systemWide && user != path && Hides(user))
        return Failed(user, RemoveFile(user));
    return {};
}

QString DisableAutostart(bool systemWide) {
    const QString path = AutostartPath(systemWide);
    return Failed(path, RemoveFile(path));
}
}  // namespace admin
