/*
 * Reads text files as UTF-8 lines and replaces them through QSaveFile, so a write either lands
 * whole or leaves the old file in place; removing a file that is already absent counts as success.
 * Each writer returns an empty text on success, else the reason.
 */
#include "admin/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace admin {
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Only one final line feed is dropped: "a\nb\n" gives ["a","b"], while "a\n\n" keeps an empty
    // last line ["a",""].
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty file yields no lines rather than one empty line.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QString WriteLines(const QString& path, const QStringList& lines) {
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    // Checked before commit, which would create the file, so that only a new file gets the
    // permissions set below.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        // Discards the temporary file, leaving the target as it was.
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    // A new file is readable by everyone (the desktop session reads the
    // autostart entry); a replaced one keeps the permissions it had.
    if (!existed)
        QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return {};
}

QString RemoveFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return file.errorString();
}
}  // namespace admin
