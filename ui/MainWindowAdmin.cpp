// The administration dialogs of the console: AutoRun setup and network sharing.

#include "admin/NetShares.h"
#include "app/Globals.h"
#include "ui/LaunchDialog.h"
#include "ui/MainWindow.h"
#include "ui/ShareDialog.h"

void MainWindow::on_actionLaunch_triggered() {
    // Elevated, the entry starts kiosk mode for every user and the automatic
    // login can be set; else the entry is this user's only.
    LaunchDialog dialog(app::elevated, this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Apply();
}

void MainWindow::on_actionShare_triggered() {
    ShareDialog dialog(m_shares->Settings(), this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyShareDialog(dialog);
}

void MainWindow::ApplyShareDialog(const ShareDialog& dialog) {
    m_shares->Accept(dialog.Settings(), dialog.EditedFields());
}
