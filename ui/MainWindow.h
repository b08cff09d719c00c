#pragma once
// The console and the hub through which every worker reaches the user
// interface: posted codes arrive at handle_PostMessage as queued calls.

#include <QMainWindow>
#include <QTimer>
#include <cstdint>

class LogWindow;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QFileSystemWatcher;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(LogWindow* logWindow, QWidget* parent = nullptr);
    ~MainWindow() override;

    bool Closing() const { return m_closing; }
    int Ticks() const { return m_tick; }
    QMenu* MediaMenu() const { return m_menuMedia; }
    QStringList ImportEntries() const;  // texts of the "Import Drive" entries

public slots:
    void handle_PostMessage(uint uMessage, quintptr wParam, qintptr lParam);
    void handle_TrayMenu();
    void handle_MediaMenu();
    void handle_DiskChanged(const QString& path);
    void choicePickScreen(int index);
    void buttonStopAllScreens();
    void buttonClearAllOverlays();
    void buttonStopAllScripts();

    void on_actionLogToggle_triggered(bool checked);
    void on_actionExit_triggered();
    void on_actionAbout_triggered();

    void ShowConsole();
    void HideConsole();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void BuildMenus();
    void CompleteInterface();
    void OnTimer();
    void Exit(bool forced);
    void DriveChanged(bool inserted, const QString& root);
    void ArmFolderWatchers();
    void ApplyWindowGeometry();
    void SetKioskCursor(bool blank);

    LogWindow* m_log;  // all fields: main thread only
    QComboBox* m_screenChoice = nullptr;
    QLabel* m_midiClock = nullptr;
    QTabWidget* m_tabs = nullptr;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuMedia = nullptr;
    QMenu* m_menuHelp = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_actionLogToggle = nullptr;
    QAction* m_trayHideConsole = nullptr;
    QAction* m_trayShowConsole = nullptr;
    QAction* m_trayHideLog = nullptr;
    QAction* m_trayShowLog = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_timer;
    int m_tick = 0;
    int m_lastMinute = -1;
    int m_changeCounters[3] = {0, 0, 0};  // script, video, image folders
    bool m_closing = false;
    bool m_completed = false;
    bool m_cursorBlanked = false;
};
