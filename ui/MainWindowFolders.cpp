// The media folder watchers: a change only counts; the timer refreshes each
// changed folder's list at most once a second, so a burst of changes costs
// one refresh.

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "admin/NetShares.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "ui/MainWindow.h"
#include "ui/Tabs.h"

namespace {
struct FolderDef {
    MediaFolder folder;
    const char* label;
    const QString& path;
};

QList<FolderDef> Folders() {
    const std::shared_ptr<const AppSettings> settings = app::Config();
    return {{MediaFolder::Script, "Script", settings->scriptPath},
            {MediaFolder::Video, "Video", settings->videoPath},
            {MediaFolder::Image, "Image", settings->imagePath}};
}

QString Absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

void LogInvalid(const char* label, const QString& path) {
    SystemLog(QtWarningMsg, QStringLiteral("Invalid %1 Path: %2").arg(QLatin1String(label)), path);
}
}  // namespace

void MainWindow::ArmFolderWatchers() {
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    for (const FolderDef& f : Folders()) {
        const QFileInfo info(QDir::fromNativeSeparators(f.path));
        const bool ok = !f.path.isEmpty() && info.isDir() && info.isReadable() &&
                        (m_watcher->directories().contains(info.filePath()) ||
                         m_watcher->addPath(info.filePath()));
        if (ok)
            SystemLog(QtInfoMsg,
                      QStringLiteral("Monitoring %1 Path: %2").arg(QLatin1String(f.label)), f.path);
        else
            LogInvalid(f.label, f.path);
    }
    for (const FolderDef& f : Folders()) {
        RefreshList(f.folder);
        m_changes[static_cast<int>(f.folder)] = 0;
    }
    m_shares->Refresh();  // a moved folder is shared from its new place
}

void MainWindow::handle_DiskChanged(const QString& path) {
    const QString abs = Absolute(path);
    QList<FolderDef> matched;
    for (const FolderDef& f : Folders()) {
        if (f.path.isEmpty() || Absolute(f.path) != abs)
            continue;
        ++m_changes[static_cast<int>(f.folder)];
        matched << f;
    }
    if (m_watcher->directories().contains(path))
        return;
    // The system dropped the watch: the folder was removed or replaced.
    const QFileInfo info(path);
    if (info.isDir() && info.isReadable() && m_watcher->addPath(path))
        return;
    for (const FolderDef& f : matched) LogInvalid(f.label, f.path);
}

void MainWindow::RefreshList(MediaFolder folder) {
    // The tabs that show the folder refill their lists here (the script
    // editor's list comes with the editor).
    if (folder == MediaFolder::Video)
        m_videoControl->RefreshFiles();
    else if (folder == MediaFolder::Image)
        m_overlayImage->RefreshFiles();
    ++m_refreshes[static_cast<int>(folder)];
    if (folder == MediaFolder::Script)
        m_scriptEditor->RefreshScriptList();
}
