// Media import from a removable drive and export of the media folders: the
// selection dialog, then the copy dialog. Both are modal to the application
// but shown without waiting, so the main window (and the web's queries,
// which it answers) carries on meanwhile.

#include <QDir>

#include "ui/CopyDialog.h"
#include "ui/MainWindow.h"
#include "ui/MediaDialog.h"

namespace {
MediaDialog* OpenMediaDialog(MediaDialog::Mode mode, const QString& root, QWidget* parent) {
    auto* dialog = new MediaDialog(mode, root, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}
}  // namespace

void MainWindow::ShowImportDialog(const QString& root) {
    MediaDialog* dialog = OpenMediaDialog(MediaDialog::Mode::Import, root, this);
    connect(dialog, &QDialog::accepted, this, [this, dialog, root] {
        StartCopy(tr("Importing from ") + root, dialog->Jobs(), dialog->Overwrite());
    });
    dialog->show();
}

void MainWindow::on_actionExport_triggered() {
    MediaDialog* dialog = OpenMediaDialog(MediaDialog::Mode::Export, QString(), this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString destination = dialog->Destination();
        if (!destination.isEmpty())
            StartCopy(tr("Importing to ") + destination, dialog->Jobs(), dialog->Overwrite());
    });
    dialog->show();
}

void MainWindow::StartCopy(const QString& title, const QList<CopyJob>& jobs, bool overwrite) {
    if (jobs.isEmpty())
        return;
    auto* dialog = new CopyDialog(title, jobs, overwrite, this);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}
