/*
 * Turns a folder's files into rows of name, size and last write time, filtered by suffix, and
 * shows them in a three-column table whose current row names the selection. ListFolder produces
 * the entries that FillTable displays, and SelectedName reads column 0 back. DeleteScriptFile
 * finds a script's file and asks before deleting when the settings call for it. When the recycle
 * bin is on it tries the desktop trash first, and deletes for good only after a second Yes.
 */
#include "ui/ScriptFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTableWidget>

#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "script/ScriptFiles.h"

namespace scripteditor {

// An empty folder returns no entries at once, since QDir would otherwise list the current
// directory. Names without a dot are skipped, and the suffix is whatever follows the last dot:
// "a.b.TXT" with suffixes {"txt"} matches, and becomes "a.b" when the suffix is dropped.
QList<FolderEntry> ListFolder(const QString& folder, const QStringList& suffixes, bool withSuffix) {
    QList<FolderEntry> entries;
    if (folder.isEmpty())
        return entries;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString fileName = info.fileName();
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        if (!suffixes.contains(fileName.mid(dot + 1), Qt::CaseInsensitive))
            continue;
        entries.append(
            {withSuffix ? fileName : fileName.left(dot), info.size(), info.lastModified().toUTC()});
    }
    return entries;
}

void FillTable(QTableWidget* table, const QList<FolderEntry>& entries) {
    const QLocale locale = QLocale::system();
    // Setting zero rows first drops every old item and the current row before the table is
    // resized.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const FolderEntry& e = entries[row];
        table->setItem(row, 0, new QTableWidgetItem(e.name));
        // Sizes are grouped as the system locale does it, so 12345 shows as "12,345" in an English
        // locale.
        table->setItem(row, 1, new QTableWidgetItem(locale.toString(e.size)));
        table->setItem(row, 2,
                       new QTableWidgetItem(locale.toString(e.modified, QLocale::ShortFormat)));
    }
}

QString SelectedName(const QTableWidget* table) {
    const int row = table->currentRow();
    // A current row whose first cell has no item also yields an empty name.
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

namespace {
bool Ask(QWidget* parent, const QString& title, const QString& text) {
    return ShowMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No, parent) == QMessageBox::Yes;
}

// The desktop trash; the folder it lives in must exist, or Qt puts the file
// in a stray "files" folder and still reports success.
bool MoveToTrash(const QString& path) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    QString trashed;
    // Success needs all three: Qt reporting the move, an absolute path for the trashed file, and
    // the original path gone.
    return QFile::moveToTrash(path, &trashed) && QDir::isAbsolutePath(trashed) &&
           !QFileInfo::exists(path);
}
// A permanent delete; a failure is reported, not silently dropped.
bool Remove(QWidget* parent, const QString& path) {
    QFile file(path);
    if (file.remove())
        return true;
    ShowMessageBox(QMessageBox::Warning, QStringLiteral("Delete Script Error"),
                   QStringLiteral("Delete Error: %1\n\n%2").arg(file.errorString(), path),
                   QMessageBox::Ok, QMessageBox::Ok, parent);
    return false;
}
}  // namespace

// Returns false without asking when no file is found for the name. One configuration snapshot
// serves both the warning and the recycle-bin settings, and a No to either question leaves the
// file in place.
bool DeleteScriptFile(QWidget* parent, const QString& folder, const QString& name) {
    const QString path = FindSuffixedFile(QDir(folder).absoluteFilePath(name), kScriptSuffix);
    if (path.isEmpty())
        return false;
    const std::shared_ptr<const AppSettings> config = app::Config();
    if (config->deleteWarning &&
        !Ask(
            parent, QStringLiteral("Confirm Script Delete"),
            QStringLiteral("Are you sure you want to delete the selected script?\n\n%1").arg(name)))
        return false;
    if (!config->recycleBin)
        return Remove(parent, path);
    if (MoveToTrash(path))
        return true;
    if (!Ask(parent, QStringLiteral("Recycle Bin Failure"),
             QStringLiteral("Could not move the script to the recycle bin. Do you want to "
                            "permanently delete the script instead?\n\n%1")
                 .arg(name)))
        return false;
    return Remove(parent, path);
}

}  // namespace scripteditor
