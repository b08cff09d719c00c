#pragma once
// The media folders as the console's tabs show them: the file table, the
// selected file, deleting a media file (freedesktop trash or permanently)
// and the contrast colour of a colour sample. Main thread only.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QWidget;

// The three media kinds a tab deletes from; the value picks the folder.
enum class MediaKind { Image, Script, Video };

// A read-only table of whole rows with the three columns `columns` (name,
// size, timestamp): the name column stretches, the others fit their contents.
QTableWidget* MakeFileTable(const char* objectName, const QStringList& columns, QWidget* parent);

// One file of a media folder listing.
struct MediaFileEntry {
    QString name;  // with or without its last suffix, as asked
    qint64 size = 0;
    QDateTime modified;  // last write, UTC
};

// Every file of `folder` whose suffix (compared without regard to case) is
// in `suffixes`, sorted by file name (case-sensitive); the name without its
// last suffix unless `withSuffix`.
QList<MediaFileEntry> ListMediaFolder(const QString& folder, const QStringList& suffixes,
                                      bool withSuffix);

// Lists `folder` into `table`: every file whose suffix (compared without
// regard to case) is in `suffixes`, sorted by name (case-sensitive), one row
// each: the name (without its last suffix unless `withSuffix`), the size in
// the system locale and the last-write time (UTC) in its short format.
void FillFileTable(QTableWidget* table, const QString& folder, const QStringList& suffixes,
                   bool withSuffix);

// Column 0 of the current row; empty when no row is current.
QString SelectedFileName(const QTableWidget* table);

// What DeleteMediaFile did.
enum class DeleteResult {
    Trashed,   // moved to the trash
    Deleted,   // removed for good
    Declined,  // the operator answered No (or the kind names no folder)
    Missing,   // the file was gone already (the operator was told)
    Failed,    // it could not be removed (the operator was told)
};

// Deletes the media file `name` of `kind` from its folder, asking first when
// "DeleteWarning" is on, into the trash when "RecycleBin" is on (with the
// question whether to delete it for good when the trash fails). A file
// another screen plays or has queued is deleted all the same, and the
// operator is told that it plays on until it ends.
DeleteResult DeleteMediaFile(QWidget* parent, const QString& name, MediaKind kind);

// Black on colours whose relative luminance (WCAG 2) is above 0.5, else white.
QColor ContrastColor(const QColor& colour);

// A colour sample: the colour's name in upper case, drawn in the colour with
// its contrast colour as the text colour.
void ShowColorSample(QLabel* sample, const QColor& colour);
