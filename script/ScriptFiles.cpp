#include "script/ScriptFiles.h"

#include <QDir>
#include <QFileInfo>

QString FindSuffixedFile(const QString& stemPath, const QString& suffix) {
    const QString exact = stemPath + suffix;
    const QFileInfo exactInfo(exact);
    if (exactInfo.isFile())
        return exact;
    const QFileInfo stemInfo(stemPath);
    const QString stem = stemInfo.fileName();
    if (stem.isEmpty() || suffix.isEmpty())
        return QString();
    const QDir folder = stemInfo.dir();
    // Names sort case-sensitively, so the choice between two case variants
    // ("a.txt", "a.Txt") is the same on every run.
    // No name filter: a stem may hold the filter's wildcard characters.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.size() == stem.size() + suffix.size() &&
            name.startsWith(stem, Qt::CaseSensitive) && name.endsWith(suffix, Qt::CaseInsensitive))
            return folder.filePath(name);
    }
    return QString();
}

QString ScriptFilePath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return QString();
    const QString stem = QDir(folder).absoluteFilePath(name);
    const QString found = FindSuffixedFile(stem, kScriptSuffix);
    return found.isEmpty() ? stem + kScriptSuffix : found;
}

bool ScriptFileExists(const QString& folder, const QString& name) {
    return !folder.isEmpty() &&
           !FindSuffixedFile(QDir(folder).filePath(name), kScriptSuffix).isEmpty();
}
