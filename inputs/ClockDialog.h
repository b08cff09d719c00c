#pragma once
// "Create Clock Trigger" / "Modify Clock Trigger": the script a MIDI clock
// trigger starts and its marker (hours, minutes, seconds, frames). OK with a
// script selected stores the trigger through the trigger table under the
// marker's frame, replacing any trigger there; a modified trigger leaves its
// old frame first. OK without a script, and Cancel, change nothing.
//
// Main thread only. The dialog does not own the table, which must outlive it.

#include <QDialog>
#include <cstdint>
#include <optional>

#include "inputs/TriggerTable.h"

class QFormLayout;
class QListWidget;
class QSpinBox;

class ClockDialog : public QDialog {
    Q_OBJECT
  public:
    // Creates a trigger without `frame`; otherwise modifies the trigger
    // stored under `frame`, filled in from it.
    explicit ClockDialog(triggers::TriggerTable& table, std::optional<uint32_t> frame = {},
                         QWidget* parent = nullptr);

    // The frame OK stored the trigger under; nothing until then.
    std::optional<uint32_t> StoredFrame() const { return m_stored; }

  public slots:
    void accept() override;

  private:
    QSpinBox* AddField(QFormLayout* form, const char* name, const QString& label, int max);
    // The modified trigger is still the one the dialog was opened on.
    bool StillOpened() const;

    triggers::TriggerTable& m_table;
    const std::optional<uint32_t> m_frame;
    triggers::ClockTrigger m_original;  // the modified trigger as it was when the dialog opened
    std::optional<uint32_t> m_stored;

    QListWidget* ScriptList = nullptr;
    QSpinBox* Hours = nullptr;
    QSpinBox* Minutes = nullptr;
    QSpinBox* Seconds = nullptr;
    QSpinBox* Frames = nullptr;
};
