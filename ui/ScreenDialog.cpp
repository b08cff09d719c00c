/*
 * Edits one screen record in a modal dialog. The constructor builds the form, Fill copies a record
 * into the widgets, and Record reads them back into a new record when the caller asks. The audio
 * combo lists the devices known when the dialog opens, each with its id as item data; that id is
 * what Fill matches and Record returns. The wipe colour is held in m_color, not in a widget, and
 * changes only through PickColor.
 */
#include "ui/ScreenDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "ui/DialogStyle.h"
#include "ui/FileTable.h"

namespace {
// The spin boxes' range, the same range that ScreenSetup clamps a remote request's coordinates to.
constexpr int kSpinMin = -32768;
constexpr int kSpinMax = 32767;
}  // namespace

ScreenDialog::ScreenDialog(const QString& title, const ScreenRecord* record, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ScreenDialog"));
    setWindowTitle(title);
    setModal(true);

    ScreenName = new QLineEdit(this);
    ScreenName->setObjectName(QStringLiteral("ScreenName"));
    ScreenAudio = new QComboBox(this);
    ScreenAudio->setObjectName(QStringLiteral("ScreenAudio"));
    const std::shared_ptr<const QList<AudioDevice>> devices = app::AudioDevices();
    // A snapshot of the device list: the combo is not refilled if devices change while the dialog
    // is open.
    for (const AudioDevice& d : *devices) ScreenAudio->addItem(d.name, d.id);
    ScreenLeft = AddSpin("ScreenLeft");
    ScreenTop = AddSpin("ScreenTop");
    ScreenWide = AddSpin("ScreenWide");
    ScreenHigh = AddSpin("ScreenHigh");

    WipeSample = new QLabel(this);
    WipeSample->setObjectName(QStringLiteral("WipeSample"));
    WipeSample->setMinimumSize(100, 30);
    WipeSample->setAlignment(Qt::AlignCenter);
    auto* pick = new QPushButton(QStringLiteral("Pick &Color"), this);
    pick->setObjectName(QStringLiteral("ScreenColor"));
    connect(pick, &QPushButton::clicked, this, &ScreenDialog::PickColor);
    ScreenWipe =
        new QCheckBox(QStringLiteral("W&ipe screen when video playback is finished"), this);
    ScreenWipe->setObjectName(QStringLiteral("ScreenWipe"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Screen &Name"), ScreenName);
    form->addRow(QStringLiteral("Screen &Audio"), ScreenAudio);
    auto* rect = new QGridLayout;
    const std::pair<const char*, QSpinBox*> spins[] = {{"&Left", ScreenLeft},
                                                       {"&Top", ScreenTop},
                                                       {"&Width", ScreenWide},
                                                       {"&Height", ScreenHigh}};
    int column = 0;
    for (const auto& [text, spin] : spins) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        // The buddy lets the label's & mnemonic move focus to its spin box.
        label->setBuddy(spin);
        rect->addWidget(label, 0, column);
        rect->addWidget(spin, 1, column++);
    }
    form->addRow(rect);
    auto* colour = new QHBoxLayout;
    colour->addWidget(WipeSample, 1);
    colour->addWidget(pick);
    form->addRow(QStringLiteral("Screen Color"), colour);
    form->addRow(ScreenWipe);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ScreenRecord initial;  // a new screen: empty, at 0, black, wiped, first output
    // An empty id matches no output, so Fill selects the first one.
    initial.audio.clear();
    Fill(record ? *record : initial);
    if (!record)
        ScreenAudio->setCurrentIndex(ScreenAudio->count() > 0 ? 0 : -1);
    PrepareDialog(this);
}

QSpinBox* ScreenDialog::AddSpin(const char* name) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(kSpinMin, kSpinMax);
    spin->setValue(0);
    return spin;
}

void ScreenDialog::Fill(const ScreenRecord& r) {
    ScreenName->setText(r.name);
    // The output whose id is the record's, exactly; else the first stays chosen.
    const int audio = r.audio.isEmpty()
                          ? -1
                          : ScreenAudio->findData(r.audio, Qt::UserRole,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
    // For example, an id that differs only in case finds nothing and selects item 0; an empty
    // combo is left with no selection (-1).
    ScreenAudio->setCurrentIndex(audio >= 0 ? audio : (ScreenAudio->count() > 0 ? 0 : -1));
    m_color = r.color;
    ScreenLeft->setValue(r.left);
    ScreenTop->setValue(r.top);
    ScreenWide->setValue(r.width);
    ScreenHigh->setValue(r.height);
    ScreenWipe->setChecked(r.wipe);
    ShowColorSample(WipeSample, m_color);
}

ScreenRecord ScreenDialog::Record() const {
    ScreenRecord r;
    r.name = ScreenName->text();
    // With no selection, as with no devices at all, the audio id is empty.
    r.audio = ScreenAudio->currentIndex() >= 0 ? ScreenAudio->currentData().toString() : QString();
    r.color = m_color;
    r.wipe = ScreenWipe->isChecked();
    r.left = ScreenLeft->value();
    r.top = ScreenTop->value();
    r.width = ScreenWide->value();
    r.height = ScreenHigh->value();
    return r;
}

void ScreenDialog::PickColor() {
    QColorDialog dialog(m_color, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    PrepareDialog(&dialog);
    // Cancelling leaves m_color and the custom colours untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Custom colours are saved only on OK, before the new colour is shown in the sample.
    SaveCustomColors();
    m_color = dialog.selectedColor();
    ShowColorSample(WipeSample, m_color);
}
