/*
 * Builds a modal editor for one MIDI clock trigger: a script list beside four wrapping spin boxes
 * for hours, minutes, seconds and frames. When opened on a frame, the constructor copies that
 * table entry into the fields and keeps it as m_original. accept checks the script name, then
 * checks that the entry has not changed since the dialog opened, and only then stores through the
 * table. StoredFrame reports the frame only when the store succeeded.
 */
#include "inputs/ClockDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

#include "inputs/MidiTimecode.h"
#include "inputs/ScriptChoice.h"
#include "platform/Log.h"
#include "ui/DialogStyle.h"

ClockDialog::ClockDialog(triggers::TriggerTable& table, std::optional<uint32_t> frame,
                         QWidget* parent)
    : QDialog(parent), m_table(table), m_frame(frame) {
    setObjectName(QStringLiteral("ClockDialog"));
    setWindowTitle(frame ? QStringLiteral("Modify Clock Trigger")
                         : QStringLiteral("Create Clock Trigger"));
    setModal(true);

    ScriptList = triggers::MakeScriptList(this);
    auto* scriptLabel = new QLabel(QStringLiteral("&Trigger Script"), this);
    scriptLabel->setBuddy(ScriptList);
    auto* scripts = new QVBoxLayout;
    scripts->addWidget(scriptLabel);
    scripts->addWidget(ScriptList, 1);

    auto* form = new QFormLayout;
    // The maxima hold one day at 30 frames a second: 23:59:59 and frames 0 to 29.
    Hours = AddField(form, "Hours", QStringLiteral("&Hours"), 23);
    Minutes = AddField(form, "Minutes", QStringLiteral("&Minutes"), 59);
    Seconds = AddField(form, "Seconds", QStringLiteral("&Seconds"), 59);
    Frames = AddField(form, "Frames", QStringLiteral("&Frames"), 29);
    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(scripts, 1);
    columns->addLayout(fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ClockDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ClockDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    // A frame missing from the table leaves every field at zero and m_original default-built, so
    // StillOpened will fail on OK.
    if (frame) {
        const auto it = table.Clocks().find(*frame);
        if (it != table.Clocks().end()) {
            m_original = it->second;
            const QTime& marker = it->second.marker;
            triggers::SelectScript(ScriptList, it->second.script);
            Hours->setValue(marker.hour());
            Minutes->setValue(marker.minute());
            Seconds->setValue(marker.second());
            // Frames sit in the marker's millisecond field; setValue clamps anything above 29 to
            // the spin box range.
            Frames->setValue(marker.msec());
        }
    }
    PrepareDialog(this);
}

QSpinBox* ClockDialog::AddField(QFormLayout* form, const char* name, const QString& label,
                                int max) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(0, max);
    // Wrapping means stepping past the maximum returns to 0 without carrying into the next field.
    spin->setWrapping(true);
    spin->setMinimumWidth(90);
    auto* l = new QLabel(label, this);
    l->setBuddy(spin);
    form->addRow(l, spin);
    return spin;
}

bool ClockDialog::StillOpened() const {
    // Called only when m_frame holds a value; accept tests m_frame first.
    const auto it = m_table.Clocks().find(*m_frame);
    return it != m_table.Clocks().end() && it->second.script == m_original.script &&
           it->second.marker == m_original.marker;
}

void ClockDialog::accept() {
    const QString script = triggers::SelectedScript(ScriptList);
    if (script.isEmpty()) {
        QDialog::accept();  // nothing chosen, nothing changes
        return;
    }
    triggers::ClockTrigger trigger;
    trigger.script = script;
    // The frame travels in the milliseconds field.
    trigger.marker = QTime(Hours->value(), Minutes->value(), Seconds->value(), Frames->value());
    // A rejected name is logged and stored nowhere, so m_stored stays empty.
    if (!triggers::IsBareScriptName(script)) {
        SystemLog(QtWarningMsg, "MIDI trigger not stored: invalid script name \"%1\"", script);
    } else if (m_frame && !StillOpened()) {
        // The browser remote changed it while the dialog was open.
        SystemLog(QtWarningMsg, "MIDI trigger %1 changed while it was edited: not modified",
                  midi::FrameText(*m_frame));
    } else if (m_table.StoreClock(trigger, m_frame ? &*m_frame : nullptr)) {
        // Set only when StoreClock reports success, which is why StoredFrame can be empty after
        // OK.
        m_stored = midi::FrameNumber(trigger.marker);
    }
    // Every branch closes as accepted, so callers must read StoredFrame to learn whether anything
    // was stored.
    QDialog::accept();
}
