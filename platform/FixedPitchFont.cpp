#include "platform/FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {
// Drawn as itself (not an alias such as "Monospace" that fontconfig
// resolves to another face) and fixed-pitch by Qt's measure.
bool DrawsFixedPitchAsItself(const QString& family) {
    const QFontInfo info{QFont(family)};
    return info.fixedPitch() && info.family().compare(family, Qt::CaseInsensitive) == 0;
}

// The family `family` is drawn with as fixed-pitch text, or empty when that face is proportional.
QString DrawnFixedPitch(const QString& family) {
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    const QFontInfo info(font);
    return info.fixedPitch() ? info.family() : QString();
}
}  // namespace

QString FixedPitchFamily() {
    return QStringLiteral("Consolas");
}

QFont FixedPitchFont(int pointSize) {
    QFont font(FixedPitchFamily(), pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString InstallFixedPitchSubstitute(const QString& family) {
    if (QFontDatabase::hasFamily(family))
        return DrawnFixedPitch(family);
    QStringList candidates{QStringLiteral("DejaVu Sans Mono")};
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : installed) {
        if (QFontDatabase::isFixedPitch(f) && !QFontDatabase::isPrivateFamily(f))
            candidates << f;
    }
    for (const QString& candidate : candidates) {
        if (!QFontDatabase::hasFamily(candidate) || !DrawsFixedPitchAsItself(candidate))
            continue;
        QFont::insertSubstitution(family, candidate);
        break;
    }
    return DrawnFixedPitch(family);
}
