#pragma once
// "Create Video Screen" / "Modify Video Screen": one screen record (name,
// audio output, window rectangle, wipe colour and wipe flag). The dialog
// only edits a copy; the caller applies it on OK.
//
// Main thread only.

#include <QColor>
#include <QDialog>

#include "app/Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class ScreenDialog : public QDialog {
    Q_OBJECT
  public:
    // A new screen's defaults when `record` is null; else filled from it.
    ScreenDialog(const QString& title, const ScreenRecord* record, QWidget* parent = nullptr);

    // The fields as a record (name as typed, audio id of the chosen output).
    ScreenRecord Record() const;

  private:
    QSpinBox* AddSpin(const char* name);
    void Fill(const ScreenRecord& record);
    void PickColor();

    QColor m_color{0, 0, 0};  // the dialog's colour

    QLineEdit* ScreenName = nullptr;
    QComboBox* ScreenAudio = nullptr;
    QSpinBox* ScreenLeft = nullptr;
    QSpinBox* ScreenTop = nullptr;
    QSpinBox* ScreenWide = nullptr;
    QSpinBox* ScreenHigh = nullptr;
    QLabel* WipeSample = nullptr;
    QCheckBox* ScreenWipe = nullptr;
};
