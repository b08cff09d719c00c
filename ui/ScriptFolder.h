#pragma once
// The script editor's view of its media folders: the folder listing that
// fills its table and the pick dialog, and deleting a script with the
// operator's confirmation.
//
// Main thread only (they touch widgets and ask questions).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace scripteditor {

struct FolderEntry {
    QString name;  // with or without its suffix, as asked
    qint64 size = 0;
    QDateTime modified;  // last write, UTC
};

// The regular files of `folder` whose suffix (after the last ".") is in
// `suffixes` (compared without regard to case), sorted by file name,
// case-sensitively. Names keep their suffix only when `withSuffix`.
QList<FolderEntry> ListFolder(const QString& folder, const QStringList& suffixes, bool withSuffix);

// Refills `table`: name, size (system locale), last write (UTC, the system
// locale's short date and time). No row is current afterwards.
void FillTable(QTableWidget* table, const QList<FolderEntry>& entries);

// Column 0 of the table's current row, or empty without one.
QString SelectedName(const QTableWidget* table);

// Deletes script `name` of `folder` after asking when "DeleteWarning" is
// on; to the trash when "RecycleBin" is on, asking before a permanent
// delete when the trash refuses. False when nothing was deleted.
bool DeleteScriptFile(QWidget* parent, const QString& folder, const QString& name);

}  // namespace scripteditor
