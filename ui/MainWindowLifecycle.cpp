// Completing the console when the stations are ready, the housekeeping
// timer, and the orderly exit.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include "admin/NetShares.h"
#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "inputs/TriggerTable.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/ShutdownFlag.h"
#include "ui/AppFont.h"
#include "ui/MainWindow.h"
#include "ui/Tabs.h"
#include "ui/UpdateAgent.h"

void MainWindow::CompleteInterface() {
    if (m_completed) {
        SystemLog(QtWarningMsg, "The stations-ready notice arrived twice");
        return;
    }
    m_completed = true;
    ReadWindowState();
    if (!app::elevated) {
        // Sharing and installing an update change the system. AutoRun stays:
        // a user can start kiosk mode at their own login (the automatic
        // login needs elevated rights; its dialog says so).
        m_actionShare->setEnabled(false);
        m_actionUpdate->setEnabled(false);
    }
    BuildTray();
    AddMountedDrives();
    // The tabs initialise themselves here, in tab order, as their features arrive.
    if (app::settings) {
        m_videoControl->LoadTabSettings(*app::settings);
        m_overlayImage->LoadTabSettings(*app::settings);
        m_overlayText->LoadTabSettings(*app::settings);
        m_triggers->Load(*app::settings);
        m_triggers->SetStore(app::settings);
    }
    m_scriptEditor->LoadTabSettings();
    m_systemControl->Refresh();  // loading the lists does not announce them
    m_screenSetup->RefreshScreenList();
    m_log->setWindowTitle(app::internalName + " Log Window");
    setWindowTitle(app::productName);
    ApplyWindowGeometry();
    ApplyApplicationFont(m_appFont);
    FillScreenChoice();
    ArmFolderWatchers();
    // Without elevated rights sharing stays off, whatever the file says.
    m_shares->Load(app::elevated);
    m_shares->Start();
    m_tick = 0;
    m_timer.setInterval(kFirstInterval);
    m_timer.start();
}

void MainWindow::ReadWindowState() {
    QSettings* s = app::settings;
    if (!s) {
        m_appFont = DefaultApplicationFont();
        return;
    }
    s->beginGroup("MainWindow");
    int tab = s->value("ActiveTab", 0).toInt();
    if (tab >= 0 && tab < m_tabs->count())
        m_tabs->setCurrentIndex(tab);
    m_savedGeometry = QRect(s->value("Window.X", 0).toInt(), s->value("Window.Y", 0).toInt(),
                            s->value("Window.W", 0).toInt(), s->value("Window.H", 0).toInt());
    m_appFont = ParseFontDescription(s->value("Font").toString());
    s->endGroup();
    m_actionLogToggle->setChecked(s->value("LogWindow/LogVisible", false).toBool());
}

void MainWindow::ApplyWindowGeometry() {
    QRect logRect(20, 20, 800, 800);
    if (QSettings* s = app::settings) {
        s->beginGroup("LogWindow");
        logRect = QRect(s->value("Window.X", 20).toInt(), s->value("Window.Y", 20).toInt(),
                        s->value("Window.W", 800).toInt(), s->value("Window.H", 800).toInt());
        s->endGroup();
    }
    m_log->move(logRect.topLeft());
    if (logRect.width() > 0 && logRect.height() > 0)
        m_log->resize(logRect.size());
    // A stored size below 101 x 101 is no usable window: keep the default.
    if (m_savedGeometry.width() >= 101 && m_savedGeometry.height() >= 101) {
        move(m_savedGeometry.topLeft());
        resize(m_savedGeometry.size());
    }
}

void MainWindow::OnTimer() {
    ++m_tick;
    if (m_tick == 1) {
        if (app::kioskMode.load())
            SetKioskCursor(true);
        else
            ShowConsole();
    }
    if (m_tick == 2)
        m_timer.setInterval(kTickInterval);
    // Tick 20 promotes the tray icon where the desktop hides new ones; ours needs nothing.
    if (m_clockTick >= 0 && m_tick - m_clockTick >= kClockHoldTicks) {
        ShowClock(QStringLiteral("00:00:00.00"));
        m_clockTick = -1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (now.time().minute() != m_lastMinute) {
        m_lastMinute = now.time().minute();
        CheckClockEvents(now);
    }
    if (isVisible())
        m_videoControl->RefreshStatus();
    if (m_tick % kRefreshTicks == 0) {
        for (MediaFolder f : {MediaFolder::Script, MediaFolder::Video, MediaFolder::Image}) {
            int& pending = m_changes[static_cast<int>(f)];
            if (pending == 0)
                continue;
            RefreshList(f);
            pending = 0;
        }
    }
}

void MainWindow::CheckClockEvents(const QDateTime& now) {
    SystemLog(QtInfoMsg, "Checking clock events %1", now.time().minute());
    m_triggers->OnMinute(now);
}

void MainWindow::on_actionExit_triggered() {
    Exit();
}

void MainWindow::Exit() {
    if (m_exited)
        return;
    if (!m_closing && !ConfirmUnsavedScript())
        return;
    if (m_exited)  // a forced exit came while the question was open
        return;
    m_closing = true;
    m_exited = true;
    // From here on the workers stop asking the main thread for new work.
    app::BeginShutdown();
    m_updates->Stop();
    m_timer.stop();
    if (m_tray)
        m_tray->hide();
    CloseHelp();
    SaveWindowState();
    if (QSettings* s = app::settings) {
        m_videoControl->SaveTabSettings(*s);
        m_overlayImage->SaveTabSettings(*s);
        m_overlayText->SaveTabSettings(*s);
        m_scriptEditor->SaveTabSettings();
        FlushSettings(*s);
    }
    m_shares->RemoveAll();  // this run's shares and account
    if (m_quit)
        m_quit();
}

// True when the exit may go on: the script editor holds no unsaved change,
// or the operator answered Yes to losing it.
bool MainWindow::ConfirmUnsavedScript() {
    if (m_scriptEditor->ChangeCount() == 0)
        return true;
    const int answer = ShowMessageBox(
        QMessageBox::Warning, QStringLiteral("Script Editor Changed"),
        QStringLiteral("The script in the editor has been changed and not saved.\n\nAre you sure "
                       "you want to close the application?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this);
    return answer == QMessageBox::Yes;
}

void MainWindow::SaveWindowState() {
    QSettings* s = app::settings;
    if (!s)
        return;
    s->beginGroup("MainWindow");
    s->setValue("ActiveTab", m_tabs->currentIndex());
    s->setValue("Window.X", x());
    s->setValue("Window.Y", y());
    s->setValue("Window.W", width());
    s->setValue("Window.H", height());
    s->setValue("Font", m_appFont.toString());
    s->endGroup();
    s->beginGroup("LogWindow");
    s->setValue("LogVisible", m_actionLogToggle->isChecked());
    s->setValue("Window.X", m_log->x());
    s->setValue("Window.Y", m_log->y());
    s->setValue("Window.W", m_log->width());
    s->setValue("Window.H", m_log->height());
    s->endGroup();
    FlushSettings(*s);
}
