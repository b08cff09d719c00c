/*
 * Builds the AutoRun dialog from three group boxes (start script, autostart entry, automatic
 * login), fills them from the configuration and from the kiosk state read by
 * admin::ReadKioskState, and turns the widgets back into an admin::KioskChoice. The constructor
 * must build every group before Fill, because Fill writes into each widget pointer the Build
 * functions set. Apply runs after OK: it passes the choice and the state captured by Fill to
 * admin::ApplyKioskChoice, and shows each returned warning as its own modal box.
 */
#include "ui/LaunchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "ui/DialogStyle.h"
#include "ui/FileTable.h"

namespace {
// Always item 0 of ScriptPick; index 0 stands for no start script, and Choice turns it into an
// empty string.
const QString kNoScript = QStringLiteral("( Script AutoRun Disabled )");
}

LaunchDialog::LaunchDialog(bool systemWide, QWidget* parent)
    : QDialog(parent), m_systemWide(systemWide) {
    setObjectName(QStringLiteral("LaunchDialog"));
    setWindowTitle(app::internalName + QStringLiteral(" AutoRun Configuration"));
    setModal(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildScriptGroup());
    layout->addWidget(BuildAutoRunGroup());
    layout->addWidget(BuildLoginGroup());
    layout->addWidget(buttons);
    // The dialog takes the layout's size hint and cannot be resized, so it grows or shrinks with
    // the login note's text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fill needs every widget built above, so it runs after the groups are added.
    Fill();
    PrepareDialog(this);
}

QGroupBox* LaunchDialog::BuildScriptGroup() {
    auto* group = new QGroupBox(QStringLiteral("Kiosk Mode AutoRun Script"), this);
    ScriptPick = new QComboBox(group);
    ScriptPick->setObjectName(QStringLiteral("ScriptPick"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(ScriptPick);
    return group;
}

QGroupBox* LaunchDialog::BuildAutoRunGroup() {
    auto* group = new QGroupBox(app::productName + QStringLiteral(" AutoRun"), this);
    cb_AutoRun =
        new QCheckBox(QStringLiteral("Launch Kiosk Mode automatically at Linux login"), group);
    cb_AutoRun->setObjectName(QStringLiteral("cb_AutoRun"));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(cb_AutoRun);
    return group;
}

QGroupBox* LaunchDialog::BuildLoginGroup() {
    auto* group = new QGroupBox(QStringLiteral("Linux Automatic Login"), this);
    Username = new QLineEdit(group);
    Username->setObjectName(QStringLiteral("Username"));
    cb_AutoLogon = new QCheckBox(QStringLiteral("Enable automatic Linux login"), group);
    cb_AutoLogon->setObjectName(QStringLiteral("cb_AutoLogon"));
    connect(cb_AutoLogon, &QCheckBox::toggled, this, &LaunchDialog::LoginToggled);
    // No password: the display manager logs the user in without one, so
    // none is asked for and none is stored.
    l_LoginNote = new QLabel(group);
    l_LoginNote->setObjectName(QStringLiteral("l_LoginNote"));
    l_LoginNote->setWordWrap(true);
    auto* form = new QFormLayout(group);
    auto* label = new QLabel(QStringLiteral("&Username"), group);
    label->setBuddy(Username);
    form->addRow(label, Username);
    form->addRow(cb_AutoLogon);
    form->addRow(l_LoginNote);
    return group;
}

void LaunchDialog::Fill() {
    const std::shared_ptr<const AppSettings> config = app::Config();
    ScriptPick->addItem(kNoScript);
    // Only files with the script extensions are listed, each after the kNoScript entry.
    for (const MediaFileEntry& e :
         ListMediaFolder(config->scriptPath, app::scriptExtensions, false))
        ScriptPick->addItem(e.name);
    // An empty start script skips the search; findText gives -1 for a name not in the list.
    const int script =
        config->startScript.isEmpty()
            ? -1
            : ScriptPick->findText(config->startScript, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A missing script falls back to kNoScript: with startScript "show.qs" absent from the folder,
    // findText gives -1 and index 0 is chosen.
    ScriptPick->setCurrentIndex(script > 0 ? script : 0);

    m_state = admin::ReadKioskState(m_systemWide);
    cb_AutoRun->setChecked(m_state.autorun);
    const QString dm = admin::DisplayManagerName(m_state.displayManager);
    // Both None and Unknown count as unsupported, so the box stays disabled for either.
    const bool supported = m_state.displayManager != admin::DisplayManager::None &&
                           m_state.displayManager != admin::DisplayManager::Unknown;
    // The note for a non-elevated run wins even when a supported display manager was found.
    if (!m_systemWide)
        l_LoginNote->setText(QStringLiteral("Automatic login needs elevated rights."));
    else if (supported)
        l_LoginNote->setText(QStringLiteral("%1 logs this user in without a password.").arg(dm));
    else
        l_LoginNote->setText(
            QStringLiteral("No supported display manager (LightDM, GDM or SDDM) found."));
    cb_AutoLogon->setEnabled(supported && m_systemWide);
    // The login fields are filled only when the state marks the login as ours; otherwise the name
    // stays empty and the box unchecked.
    if (m_state.login.ours) {
        Username->setText(m_state.login.user);
        cb_AutoLogon->setChecked(m_state.login.enabled);
    }
    // Called directly because toggled is not emitted when the box stays unchecked; this keeps
    // Username's enabled state in step with the box from the start.
    LoginToggled(cb_AutoLogon->isChecked());
}

void LaunchDialog::LoginToggled(bool checked) {
    Username->setEnabled(checked);
    if (checked)
        Username->setFocus();
}

admin::KioskChoice LaunchDialog::Choice() const {
    admin::KioskChoice c;
    // Index 0 is kNoScript, so it becomes an empty string rather than the placeholder text.
    c.startScript = ScriptPick->currentIndex() > 0 ? ScriptPick->currentText() : QString();
    c.autorun = cb_AutoRun->isChecked();
    c.autoLogin = cb_AutoLogon->isChecked();
    // Surrounding white space is dropped from the user name.
    c.user = Username->text().trimmed();
    return c;
}

void LaunchDialog::Apply() {
    // Without elevated rights the display manager's files cannot be written:
    // the login is left as it is, ours or not.
    admin::KioskState before = m_state;
    admin::KioskChoice choice = Choice();
    // Both sides of the login are masked, so ApplyKioskChoice sees neither an old login of ours
    // nor a new one to set.
    if (!m_systemWide) {
        before.login.ours = false;
        choice.autoLogin = false;
    }
    const QList<admin::KioskWarning> warnings =
        admin::ApplyKioskChoice(choice, before, app::applicationPath, m_systemWide);
    for (const admin::KioskWarning& w : warnings)
        ShowMessageBox(QMessageBox::Warning, w.title, w.text, QMessageBox::Ok, QMessageBox::Ok,
                       this);
}
