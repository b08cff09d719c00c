/*
 * Backs the media tabs: lists a folder's files by suffix into a three-column table, reads back the
 * selected name, deletes a media file and picks a readable text colour for colour samples.
 * ListMediaFolder feeds FillFileTable, and SelectedFileName reads column 0 of the table that
 * MakeFileTable builds. Deleting resolves the kind to its configured folder, optionally asks
 * first, then tries the trash before a permanent removal, and afterwards warns when a video is
 * still used by a screen. Settings and station status are read as snapshots from app::Config and
 * app::Stations, taken on each call.
 */
#include "ui/FileTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "script/ScriptFiles.h"
#include "ui/RowTable.h"

namespace {
// Two spellings of a media kind for messages: the capitalised one starts titles, the lower-case
// one sits inside sentences.
struct KindText {
    const char* title;  // "Image"
    const char* word;   // "image"
};

// An enum value outside the three kinds yields empty strings, so messages still format, but
// without the kind's name.
KindText TextOf(MediaKind kind) {
    switch (kind) {
        case MediaKind::Image:
            return {"Image", "image"};
        case MediaKind::Script:
            return {"Script", "script"};
        case MediaKind::Video:
            return {"Video", "video"};
    }
    return {"", ""};
}

// Joins the name with the kind's configured folder; an empty result, which happens for scripts
// when no script folder is set, makes DeleteMediaFile decline without asking.
QString PathOf(MediaKind kind, const QString& name) {
    const std::shared_ptr<const AppSettings> c = app::Config();
    switch (kind) {
        case MediaKind::Image:
            return QDir(c->imagePath).filePath(name);
        case MediaKind::Script:
            // "show" finds show.TXT, or show.txt when that is what the folder holds.
            return c->scriptPath.isEmpty() ? QString() : ScriptFilePath(c->scriptPath, name);
        case MediaKind::Video:
            return QDir(c->videoPath).filePath(name);
    }
    return QString();
}

// Only an explicit Yes counts; No is also the default button, so pressing Enter keeps the file.
bool AskYes(QWidget* parent, const QString& title, const QString& text) {
    return ShowMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No, parent) == QMessageBox::Yes;
}

void Tell(QWidget* parent, const QString& title, const QString& text) {
    ShowMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
}

// The freedesktop trash. Qt 6.4 "succeeds" into ./files/ when the data
// folder is missing, so the folder is made first and the place the file
// went to is checked.
bool MoveToTrash(const QString& path) {
    // Without a writable generic data folder there is no trash to move into; mkpath also succeeds
    // when the folder already exists.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    // The file counts as trashed only if its reported place is absolute, lies in a folder named
    // files on a path containing Trash, and exists there; e.g. .../share/Trash/files/clip.mp4
    // passes.
    const QFileInfo went(inTrash);
    const bool inFiles = went.isAbsolute() && went.dir().dirName() == QLatin1String("files") &&
                         went.absolutePath().contains(QLatin1String("Trash"));
    // A false result leads DeleteMediaFile to offer a permanent delete instead.
    if (!inFiles)
        SystemLog(QtWarningMsg, "The trash put %1 at %2", path, inTrash);
    return inFiles && went.exists();
}

// Logs and tells the operator on failure itself, so the caller only maps the result; false becomes
// DeleteResult::Failed.
bool RemoveForGood(QWidget* parent, const QString& path, const KindText& t) {
    QFile file(path);
    if (file.remove())
        return true;
    SystemLog(QtWarningMsg, "Unable to delete %1: %2", path, file.errorString());
    Tell(parent, QStringLiteral("%1 Delete Failure").arg(QLatin1String(t.title)),
         QStringLiteral("Could not delete the %1.\n\n%2\n\n%3")
             .arg(QLatin1String(t.word), path, file.errorString()));
    return false;
}

// The screens that play the video `name` or have it queued (1-based).
QStringList ScreensUsing(const QString& name) {
    QStringList screens;
    const std::shared_ptr<const StationList> table = app::Stations();
    // Slots may be empty; the number shown is the slot index plus one, so slot 0 is screen 1.
    for (int i = 0; i < static_cast<int>(table->size()); ++i) {
        const StationRef& s = (*table)[static_cast<size_t>(i)];
        if (!s)
            continue;
        const StationStatus status = s->Status();
        // Matches both the playing file and the queued next file by exact string comparison with
        // the name given.
        if (status.playFile == name || status.playNext == name)
            screens << QString::number(i + 1);
    }
    return screens;
}

// The sRGB transfer function: turns a channel in 0..1 into linear light; 0.04045 separates the
// linear segment from the power curve.
double Linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

QTableWidget* MakeFileTable(const char* objectName, const QStringList& columns, QWidget* parent) {
    QTableWidget* table = MakeRowTable(objectName, columns, parent);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 0 takes the remaining width; every later column, however many are given, sizes to its
    // contents.
    for (int c = 1; c < columns.size(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    return table;
}

QList<MediaFileEntry> ListMediaFolder(const QString& folder, const QStringList& suffixes,
                                      bool withSuffix) {
    QFileInfoList files;
    if (!folder.isEmpty()) {
        // Hidden files are listed too, directories are not; an empty folder path lists nothing
        // rather than the current directory.
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            const QString suffix = f.suffix();
            // Files without a suffix never match, even when the suffix list holds an empty string.
            if (!suffix.isEmpty() && suffixes.contains(suffix, Qt::CaseInsensitive))
                files << f;
        }
    }
    // QString comparison is by UTF-16 code units, so capitals sort first: Zebra.png comes before
    // apple.png.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    QList<MediaFileEntry> entries;
    for (const QFileInfo& f : files)
        entries.append(
            {withSuffix ? f.fileName() : f.completeBaseName(), f.size(), f.lastModified().toUTC()});
    return entries;
}

void FillFileTable(QTableWidget* table, const QString& folder, const QStringList& suffixes,
                   bool withSuffix) {
    const QList<MediaFileEntry> entries = ListMediaFolder(folder, suffixes, withSuffix);
    const QLocale locale = QLocale::system();
    // Resetting to zero first drops the old items, so every row is rebuilt from the fresh listing.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const MediaFileEntry& e = entries[r];
        table->setItem(r, 0, new QTableWidgetItem(e.name));
        // The size in bytes with the locale's grouping, e.g. 1234567 as 1,234,567 in an English
        // locale.
        table->setItem(r, 1, new QTableWidgetItem(locale.toString(e.size)));
        table->setItem(r, 2,
                       new QTableWidgetItem(locale.toString(e.modified, QLocale::ShortFormat)));
    }
}

QString SelectedFileName(const QTableWidget* table) {
    const int row = table->currentRow();
    // A current row whose name cell is unset also gives an empty name, which DeleteMediaFile
    // declines.
    if (row < 0 || !table->item(row, 0))
        return QString();
    return table->item(row, 0)->text();
}

DeleteResult DeleteMediaFile(QWidget* parent, const QString& name, MediaKind kind) {
    const KindText t = TextOf(kind);
    const QString path = PathOf(kind, name);
    if (name.isEmpty() || path.isEmpty())
        return DeleteResult::Declined;
    const std::shared_ptr<const AppSettings> c = app::Config();
    const QString title = QLatin1String(t.title);
    const QString word = QLatin1String(t.word);
    // With the warning off, deletion goes ahead without any question.
    if (c->deleteWarning &&
        !AskYes(parent, QStringLiteral("Confirm %1 Delete").arg(title),
                QStringLiteral("Are you sure you want to delete the selected %1?\n\n%2")
                    .arg(word, name)))
        return DeleteResult::Declined;
    // Checked after the question, so a file removed while the question was open is reported as
    // missing rather than as a failure.
    if (!QFileInfo::exists(path)) {
        SystemLog(QtWarningMsg, "%1 to delete not found: %2", title, path);
        Tell(parent, QStringLiteral("%1 Not Found").arg(title),
             QStringLiteral("The %1 no longer exists.\n\n%2").arg(word, name));
        return DeleteResult::Missing;
    }
    // Collected before the file goes, from the stations' status; only videos are checked.
    const QStringList playing = kind == MediaKind::Video ? ScreensUsing(name) : QStringList();
    DeleteResult result = DeleteResult::Failed;
    // Three outcomes: the trash took it; the trash failed and the operator refused a permanent
    // delete, which returns at once; or, with the trash off or the operator agreeing, a permanent
    // removal whose failure leaves Failed.
    if (c->recycleBin && MoveToTrash(path)) {
        result = DeleteResult::Trashed;
    } else if (c->recycleBin &&
               !AskYes(parent, QStringLiteral("Recycle Bin Failure"),
                       QStringLiteral("Could not move the %1 to the recycle bin. Do you want to "
                                      "permanently delete the %2 instead?\n\n%3")
                           .arg(word, word, name))) {
        return DeleteResult::Declined;
    } else if (RemoveForGood(parent, path, t)) {
        result = DeleteResult::Deleted;
    }
    // Declined and Missing have returned already, so this warning follows only a real Trashed or
    // Deleted.
    if (result != DeleteResult::Failed && !playing.isEmpty())
        Tell(parent, QStringLiteral("Video Still Playing"),
             QStringLiteral("The deleted video plays on until it ends or is stopped on screen "
                            "%1.\n\n%2")
                 .arg(playing.join(", "), name));
    return result;
}

QColor ContrastColor(const QColor& colour) {
    const QColor c = colour.toRgb();
    // Relative luminance from linearised channels and the Rec. 709 weights; e.g. mid grey
    // 128,128,128 gives about 0.216, so white text, while pure yellow gives about 0.928, so black.
    const double luminance =
        0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void ShowColorSample(QLabel* sample, const QColor& colour) {
    // The label shows the upper-case hex name such as #1A2B3C; the style sheet gets the same
    // colour in lower case, which it reads equally.
    sample->setText(colour.name().toUpper());
    sample->setStyleSheet(QStringLiteral("color: %1; background-color: %2; border-radius: 8px;")
                              .arg(ContrastColor(colour).name(), colour.name()));
}
