/*
 * Reads and rewrites GDM's configuration lines in memory, limited to the body of the [daemon]
 * group. DaemonGroup finds that body, and KeyOf/ValueOf split active key=value lines while
 * skipping comments. ReadGdmAutoLogin reports a state only when our marker line is in the group.
 * EditGdmAutoLogin removes our earlier lines and the active login keys there, then inserts marker,
 * enable and user lines at the top of the group. The caller does the file reading and writing.
 */
#include "admin/GdmConfig.h"

#include <QFileInfo>

#include "admin/SystemTree.h"

namespace {
// This prefix matches every comment line of ours, not just the marker, so an edit removes all of
// them.
const QString kOurs = QStringLiteral("# X-Quilvane-");
const QString kMarker = QStringLiteral("# X-Quilvane-AutoLogin=1");
const QString kEnableKey = QStringLiteral("AutomaticLoginEnable");
const QString kUserKey = QStringLiteral("AutomaticLogin");

bool IsGroup(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char('['));
}

// [first, end) of the [daemon] group's body; first = -1 without the group.
std::pair<int, int> DaemonGroup(const QStringList& lines) {
    int first = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // Only the first [daemon] header counts, and the next group header of any kind ends its
        // body.
        if (first < 0 && lines[i].trimmed() == QLatin1String("[daemon]"))
            first = i + 1;
        else if (first >= 0 && IsGroup(lines[i]))
            return {first, i};
    }
    // With no header after it, the body runs to the end: ["[daemon]","A=1"] gives {1, 2}.
    return {first, static_cast<int>(lines.size())};
}

// The key of an active "key=value" line; empty for comments and others.
QString KeyOf(const QString& line) {
    const QString t = line.trimmed();
    const int eq = t.indexOf(QLatin1Char('='));
    // eq <= 0 rejects both a line with no "=" and a line starting with "=".
    if (t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char(';')) || eq <= 0)
        return {};
    return t.left(eq).trimmed();
}

QString ValueOf(const QString& line) {
    // This is called only on lines whose key matched, so an "=" is present.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}
}  // namespace

namespace admin {
QString GdmConfigPath() {
    const QString debian = SystemPath("/etc/gdm3/daemon.conf");
    const QString other = SystemPath("/etc/gdm/custom.conf");
    // The Debian path wins unless it is missing and the other exists. If neither exists, the
    // Debian path is returned and will be created.
    if (!QFileInfo::exists(debian) && QFileInfo::exists(other))
        return other;
    return debian;
}

AutoLoginState ReadGdmAutoLogin(const QStringList& lines) {
    AutoLoginState state;
    const auto [first, end] = DaemonGroup(lines);
    // The first >= 0 test skips the loop when there is no group; std::max keeps the start index
    // from being -1.
    for (int i = std::max(first, 0); first >= 0 && i < end; ++i) {
        const QString key = KeyOf(lines[i]);
        // Only the exact marker with "=1" counts, after trimming.
        if (lines[i].trimmed() == kMarker)
            state.ours = true;
        else if (key == kEnableKey)
            state.enabled =
                ValueOf(lines[i]).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                ValueOf(lines[i]) == QLatin1String("1");
        else if (key == kUserKey)
            state.user = ValueOf(lines[i]);
    }
    // Enable and user values read from someone else's keys are thrown away.
    if (!state.ours)  // someone else's setting: nothing of ours to show
        return {};
    return state;
}

QStringList EditGdmAutoLogin(QStringList lines, bool enabled, const QString& user) {
    auto [first, end] = DaemonGroup(lines);
    if (first < 0) {
        // A blank line is added before the new group unless the file already ends with one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QStringLiteral("[daemon]");
        // The new group has an empty body (first == end), so the removal loop does nothing and the
        // insert appends.
        first = end = static_cast<int>(lines.size());
    }
    // Our former lines (and any password an older setting of ours kept) and
    // the active login keys go; the comments and other keys stay.
    for (int i = end - 1; i >= first; --i) {
        const QString key = KeyOf(lines[i]);
        if (lines[i].trimmed().startsWith(kOurs) || key == kEnableKey || key == kUserKey)
            lines.removeAt(i);
    }
    const QStringList ours = {
        kMarker, kEnableKey + (enabled ? QStringLiteral("=true") : QStringLiteral("=false")),
        kUserKey + QLatin1Char('=') + user};
    for (int i = 0; i < ours.size(); ++i) lines.insert(first + i, ours[i]);
    return lines;
}
}  // namespace admin
