#pragma once
// The console's "Video Control" tab: the selected screen's playback state,
// its transport (stop, pause or resume, restart, skip, seek, wipe, volume)
// and the videos folder, from which a file is played, cross-faded or queued.
//
// Main thread only; every widget and field below belongs to it. The tab keeps
// no playback state: it shows the station's status snapshot
// (PlayStation::Status()) at each refresh and reaches the station only
// through its operations and thread messages, which never block.

#include <QColor>
#include <QWidget>

#include "ui/StatusObject.h"

class PlayStation;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSlider;
class QSpinBox;
class QTableWidget;

class tabVideoControl : public QWidget {
    Q_OBJECT
  public:
    explicit tabVideoControl(QWidget* parent = nullptr);

    // Redraws the status group and the button states from the selected screen.
    void RefreshStatus();
    // Logs the refresh, then refills the video table (the folder changed).
    void RefreshFiles();
    // Writes the screen status members of the status document for `screen`
    // (0-based); nothing when that screen has no station.
    static void FillStatusObject(int screen);
    // The "VideoControl" group of the settings.
    void LoadTabSettings(QSettings& settings);
    void SaveTabSettings(QSettings& settings) const;

    QColor WipeColor() const { return m_wipeColor; }

  private:
    // Form (VideoControlForm.cpp).
    QWidget* BuildStatusColumn();
    QGroupBox* BuildStatusGroup();
    QGroupBox* BuildPlaybackGroup();
    QGroupBox* BuildPositionGroup();
    QGroupBox* BuildVolumeGroup();
    QGroupBox* BuildWipeGroup();
    QGroupBox* BuildFilesGroup();
    QWidget* BuildFileColumn();
    QGroupBox* BuildTimeGroup(const QString& title, const char* prefix, QSpinBox* spins[4]);
    QGroupBox* BuildFadeGroup();
    QPushButton* AddButton(const char* name, const QString& text, QWidget* parent);
    void Connect();

    // Actions (VideoControlActions.cpp).
    void Toggle();
    void SkipBy(int direction);
    void SeekTo(player::Time position);
    void CaptureSeek();
    void ZeroSeek();
    void Wipe();
    void PickWipeColor();
    void OnScreenVolume(int value);
    enum class StartKind { Play, Fade, Queue };
    void StartFile(StartKind how);
    void DeleteFile();
    void FillTable();
    void ShowWipeSample();
    void ShowVolumeTitles();
    void ShowButtons(int state);
    void SetSeekParts(const TimeParts& parts);
    TimeParts Parts(QSpinBox* const spins[4]) const;

    QColor m_wipeColor{0, 0, 0};

    QLineEdit* PlayFile = nullptr;
    QLineEdit* PlayLength = nullptr;
    QLineEdit* PlayClock = nullptr;
    QLineEdit* PlayGroup = nullptr;
    QLineEdit* PlayQueue = nullptr;
    QCheckBox* PlayLoop = nullptr;
    QPushButton* PlayerRestart = nullptr;
    QPushButton* PlayerToggle = nullptr;
    QPushButton* PlayerStop = nullptr;
    QPushButton* SkipReverse = nullptr;
    QSpinBox* SkipSeconds = nullptr;
    QPushButton* SkipForward = nullptr;
    QPushButton* SeekPosition = nullptr;
    QPushButton* SeekCapture = nullptr;
    QPushButton* SeekZero = nullptr;
    QSpinBox* Seek[4] = {};  // SeekHours, SeekMinutes, SeekSeconds, SeekFrames
    QGroupBox* VolumeGroup = nullptr;
    QSlider* ScreenVolume = nullptr;
    QPushButton* PlayerWipe = nullptr;
    QPushButton* WipeColorButton = nullptr;
    QLabel* WipeSample = nullptr;
    QTableWidget* VideoList = nullptr;
    QPushButton* RefreshVideo = nullptr;
    QPushButton* PlaySelection = nullptr;
    QPushButton* FadeSelection = nullptr;
    QPushButton* QueueSelection = nullptr;
    QPushButton* DeleteSelection = nullptr;
    QCheckBox* LoopPlayback = nullptr;
    QSpinBox* Offset[4] = {};  // OffsetHours ... OffsetFrames
    QSpinBox* Finish[4] = {};  // FinishHours ... FinishFrames
    QSpinBox* StepSize = nullptr;
    QSpinBox* StepDelay = nullptr;
    QComboBox* SyncGroup = nullptr;
    QGroupBox* PlayVolumeGroup = nullptr;
    QSlider* PlayVolume = nullptr;
};
