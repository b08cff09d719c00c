// Showing and hiding the console, kiosk mode, closing, the tray menu and the
// log window toggle.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QSettings>
#include <QSystemTrayIcon>

#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "playback/PlayStation.h"
#include "ui/MainWindow.h"
#include "ui/StationRequests.h"

void MainWindow::ShowConsole() {
    if (m_actionLogToggle->isChecked()) {
        m_log->setWindowState(m_log->windowState() & ~Qt::WindowMinimized);
        m_log->show();
    }
    BringToFront();
    if (app::kioskMode.load()) {
        SetKioskCursor(false);
        app::kioskMode.store(false);
        PostToStations(stationmsg::LeaveKiosk);
    }
    show();
    raise();
    activateWindow();
    setFocus();
    QCursor::setPos(mapToGlobal(rect().center()));
}

void MainWindow::BringToFront() {
    // The toolkit's counterpart of a top-most bounce: un-minimise and raise
    // without moving or resizing; activation follows in ShowConsole.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isVisible())
        raise();
}

void MainWindow::HideConsole() {
    if (m_actionLogToggle->isChecked())
        m_log->hide();
    hide();
}

void MainWindow::MinimizeConsole() {
    if (m_log->isVisible())
        m_log->showMinimized();
    showMinimized();
}

void MainWindow::ToggleConsole() {
    if (isVisible())
        HideConsole();
    else
        ShowConsole();
}

void MainWindow::HomeConsole() {
    ShowConsole();
    move(10, 10);
    m_log->move(40, 40);
}

void MainWindow::SetKioskCursor(bool blank) {
    // An application-wide blank cursor covers every window of ours,
    // including the screens' windows.
    if (blank && !m_cursorBlanked) {
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        m_cursorBlanked = true;
    } else if (!blank && m_cursorBlanked) {
        QApplication::restoreOverrideCursor();
        m_cursorBlanked = false;
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    PaintClock();  // a hidden console's clock is not kept up to date
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (!isVisible()) {
        ShowConsole();
        return;
    }
    // A hidden console comes back from the tray icon. Without a tray (GNOME
    // has none) and without hot keys (Wayland) nothing on the desktop could
    // bring it back, so there it is only minimised, to the task bar or dock.
    const bool tray = m_trayProbe ? m_trayProbe() : QSystemTrayIcon::isSystemTrayAvailable();
    if (tray)
        HideConsole();
    else
        MinimizeConsole();
}

void MainWindow::handle_TrayMenu() {
    const bool mainVisible = isVisible();
    const bool logVisible = m_log->isVisible();
    m_trayHideConsole->setVisible(mainVisible);
    m_trayShowConsole->setVisible(!mainVisible);
    m_trayHideLog->setVisible(logVisible);
    m_trayShowLog->setVisible(!logVisible);
}

void MainWindow::on_actionLogToggle_triggered(bool checked) {
    m_actionLogToggle->setChecked(checked);
    if (checked)
        m_log->show();
    else
        m_log->hide();
    if (QSettings* s = app::settings) {
        s->setValue("LogWindow/LogVisible", checked);
        FlushSettings(*s);
    }
}
