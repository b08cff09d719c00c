#pragma once
// "Create Event Trigger" / "Modify Event Trigger": the script an event
// trigger starts, its source, and its number (NETWORK, JOYSTICK, INPUT) or
// time of day (CLOCK). OK with a script selected stores the trigger through
// the trigger table; OK without one, and Cancel, change nothing.
//
// Main thread only. The dialog does not own the table, which must outlive it.

#include <QDialog>

#include "inputs/TriggerTable.h"

class QComboBox;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

class LocalDialog : public QDialog {
    Q_OBJECT
  public:
    // Creates a trigger when `index` is -1; otherwise modifies the trigger
    // at `index` of the table's event triggers, filled in from it.
    explicit LocalDialog(triggers::TriggerTable& table, int index = -1, QWidget* parent = nullptr);

    // True once OK has stored a trigger.
    bool Stored() const { return m_stored; }

  public slots:
    void accept() override;

  private:
    QWidget* BuildValuePages();
    void Fill(const triggers::LocalTrigger& trigger);
    void ShowPageOf(int comboIndex);

    triggers::TriggerTable& m_table;
    const int m_index;
    triggers::LocalTrigger m_original;  // the trigger as it was when the dialog opened
    bool m_stored = false;

    QListWidget* ScriptList = nullptr;
    QComboBox* TriggerSource = nullptr;
    QStackedWidget* m_pages = nullptr;  // 0: the number, 1: the time
    QSpinBox* TriggerNumber = nullptr;
    QTimeEdit* TriggerTime = nullptr;
};
