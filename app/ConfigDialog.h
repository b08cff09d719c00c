#pragma once
// The configuration dialog: edits the "Application" group's paths, ports,
// screens of the two command ports, reboot time and switches. OK stores,
// saves, hands the log switches to the log, asks the main window to watch
// the folders again and, when an address or port of the network thread
// changed, asks the network thread to reopen its sockets. Cancel changes
// nothing. Main thread only.

#include <QDialog>

struct AppSettings;
class QCheckBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

class ConfigDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ConfigDialog(QWidget* parent = nullptr);

  public slots:
    void accept() override;

  signals:
    // The media folders may have changed: watch them again.
    void foldersChanged();

  private:
    QLineEdit* AddPath(QFormLayout* form, const char* name, const QString& label);
    QSpinBox* AddNumber(QFormLayout* form, const char* name, const QString& label, int min,
                        int max);
    QCheckBox* AddSwitch(QFormLayout* form, const char* name, const QString& label);
    void Load();
    // Copies every field into `settings`.
    void Store(AppSettings& settings) const;

    QLineEdit* ScriptPath = nullptr;
    QLineEdit* ImagePath = nullptr;
    QLineEdit* VideoPath = nullptr;
    QTimeEdit* RebootTime = nullptr;
    QCheckBox* cb_DailyReboot = nullptr;
    QSpinBox* ListenOne = nullptr;
    QSpinBox* ListenTwo = nullptr;
    QSpinBox* ScreenOne = nullptr;
    QSpinBox* ScreenTwo = nullptr;
    QSpinBox* MidiPort = nullptr;
    QLineEdit* MidiAddress = nullptr;
    QSpinBox* WebPort = nullptr;
    QCheckBox* cb_SaveWarning = nullptr;
    QCheckBox* cb_DeleteWarning = nullptr;
    QCheckBox* cb_RecycleBin = nullptr;
    QCheckBox* cb_ImportPopup = nullptr;
    QCheckBox* cb_LogDebug = nullptr;
    QCheckBox* cb_LogBroadcast = nullptr;

    // The network settings as they were when the dialog opened.
    QString m_openedMidiAddress;
    int m_openedMidiPort = 0;
    int m_openedListenOne = 0;
    int m_openedListenTwo = 0;
};
