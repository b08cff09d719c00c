// Removable drives in the Media menu: one "Import Drive" entry per mounted
// removable volume, keyed by its mount point.

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "app/Settings.h"
#include "platform/Log.h"
#include "platform/MountWatcher.h"
#include "ui/MainWindow.h"

namespace {
QAction* FindDriveEntry(QMenu* menu, const QString& root) {
    for (QAction* a : menu->actions())
        if (!a->data().toString().isEmpty() && a->data().toString() == root)
            return a;
    return nullptr;
}
}  // namespace

void MainWindow::handle_DriveChanged(bool arrived, QString mountPoint) {
    if (mountPoint.isEmpty()) {
        SystemLog(QtWarningMsg, "Removable drive notice without a drive");
        return;
    }
    DriveChanged(arrived, mountPoint);
}

void MainWindow::DriveChanged(bool inserted, const QString& root) {
    if (inserted) {
        SystemLog(QtInfoMsg, "Removable drive %1 inserted", root);
        // A drive seen both at completion and by the mount watcher gets one entry.
        if (FindDriveEntry(m_menuMedia, root))
            return;
        QAction* a = m_menuMedia->addAction(tr("Import Drive %1").arg(root), this,
                                            &MainWindow::handle_MediaMenu);
        a->setData(root);
        if (app::Config()->importPopup && isVisible())
            OpenImport(root);
        return;
    }
    SystemLog(QtInfoMsg, "Removable drive %1 ejected", root);
    if (QAction* a = FindDriveEntry(m_menuMedia, root)) {
        m_menuMedia->removeAction(a);
        a->deleteLater();
    }
}

void MainWindow::AddMountedDrives() {
    MountWatcher mounts;
    if (!mounts.Open(m_mountTable, m_devices)) {
        SystemLog(QtWarningMsg, "Unable to read the mount table %1", m_mountTable);
        return;
    }
    QStringList points = mounts.Current();
    points.sort();
    for (const QString& point : points) DriveChanged(true, point);
}

void MainWindow::handle_MediaMenu() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString root = action->data().toString();
    if (!root.isEmpty())
        OpenImport(root);
}

void MainWindow::OpenImport(const QString& root) {
    // The drive may have gone between the notice and the request.
    if (!QFileInfo(root).isDir()) {
        SystemLog(QtWarningMsg, "Removable drive %1 is no longer available", root);
        return;
    }
    ShowImportDialog(root);
}
