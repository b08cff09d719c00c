/*
 * Builds the network sharing dialog from the stored share settings: username and password fields,
 * an enable box, and a selectable help text naming this computer's shares. The caller reads
 * Settings() and EditedFields() after the dialog closes. accept() keeps the dialog open while
 * sharing is enabled with a password that admin::NetShares::PasswordProblem rejects.
 */
#include "ui/ShareDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "platform/MessageBox.h"
#include "ui/DialogStyle.h"

namespace {
constexpr int kNameLimit = 15;
}

ShareDialog::ShareDialog(const admin::ShareSettings& settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShareDialog"));
    setWindowTitle(app::productName + QStringLiteral(" Network Sharing"));
    setModal(true);
    // Every child widget gets the dialog as its parent, so Qt deletes them together with it.
    Username = new QLineEdit(settings.user, this);
    Username->setObjectName(QStringLiteral("Username"));
    Password = new QLineEdit(settings.password, this);  // shown as typed, not masked
    Password->setObjectName(QStringLiteral("Password"));
    cb_EnableSharing = new QCheckBox(
        QStringLiteral("&Enable user account creation and network media shares"), this);
    cb_EnableSharing->setObjectName(QStringLiteral("cb_EnableSharing"));
    cb_EnableSharing->setChecked(settings.enable);
    // The label's text can be selected with the mouse, so the share paths can be copied from it.
    Comment = new QLabel(CommentText(ComputerName()), this);
    Comment->setObjectName(QStringLiteral("Comment"));
    Comment->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Username"), Username);
    form->addRow(QStringLiteral("&Password"), Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ShareDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cb_EnableSharing);
    layout->addWidget(Comment);
    layout->addStretch(1);
    layout->addWidget(buttons);
    resize(kWidth, kHeight);
    PrepareDialog(this);
}

QString ShareDialog::ComputerName() {
    // Keeps the part before the first dot, cuts it to kNameLimit characters and upper-cases it:
    // "studio-pc.example.lan" gives "STUDIO-PC".
    return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).left(kNameLimit).toUpper();
}

QString ShareDialog::CommentText(const QString& computer) {
    QString text = QStringLiteral(
        "When enabled, network users can connect to the media\n"
        "shares on this device with the username and password\n"
        "configured above to upload and download content.\n");
    const char* const lines[] = {"\\Video\t(video files)", "\\Image\t(overlay images)",
                                 "\\Script\t(script files)"};
    for (const char* line : lines)
        text += QStringLiteral("\n\\\\") + computer + QString::fromLatin1(line);
    return text;
}

admin::ShareSettings ShareDialog::Settings() const {
    return {Username->text(), Password->text(), cb_EnableSharing->isChecked()};
}

int ShareDialog::EditedFields() const {
    // isModified is set only by editing and stays false for the text the constructor put in, so
    // untouched fields count as 0.
    return (Username->isModified() ? 1 : 0) + (Password->isModified() ? 1 : 0);
}

void ShareDialog::accept() {
    // The password is checked only when sharing is enabled; with sharing off, any password is
    // accepted. On a problem the warning gives the reason, focus returns to the password field,
    // and the dialog stays open because QDialog::accept is never reached.
    if (cb_EnableSharing->isChecked()) {
        const QString why = admin::NetShares::PasswordProblem(Password->text());
        if (!why.isEmpty()) {
            ShowMessageBox(QMessageBox::Warning, QStringLiteral("Network Sharing Password"),
                           why + QStringLiteral("\nPlease choose another password."),
                           QMessageBox::Ok, QMessageBox::Ok, this);
            Password->setFocus();
            return;
        }
    }
    QDialog::accept();
}
