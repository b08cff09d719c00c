/*
 * Builds the configuration form, fills it from the current settings snapshot and, on OK, writes
 * every field back through app::EditConfig before saving, updating the log switches and notifying
 * the main window and network thread. The three Add helpers create a field with its label, give
 * both object names and make the label the field's buddy, so the & letter in the label focuses the
 * field. Load also records the four network values as they were on opening; accept compares
 * against them to decide whether the sockets must be reopened.
 */
#include "app/ConfigDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "inputs/NetworkThread.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "ui/DialogStyle.h"

ConfigDialog::ConfigDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ConfigDialog");
    setWindowTitle(app::internalName + " Configuration");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    ScriptPath = AddPath(form, "ScriptPath", tr("&Script Files Path"));
    ImagePath = AddPath(form, "ImagePath", tr("&Image Files Path"));
    VideoPath = AddPath(form, "VideoPath", tr("&Video Files Path"));
    RebootTime = new QTimeEdit(this);
    RebootTime->setObjectName("RebootTime");
    // Twelve-hour display with an AM/PM marker, e.g. "07:30 PM".
    RebootTime->setDisplayFormat("hh:mm AP");
    auto* rebootLabel = new QLabel(tr("Dail&y Reboot Time"), this);
    rebootLabel->setObjectName("l_RebootTime");
    rebootLabel->setBuddy(RebootTime);
    form->addRow(rebootLabel, RebootTime);
    cb_DailyReboot = AddSwitch(form, "cb_DailyReboot", tr("Enable daily &reboot"));
    // The listen ports accept 1 to 65535; the MIDI port below alone also allows 0.
    ListenOne = AddNumber(form, "ListenOne", tr("&Network Port 1"), 1, 65535);
    ListenTwo = AddNumber(form, "ListenTwo", tr("Netw&ork Port 2"), 1, 65535);
    // Screens are numbered from 1 up to kMaxScreens (32).
    ScreenOne = AddNumber(form, "ScreenOne", tr("Port 1 S&creen"), 1, kMaxScreens);
    ScreenTwo = AddNumber(form, "ScreenTwo", tr("Port 2 Scre&en"), 1, kMaxScreens);
    MidiPort = AddNumber(form, "MidiPort", tr("MIDI &Timecode Port"), 0, 65535);
    MidiAddress = AddPath(form, "MidiAddress", tr("M&ulticast Address"));
    // The embedded web server's port (used from the next start on).
    WebPort = AddNumber(form, "WebPort", tr("Web Server &Port"), 1, 65535);
    cb_SaveWarning =
        AddSwitch(form, "cb_SaveWarning", tr("&Warn before overwriting any existing file"));
    cb_DeleteWarning =
        AddSwitch(form, "cb_DeleteWarning", tr("W&arn before deleting any existing file"));
    cb_RecycleBin = AddSwitch(form, "cb_RecycleBin", tr("Move deleted files to the recyc&le bin"));
    cb_ImportPopup = AddSwitch(form, "cb_ImportPopup", tr("I&mport popup on media insertion"));
    cb_LogDebug = AddSwitch(form, "cb_LogDebug", tr("Enable logging of &debug messages"));
    cb_LogBroadcast = AddSwitch(form, "cb_LogBroadcast", tr("Enable network &broadcast logging"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttonBox");
    connect(buttons, &QDialogButtonBox::accepted, this, &ConfigDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConfigDialog::reject);
    layout->addWidget(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Runs only after every widget exists, since it writes into each of them.
    Load();
    PrepareDialog(this);
}

QLineEdit* ConfigDialog::AddPath(QFormLayout* form, const char* name, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(360);
    auto* l = new QLabel(label, this);
    // The label's name is "l_" plus the field's, e.g. "l_ScriptPath".
    l->setObjectName(QStringLiteral("l_") + name);
    l->setBuddy(edit);
    form->addRow(l, edit);
    return edit;
}

QSpinBox* ConfigDialog::AddNumber(QFormLayout* form, const char* name, const QString& label,
                                  int min, int max) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(name);
    // A value outside min..max is clamped when Load sets it: a stored port of 0 shows as 1, and
    // Store then writes 1 back.
    spin->setRange(min, max);
    auto* l = new QLabel(label, this);
    l->setObjectName(QStringLiteral("l_") + name);
    l->setBuddy(spin);
    form->addRow(l, spin);
    return spin;
}

QCheckBox* ConfigDialog::AddSwitch(QFormLayout* form, const char* name, const QString& label) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    form->addRow(box);
    return box;
}

void ConfigDialog::Load() {
    // Holding the shared pointer keeps the snapshot alive for all reads below.
    const std::shared_ptr<const AppSettings> settings = app::Config();
    const AppSettings& c = *settings;
    ScriptPath->setText(c.scriptPath);
    ImagePath->setText(c.imagePath);
    VideoPath->setText(c.videoPath);
    RebootTime->setTime(c.rebootTime);
    cb_DailyReboot->setChecked(c.dailyReboot);
    ListenOne->setValue(c.listenOne);
    ListenTwo->setValue(c.listenTwo);
    ScreenOne->setValue(c.screenOne);
    ScreenTwo->setValue(c.screenTwo);
    MidiPort->setValue(c.midiPort);
    MidiAddress->setText(c.midiAddress);
    WebPort->setValue(c.webPort);
    cb_SaveWarning->setChecked(c.saveWarning);
    cb_DeleteWarning->setChecked(c.deleteWarning);
    cb_RecycleBin->setChecked(c.recycleBin);
    cb_ImportPopup->setChecked(c.importPopup);
    cb_LogDebug->setChecked(c.logDebug);
    cb_LogBroadcast->setChecked(c.logBroadcast);
    // Kept so accept can tell whether the network settings were changed while the dialog was open.
    m_openedMidiAddress = c.midiAddress;
    m_openedMidiPort = c.midiPort;
    m_openedListenOne = c.listenOne;
    m_openedListenTwo = c.listenTwo;
}

void ConfigDialog::Store(AppSettings& c) const {
    c.scriptPath = ScriptPath->text();
    c.imagePath = ImagePath->text();
    c.videoPath = VideoPath->text();
    c.rebootTime = RebootTime->time();
    c.dailyReboot = cb_DailyReboot->isChecked();
    c.listenOne = ListenOne->value();
    c.listenTwo = ListenTwo->value();
    c.screenOne = ScreenOne->value();
    c.screenTwo = ScreenTwo->value();
    c.midiPort = MidiPort->value();
    c.midiAddress = MidiAddress->text();
    c.webPort = WebPort->value();
    c.saveWarning = cb_SaveWarning->isChecked();
    c.deleteWarning = cb_DeleteWarning->isChecked();
    c.recycleBin = cb_RecycleBin->isChecked();
    c.importPopup = cb_ImportPopup->isChecked();
    c.logDebug = cb_LogDebug->isChecked();
    c.logBroadcast = cb_LogBroadcast->isChecked();
}

void ConfigDialog::accept() {
    // The workers go on reading the set they hold; the next command, pulse
    // or socket opening takes the new one whole.
    app::EditConfig([this](AppSettings& c) { Store(c); });
    SaveSettings(false);
    // Read again after the edit, so the log switches and the comparison below use the values just
    // stored.
    const std::shared_ptr<const AppSettings> settings = app::Config();
    const AppSettings& c = *settings;
    logcore::SetBroadcast(c.logBroadcast);
    logcore::SetDebug(c.logDebug);
    // Emitted on every OK, whether or not a path was changed.
    emit foldersChanged();
    // Only the multicast address, the MIDI port and the two listen ports count; a changed web port
    // or screen number does not restart the network thread.
    const bool networkChanged =
        c.midiAddress != m_openedMidiAddress || c.midiPort != m_openedMidiPort ||
        c.listenOne != m_openedListenOne || c.listenTwo != m_openedListenTwo;
    // The pointer is loaded once into a local; nothing is posted when it is null, as before the
    // thread starts or after shutdown has cleared it.
    if (NetworkThread* network = app::networkThread; networkChanged && network)
        network->Post(code::NetworkRestart);
    // Closes the dialog with Accepted only after every step above has run.
    QDialog::accept();
}
