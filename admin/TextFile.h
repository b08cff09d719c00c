#pragma once
// Reading and replacing the small text files of the system configuration.
// A file is always replaced whole: the new text goes to a temporary file in
// the same folder, which then takes the old one's place, so a failure
// leaves the old file as it was and never a half-written one.

#include <QString>
#include <QStringList>

namespace admin {
// The lines of the file without their line ends; empty when it cannot be read.
QStringList ReadLines(const QString& path);

// Replaces (or creates, with its folder) the file with `lines`, each ended
// by a line feed. Returns an empty text, or why the file could not be written.
QString WriteLines(const QString& path, const QStringList& lines);

// Removes the file; an empty text when it is gone (or was never there), else why not.
QString RemoveFile(const QString& path);
}  // namespace admin
