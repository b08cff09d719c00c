#pragma once
// The console and the hub through which every worker reaches the user
// interface: posted codes arrive at handle_PostMessage as queued calls, the
// other "handle_" slots are queued or blocking queued calls (see
// ui/MainCalls.h for the helpers other threads use).
//
// Everything here runs on the main thread; every field below belongs to it.

#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTime>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/Documents.h"
#include "platform/MountWatcher.h"
#include "playback/StationTable.h"

struct CopyJob;
class HelpWindow;
class LogWindow;
class ShareDialog;
namespace admin {
class NetShares;
}
class PlayStation;
class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class UpdateAgent;
class tabOverlayImage;
class tabOverlayText;
class tabScreenSetup;
class tabScriptEditor;
class tabSystemControl;
class tabVideoControl;
namespace triggers {
class TriggerTable;
}

// The media folders, in the order they are watched.
enum class MediaFolder { Script = 0, Video = 1, Image = 2 };

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(LogWindow* logWindow, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int kFirstInterval = 100;  // ms, ticks 1 and 2
    static constexpr int kTickInterval = 250;   // ms, from tick 2 on
    static constexpr int kClockHoldTicks = 4;   // MIDI clock shown without timecode
    static constexpr int kRefreshTicks = 4;     // folder lists refreshed at most this often
    static constexpr int kClockPaintMs = 100;   // the MIDI clock is redrawn at most this often

    // Observers (main thread).
    bool Closing() const { return m_closing; }
    bool Completed() const { return m_completed; }
    int Ticks() const { return m_tick; }
    int TimerInterval() const { return m_timer.interval(); }
    QMenu* MediaMenu() const { return m_menuMedia; }
    QMenu* TrayMenu() const { return m_trayMenu; }
    QStringList ImportEntries() const;  // texts of the "Import Drive" entries
    // The MIDI clock's text: the last timecode, or "00:00:00.00". The label
    // shows it within kClockPaintMs.
    QString MidiClockText() const { return m_clockText; }
    // How often each folder's list has been refreshed.
    int ListRefreshes(MediaFolder folder) const { return m_refreshes[static_cast<int>(folder)]; }
    int PendingChanges(MediaFolder folder) const { return m_changes[static_cast<int>(folder)]; }
    UpdateAgent* Updates() const { return m_updates; }
    triggers::TriggerTable* Triggers() const { return m_triggers; }
    // The network shares of this run (account, shares and their flags).
    admin::NetShares& Shares() const { return *m_shares; }
    // Where frequent queued calls (MIDI timecode) are delivered: a plain
    // object of the main thread, so they skip the window's event filters.
    QObject* Inbox() const { return m_inbox; }
    QFont ApplicationFont() const { return m_appFont; }
    // The open help window, null when none.
    HelpWindow* Help() const;

    // Injection points for tests: what ends the event loop, and the mount
    // table read when the interface completes.
    void SetQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }
    void SetMountTable(const QString& path, const DeviceTree& devices = {}) {
        m_mountTable = path;
        m_devices = devices;
    }
    // Whether the desktop shows a system tray (asked when the console is closed).
    void SetTrayProbe(std::function<bool()> probe) { m_trayProbe = std::move(probe); }

    // Watches the three media folders again (also after the configuration dialog).
    void ArmFolderWatchers();
    // Refills the screen choice from the screen table.
    void FillScreenChoice();

  public slots:
    void handle_PostMessage(uint uMessage, quintptr wParam, qintptr lParam);
    void handle_PopupMessage(QtMsgType argType, QString argHeader, QString argMessage);
    void handle_QueryStatus(int iScreen);
    void handle_QueryConfig();
    ConfigVerbResult handle_ModifyConfig(QByteArray rawJson);
    void handle_ClockMessage(QTime timecode);
    void handle_ScreenConfig();
    void handle_HelpClosed();
    void handle_DiskChanged(const QString& path);
    // A removable drive mounted (arrived) or unmounted at `mountPoint`.
    void handle_DriveChanged(bool arrived, QString mountPoint);
    void handle_MediaMenu();
    void handle_TrayMenu();
    void handle_HelpKey();

    void choicePickScreen(int index);
    void buttonStopAllScreens();
    void buttonClearAllOverlays();
    void buttonStopAllScripts();

    void on_actionLogToggle_triggered(bool checked);
    void on_actionNetwork_triggered();
    void on_actionFont_triggered();
    void on_actionConfig_triggered();
    void on_actionLaunch_triggered();
    void on_actionShare_triggered();
    void on_actionExit_triggered();
    void on_actionUpdate_triggered();
    void on_actionAbout_triggered();
    void on_actionExport_triggered();
    void on_actionHelp_triggered();

    void ShowConsole();
    void HideConsole();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Form (MainWindowForm.cpp).
    void BuildForm();
    QWidget* BuildScreenGroup(QWidget* parent);
    QWidget* BuildSystemGroup(QWidget* parent);
    QWidget* BuildClockGroup(QWidget* parent);
    void BuildTabs(QWidget* parent);
    void BuildMenus();
    void BuildTray();

    // Life cycle (MainWindowLifecycle.cpp).
    void CompleteInterface();
    void ReadWindowState();
    void ApplyWindowGeometry();
    void OnTimer();
    void CheckClockEvents(const QDateTime& now);
    void ShowClock(const QString& text);
    void PaintClock();
    void Exit();
    bool ConfirmUnsavedScript();
    void SaveWindowState();

    // Console (MainWindowConsole.cpp).
    void ToggleConsole();
    void HomeConsole();
    void MinimizeConsole();
    void BringToFront();
    void SetKioskCursor(bool blank);

    // Folders and drives.
    void RefreshList(MediaFolder folder);
    void DriveChanged(bool inserted, const QString& root);
    void AddMountedDrives();
    void OpenImport(const QString& root);

    // Media import and export (MainWindowMedia.cpp).
    void ShowImportDialog(const QString& root);
    void StartCopy(const QString& title, const QList<CopyJob>& jobs, bool overwrite);
    // Help window (MainWindowHelp.cpp).
    void OpenHelp(const QString& page);
    void CloseHelp();

    // Administration (MainWindowAdmin.cpp).
    void ApplyShareDialog(const ShareDialog& dialog);

    void UnknownCode(uint uMessage, quintptr wParam, qintptr lParam);

    LogWindow* m_log;
    QComboBox* m_screenChoice = nullptr;
    QLabel* m_midiClock = nullptr;
    QTabWidget* m_tabs = nullptr;
    tabVideoControl* m_videoControl = nullptr;
    tabOverlayImage* m_overlayImage = nullptr;
    tabOverlayText* m_overlayText = nullptr;
    tabScriptEditor* m_scriptEditor = nullptr;
    tabScreenSetup* m_screenSetup = nullptr;
    tabSystemControl* m_systemControl = nullptr;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuMedia = nullptr;
    QMenu* m_menuHelp = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_actionLogToggle = nullptr;
    QAction* m_actionLaunch = nullptr;
    QAction* m_actionShare = nullptr;
    QAction* m_actionUpdate = nullptr;
    QAction* m_trayHideConsole = nullptr;
    QAction* m_trayShowConsole = nullptr;
    QAction* m_trayHideLog = nullptr;
    QAction* m_trayShowLog = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    UpdateAgent* m_updates = nullptr;
    triggers::TriggerTable* m_triggers = nullptr;  // the event and MIDI clock triggers
    QObject* m_inbox = nullptr;                    // child: receiver of frequent queued calls
    QPointer<HelpWindow> m_help;  // the open help window (top level, deleted on close)
    QTimer m_timer;
    QTimer m_clockPaint;         // single shot: the clock's next redraw
    QElapsedTimer m_clockShown;  // since the clock label was last set
    QString m_clockText = QStringLiteral("00:00:00.00");
    std::function<void()> m_quit;
    std::function<bool()> m_trayProbe;  // QSystemTrayIcon::isSystemTrayAvailable unless set
    QString m_mountTable = QStringLiteral("/proc/self/mounts");
    DeviceTree m_devices;  // where the mount table's block devices are looked up

    // Window state read when the interface completes.
    QRect m_savedGeometry;  // Window.X/Y/W/H of group "MainWindow"
    QFont m_appFont;

    int m_tick = 0;
    int m_lastMinute = -1;
    int m_clockTick = -1;            // tick at which the last timecode arrived; -1 none
    int m_changes[3] = {0, 0, 0};    // change counters: script, video, image
    int m_refreshes[3] = {0, 0, 0};  // list refreshes done, per folder
    bool m_closing = false;          // set by Exit and by the forced exit
    bool m_exited = false;           // the exit sequence has run
    bool m_completed = false;
    bool m_cursorBlanked = false;
    std::unique_ptr<admin::NetShares> m_shares;  // network sharing of this run
};

namespace ui {
// Main thread: the station chosen in the screen choice (null without
// screens) and its index (-1 without screens).
StationRef CurrentStation();
int CurrentScreenIndex();
}  // namespace ui
