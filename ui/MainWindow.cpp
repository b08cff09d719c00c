// The console's construction and the table of posted codes.

#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMenu>
#include <QShortcut>

#include "admin/NetShares.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "inputs/TriggerTable.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "playback/StationTable.h"
#include "ui/HelpWindow.h"
#include "ui/Tabs.h"
#include "ui/UpdateAgent.h"
#include "web/ServerEvents.h"

namespace {
// Main thread: the screen chosen in the console.
StationRef g_currentStation;
// Stays -1, with a null station, until choicePickScreen gets a valid index; the destructor resets
// both.
int g_currentIndex = -1;
}  // namespace

namespace ui {
StationRef CurrentStation() {
    return g_currentStation;
}
int CurrentScreenIndex() {
    return g_currentIndex;
}
}  // namespace ui

MainWindow::MainWindow(LogWindow* logWindow, QWidget* parent)
    : QMainWindow(parent), m_log(logWindow), m_appFont(QApplication::font()) {
    setObjectName("MainWindow");
    resize(1024, 687);
    setWindowIcon(QIcon(":/icons/app.svg"));
    setWhatsThis("MainWindow.html");
    // Parented to the window, so it is deleted with it.
    m_triggers = new triggers::TriggerTable(this);  // the System Control tab shows it
    m_shares = std::make_unique<admin::NetShares>();
    BuildForm();
    BuildMenus();
    // The first call creates the status bar, so it exists from construction on.
    statusBar();
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // Application-wide, so the help key works while any window of the program is active, the log
    // window included.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &MainWindow::handle_HelpKey);
    m_timer.setTimerType(Qt::CoarseTimer);
    // The timer is only set up here; it starts at kFirstInterval.
    m_timer.setInterval(kFirstInterval);
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::OnTimer);
    // A plain child object, deleted with the window, so queued clock calls addressed to it are
    // dropped once the window is gone.
    m_inbox = new QObject(this);
    m_inbox->setObjectName("MainWindowInbox");
    // Single shot: PaintClock runs once each time the timer is started.
    m_clockPaint.setSingleShot(true);
    connect(&m_clockPaint, &QTimer::timeout, this, &MainWindow::PaintClock);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &MainWindow::handle_DiskChanged);
    m_updates = new UpdateAgent(this);
    // Default quit action; SetQuitAction replaces it.
    m_quit = [] { QCoreApplication::quit(); };
    // Registered last, so other threads that reach the window through mainhub find it fully built.
    mainhub::SetMainWindow(this);
}

MainWindow::~MainWindow() {
    // The help window is top level, not a child; the QPointer is null if it has already closed.
    delete m_help;
    // Unregisters only if this window is still the registered one.
    if (mainhub::MainWindow() == this)
        mainhub::SetMainWindow(nullptr);
    // Restores the override cursor so a blank kiosk cursor does not outlive the window.
    if (m_cursorBlanked)
        SetKioskCursor(false);
    g_currentStation = nullptr;
    g_currentIndex = -1;
}

void MainWindow::handle_PostMessage(uint uMessage, quintptr wParam, qintptr lParam) {
    switch (uMessage) {
        case code::StationsReady:
            CompleteInterface();
            break;
        case code::ShowConsole:
            ShowConsole();
            break;
        case code::HideConsole:
            HideConsole();
            break;
        case code::ToggleConsole:
            ToggleConsole();
            break;
        case code::HomeConsole:
            HomeConsole();
            break;
        case code::UpdateStop:
            m_updates->Stop();
            break;
        case code::ForcedExit:
            // Set before Exit so closeEvent accepts the close instead of hiding the console.
            m_closing = true;
            Exit();
            break;
        case code::LogClosed:
            m_actionLogToggle->setChecked(false);
            break;
        case code::Trigger:
            // Both parameters are narrowed to int before reaching the trigger table.
            m_triggers->OnEvent(static_cast<int>(wParam), static_cast<int>(lParam));
            break;
        case code::ScriptStarted:
        case code::ScriptStopped:
            SystemLog(QtDebugMsg, "Script engine %1 %2", wParam,
                      uMessage == code::ScriptStarted ? "started" : "stopped");
            m_systemControl->RefreshScripts();
            PostServerEvent(QStringLiteral("script"));
            break;
        case code::DriveChanged:
            // Drive notices come with their mount point through
            // handle_DriveChanged; the bare code names no drive.
            SystemLog(QtWarningMsg, "Removable drive notice without a drive");
            break;
        default:
            UnknownCode(uMessage, wParam, lParam);
            break;
    }
}

void MainWindow::UnknownCode(uint uMessage, quintptr wParam, qintptr lParam) {
    SystemLog(QtCriticalMsg, "Unknown message %1 posted to the main window", HexCode(uMessage));
    SystemMessage(wParam, lParam, QString());
    // An unknown code ends the program, through the same path as a forced exit.
    m_closing = true;
    Exit();
}

QStringList MainWindow::ImportEntries() const {
    QStringList list;
    // Only actions carrying non-empty data count as import entries; the menu's other entries are
    // left out.
    for (QAction* a : m_menuMedia->actions())
        if (!a->data().toString().isEmpty())
            list << a->text();
    return list;
}

void MainWindow::choicePickScreen(int index) {
    // Out of range gives -1 and null: with three screens, index 3 or the -1 of an empty choice
    // both clear the selection.
    const bool valid = index >= 0 && index < app::screenCount.load();
    g_currentIndex = valid ? index : -1;
    g_currentStation = valid ? app::StationAt(index) : nullptr;
    // The Video Control tab is refreshed on every pick, valid or not.
    m_videoControl->RefreshStatus();
}
