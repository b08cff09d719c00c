// The main window's side of the help window: the help key, the "View Help"
// entry, and the window's end. Main thread only.

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>

#include "app/Globals.h"
#include "platform/Log.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

namespace {
// No editing, and a single click opens the entry as activation does.
void ActivateOnClick(QAbstractItemView* view) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(view, &QAbstractItemView::clicked, view, &QAbstractItemView::activated);
}
}  // namespace

void MainWindow::handle_HelpKey() {
    QString page;
    for (QWidget* w = QApplication::focusWidget(); w && page.isEmpty(); w = w->parentWidget())
        page = w->whatsThis();
    if (page.isEmpty())
        page = whatsThis();
    SystemLog(QtDebugMsg, "Help page %1 requested", page);
    OpenHelp(page);
}

void MainWindow::on_actionHelp_triggered() {
    OpenHelp(QString());
}

void MainWindow::handle_HelpClosed() {
    m_help = nullptr;
}

// Opens the help window at `page` (the start page when empty): created on
// first use, shown, raised and activated later.
void MainWindow::OpenHelp(const QString& page) {
    if (m_help) {
        m_help->OpenPage(page);
        m_help->show();
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    m_help = new HelpWindow(m_appFont);
    m_help->setWindowTitle(app::internalName + " Help");
    ActivateOnClick(m_help->Engine()->contentWidget());
    ActivateOnClick(m_help->Engine()->indexWidget());
    m_help->OpenPage(page);
    m_help->show();
    connect(m_help, &QObject::destroyed, this, &MainWindow::handle_HelpClosed);
}

// The exit closes the help window while the settings still exist, so its
// geometry is kept; the destructor deletes one that is still there.
void MainWindow::CloseHelp() {
    if (m_help)
        m_help->close();
}

HelpWindow* MainWindow::Help() const {
    return m_help;
}
