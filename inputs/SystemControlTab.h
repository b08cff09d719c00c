#pragma once
// The console's "System Control" tab: the script each engine runs, and the
// event and MIDI clock triggers with the buttons and dialogs that edit them.
//
// Main thread only. The tab works on a trigger table it does not own (the
// main window's); every edit goes through the table, which saves it,
// notifies the browser remotes and emits changed(), upon which the tab
// refills that list. The main window tells the tab when a script started or
// stopped and when the screens changed.

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "inputs/TriggerTable.h"

class QGroupBox;
class QPushButton;
class QTableWidget;

class tabSystemControl : public QWidget {
    Q_OBJECT
  public:
    explicit tabSystemControl(triggers::TriggerTable* table = nullptr, QWidget* parent = nullptr);

    // The table shown and edited; nullptr shows empty lists and edits nothing.
    void SetTriggers(triggers::TriggerTable* table);
    triggers::TriggerTable* Triggers() const { return m_table; }

    // Refills every list.
    void Refresh();
    // Refills "Active Scripts" from the script engines.
    void RefreshScripts();
    // Refills "Event Triggers" and "MIDI Triggers" from the table.
    void RefreshLocals();
    void RefreshClocks();

  private:
    QGroupBox* BuildScriptGroup();
    QGroupBox* BuildLocalGroup();
    QGroupBox* BuildClockGroup();
    QPushButton* AddButton(const char* name, const QString& text, QWidget* parent);
    void OnTableChanged(triggers::TriggerTable::List list);

    // The buttons and double-clicks.
    void CreateLocal();
    void ModifyLocal(int row);
    void DeleteLocal();
    void CreateClock();
    void ModifyClock(int row);
    void DeleteClock();
    void SelectClock(uint32_t frame);

    QPointer<triggers::TriggerTable> m_table;
    QTableWidget* ScriptList = nullptr;
    QTableWidget* LocalList = nullptr;
    QTableWidget* ClockList = nullptr;
};
