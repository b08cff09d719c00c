#pragma once
// "AutoRun Configuration": the start script of kiosk mode, the autostart
// entry that starts the program with -kiosk at login, and the automatic
// login through the display manager. The work is done by admin/KioskSetup.h;
// this dialog shows the state and collects the choice.
//
// Main thread only.

#include <QDialog>

#include "admin/KioskSetup.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class LaunchDialog : public QDialog {
    Q_OBJECT
  public:
    // systemWide: the program runs elevated; the autostart entry is for
    // every user and the automatic login can be set. Else the entry is the
    // current user's and the login is shown but left alone.
    explicit LaunchDialog(bool systemWide, QWidget* parent = nullptr);

    admin::KioskChoice Choice() const;
    // Applies the choice (after OK) and shows a box for each failure.
    void Apply();

  private:
    QGroupBox* BuildScriptGroup();
    QGroupBox* BuildAutoRunGroup();
    QGroupBox* BuildLoginGroup();
    void Fill();
    void LoginToggled(bool checked);

    bool m_systemWide;
    admin::KioskState m_state;  // as read when the dialog was filled

    QComboBox* ScriptPick = nullptr;
    QCheckBox* cb_AutoRun = nullptr;
    QLineEdit* Username = nullptr;
    QCheckBox* cb_AutoLogon = nullptr;
    QLabel* l_LoginNote = nullptr;
};
