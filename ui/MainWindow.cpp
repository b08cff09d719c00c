#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/LogWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/Log.h"
#include "platform/MainHub.h"
#include "platform/MessageBox.h"
#include "ui/Tabs.h"

MainWindow::MainWindow(LogWindow* logWindow, QWidget* parent) : QMainWindow(parent), m_log(logWindow) {
    setObjectName("MainWindow");
    resize(1024, 687);
    setWindowIcon(QIcon(":/icons/app.svg"));
    setWhatsThis("MainWindow.html");
    BuildForm();
    BuildMenus();
    statusBar();
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &MainWindow::OnTimer);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MainWindow::handle_DiskChanged);
    mainhub::SetMainWindow(this);
}

MainWindow::~MainWindow() {
    mainhub::SetMainWindow(nullptr);
    if (m_cursorBlanked) SetKioskCursor(false);
}

void MainWindow::BuildForm() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* row = new QHBoxLayout();

    auto* screenGroup = new QGroupBox(tr("Screen Selection"), central);
    auto* screenLayout = new QHBoxLayout(screenGroup);
    m_screenChoice = new QComboBox(screenGroup);
    m_screenChoice->setObjectName("ScreenChoice");
    m_screenChoice->setMinimumWidth(250);
    screenLayout->addWidget(m_screenChoice);
    connect(m_screenChoice, &QComboBox::currentIndexChanged, this, &MainWindow::choicePickScreen);

    auto* systemGroup = new QGroupBox(tr("System Controls"), central);
    auto* systemLayout = new QHBoxLayout(systemGroup);
    struct ButtonDef {
        const char* name;
        const char* text;
        void (MainWindow::*slot)();
    };
    const ButtonDef buttons[] = {
        {"StopAllScreens", "Stop All Screens", &MainWindow::buttonStopAllScreens},
        {"ClearAllOverlays", "Clear All Overlays", &MainWindow::buttonClearAllOverlays},
        {"StopAllScripts", "Stop All Scripts", &MainWindow::buttonStopAllScripts},
    };
    for (const ButtonDef& b : buttons) {
        auto* button = new QPushButton(tr(b.text), systemGroup);
        button->setObjectName(b.name);
        button->setMinimumWidth(120);
        connect(button, &QPushButton::clicked, this, b.slot);
        systemLayout->addWidget(button);
    }

    auto* clockGroup = new QGroupBox(tr("MIDI Clock"), central);
    auto* clockLayout = new QHBoxLayout(clockGroup);
    m_midiClock = new QLabel("00:00:00.00", clockGroup);
    m_midiClock->setObjectName("MidiClock");
    m_midiClock->setTextFormat(Qt::PlainText);
    m_midiClock->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont clockFont("Consolas", 20);
    clockFont.setStyleHint(QFont::Monospace);
    m_midiClock->setFont(clockFont);
    m_midiClock->setProperty("customFont", true);
    clockLayout->addWidget(m_midiClock);

    row->addWidget(screenGroup);
    row->addWidget(systemGroup);
    row->addWidget(clockGroup);
    layout->addLayout(row);

    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName("TabWidget");
    m_tabs->setUsesScrollButtons(false);
    m_tabs->addTab(new tabVideoControl(m_tabs), tr("Video Control"));
    m_tabs->addTab(new tabOverlayImage(m_tabs), tr("Overlay Image"));
    m_tabs->addTab(new tabOverlayText(m_tabs), tr("Overlay Text"));
    m_tabs->addTab(new tabScriptEditor(m_tabs), tr("Script Editor"));
    m_tabs->addTab(new tabSystemControl(m_tabs), tr("System Control"));
    m_tabs->addTab(new tabScreenSetup(m_tabs), tr("Screen Setup"));
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);
}

void MainWindow::BuildMenus() {
    m_menuFile = menuBar()->addMenu(tr("&File"));
    m_menuFile->setObjectName("menuFile");
    m_menuMedia = menuBar()->addMenu(tr("&Media"));
    m_menuMedia->setObjectName("menuMedia");
    m_menuHelp = menuBar()->addMenu(tr("&Help"));
    m_menuHelp->setObjectName("menuHelp");

    auto add = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    m_actionLogToggle = add(m_menuFile, "actionLogToggle", tr("Show &Log Window"));
    m_actionLogToggle->setCheckable(true);
    connect(m_actionLogToggle, &QAction::triggered, this, &MainWindow::on_actionLogToggle_triggered);
    // Dialogs that are not built yet keep their actions disabled.
    add(m_menuFile, "actionNetwork", tr("&Network Security..."))->setEnabled(false);
    add(m_menuFile, "actionFont", tr("Application &Font..."))->setEnabled(false);
    add(m_menuFile, "actionLaunch", tr("&AutoRun Setup..."))->setEnabled(false);
    add(m_menuFile, "actionConfig", tr("&Configuration..."))->setEnabled(false);
    m_menuFile->addSeparator();
    connect(add(m_menuFile, "actionExit", tr("E&xit")), &QAction::triggered, this,
            &MainWindow::on_actionExit_triggered);

    add(m_menuMedia, "actionShare", tr("&Network Sharing..."))->setEnabled(false);
    add(m_menuMedia, "actionExport", tr("&Export Content..."))->setEnabled(false);

    add(m_menuHelp, "actionHelp", tr("&View Help"))->setEnabled(false);
    add(m_menuHelp, "actionUpdate", tr("Check for &Updates"))->setEnabled(false);
    m_menuHelp->addSeparator();
    connect(add(m_menuHelp, "actionAbout", tr("&About")), &QAction::triggered, this,
            &MainWindow::on_actionAbout_triggered);
}

void MainWindow::handle_PostMessage(uint uMessage, quintptr wParam, qintptr lParam) {
    switch (uMessage) {
        case code::StationsReady: CompleteInterface(); break;
        case code::ShowConsole: ShowConsole(); break;
        case code::HideConsole: HideConsole(); break;
        case code::ToggleConsole:
            if (isVisible())
                HideConsole();
            else
                ShowConsole();
            break;
        case code::HomeConsole:
            ShowConsole();
            move(10, 10);
            m_log->move(40, 40);
            break;
        case code::UpdateStop: break;  // no update agent runs yet
        case code::ForcedExit:
            m_closing = true;
            Exit(true);
            break;
        case code::LogClosed: m_actionLogToggle->setChecked(false); break;
        case code::Trigger:
            SystemLog(QtDebugMsg, "Trigger received: source %1 number %2", wParam, lParam);
            break;
        case code::ScriptStarted:
        case code::ScriptStopped: break;  // the active-scripts list comes with its tab
        case code::DriveChanged: {
            std::unique_ptr<QString> root(reinterpret_cast<QString*>(lParam));
            if (root) DriveChanged(wParam != 0, *root);
            break;
        }
        default:
            SystemMessage(wParam, lParam, QString());
            m_closing = true;
            Exit(true);
            break;
    }
}

void MainWindow::CompleteInterface() {
    if (m_completed) return;
    m_completed = true;
    QSettings* s = app::settings;
    if (s) {
        s->beginGroup("MainWindow");
        m_tabs->setCurrentIndex(s->value("ActiveTab", 0).toInt());
        s->endGroup();
        s->beginGroup("LogWindow");
        m_actionLogToggle->setChecked(s->value("LogVisible", false).toBool());
        s->endGroup();
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayMenu = new QMenu(this);
        m_trayHideConsole = m_trayMenu->addAction(tr("Hide &Quilvane Console"), this, &MainWindow::HideConsole);
        m_trayShowConsole = m_trayMenu->addAction(tr("Show &Quilvane Console"), this, &MainWindow::ShowConsole);
        m_trayHideLog = m_trayMenu->addAction(tr("Hide &Log Window"), this, [this] { on_actionLogToggle_triggered(false); });
        m_trayShowLog = m_trayMenu->addAction(tr("Show &Log Window"), this, [this] { on_actionLogToggle_triggered(true); });
        m_trayMenu->addSeparator();
        m_trayMenu->addAction(tr("&About..."), this, &MainWindow::on_actionAbout_triggered);
        m_trayMenu->addAction(tr("E&xit"), this, &MainWindow::on_actionExit_triggered);
        connect(m_trayMenu, &QMenu::aboutToShow, this, &MainWindow::handle_TrayMenu);
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        m_tray->setToolTip(app::productName);
        m_tray->setContextMenu(m_trayMenu);
        m_tray->show();
    } else {
        SystemLog(QtInfoMsg, "No system tray available: the tray icon is not shown");
    }
    m_log->setWindowTitle(app::internalName + " Log Window");
    setWindowTitle(app::productName);
    ApplyWindowGeometry();
    m_screenChoice->clear();
    for (int i = 0; i < app::screenCount.load(); ++i)
        m_screenChoice->addItem(QStringLiteral("[%1] %2").arg(i + 1).arg(app::screens[i].name));
    ArmFolderWatchers();
    m_timer.setInterval(100);
    m_timer.start();
}

void MainWindow::ApplyWindowGeometry() {
    QSettings* s = app::settings;
    if (!s) return;
    s->beginGroup("LogWindow");
    m_log->setGeometry(s->value("Window.X", 20).toInt(), s->value("Window.Y", 20).toInt(),
                       s->value("Window.W", 800).toInt(), s->value("Window.H", 800).toInt());
    s->endGroup();
    s->beginGroup("MainWindow");
    int x = s->value("Window.X", 0).toInt(), y = s->value("Window.Y", 0).toInt();
    int w = s->value("Window.W", 0).toInt(), h = s->value("Window.H", 0).toInt();
    s->endGroup();
    if (w >= 101 && h >= 101) setGeometry(x, y, w, h);
}

void MainWindow::ArmFolderWatchers() {
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    const struct {
        const char* label;
        QString path;
    } folders[] = {{"Script", app::config.scriptPath},
                   {"Video", app::config.videoPath},
                   {"Image", app::config.imagePath}};
    for (const auto& f : folders) {
        bool ok = QFileInfo(f.path).isDir() && m_watcher->addPath(f.path);
        if (ok)
            SystemLog(QtInfoMsg, QStringLiteral("Monitoring %1 Path: %2").arg(f.label), f.path);
        else
            SystemLog(QtWarningMsg, QStringLiteral("Invalid %1 Path: %2").arg(f.label), f.path);
    }
    for (int& c : m_changeCounters) c = 0;
}

void MainWindow::handle_DiskChanged(const QString& path) {
    if (!m_watcher->directories().contains(path) && QFileInfo(path).isDir()) m_watcher->addPath(path);
    const QString abs = QFileInfo(path).absoluteFilePath();
    const QString folders[] = {app::config.scriptPath, app::config.videoPath, app::config.imagePath};
    for (int i = 0; i < 3; ++i)
        if (QFileInfo(folders[i]).absoluteFilePath() == abs) ++m_changeCounters[i];
}

void MainWindow::OnTimer() {
    ++m_tick;
    if (m_tick == 1) {
        if (app::kioskMode.load())
            SetKioskCursor(true);
        else
            ShowConsole();
    }
    if (m_tick == 2) m_timer.setInterval(250);
    int minute = QTime::currentTime().minute();
    if (minute != m_lastMinute) {
        m_lastMinute = minute;
        SystemLog(QtInfoMsg, "Checking clock events %1", minute);
    }
    if (m_tick % 4 == 0) {
        // The folder lists are refreshed here, once per second at most, by
        // the tabs that show them.
        for (int& c : m_changeCounters) c = 0;
    }
}

void MainWindow::SetKioskCursor(bool blank) {
    if (blank && !m_cursorBlanked) {
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        m_cursorBlanked = true;
    } else if (!blank && m_cursorBlanked) {
        QApplication::restoreOverrideCursor();
        m_cursorBlanked = false;
    }
}

void MainWindow::ShowConsole() {
    if (m_actionLogToggle->isChecked()) m_log->show();
    if (app::kioskMode.load()) {
        SetKioskCursor(false);
        app::kioskMode.store(false);
        // Stations take their overlays out of the topmost band (0x80CB) once they exist.
    }
    show();
    raise();
    activateWindow();
    QCursor::setPos(mapToGlobal(rect().center()));
}

void MainWindow::HideConsole() {
    if (m_actionLogToggle->isChecked()) m_log->hide();
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    if (isVisible())
        HideConsole();
    else
        ShowConsole();
}

void MainWindow::on_actionLogToggle_triggered(bool checked) {
    m_actionLogToggle->setChecked(checked);
    if (checked)
        m_log->show();
    else
        m_log->hide();
    if (app::settings) {
        app::settings->setValue("LogWindow/LogVisible", checked);
        app::settings->sync();
    }
}

void MainWindow::on_actionExit_triggered() { Exit(false); }

void MainWindow::Exit(bool forced) {
    (void)forced;  // the unsaved-script question arrives with the script editor
    m_closing = true;
    m_timer.stop();
    if (m_tray) m_tray->hide();
    if (QSettings* s = app::settings) {
        s->beginGroup("MainWindow");
        s->setValue("ActiveTab", m_tabs->currentIndex());
        s->setValue("Window.X", x());
        s->setValue("Window.Y", y());
        s->setValue("Window.W", width());
        s->setValue("Window.H", height());
        s->setValue("Font", QApplication::font().toString());
        s->endGroup();
        s->beginGroup("LogWindow");
        s->setValue("LogVisible", m_actionLogToggle->isChecked());
        s->setValue("Window.X", m_log->x());
        s->setValue("Window.Y", m_log->y());
        s->setValue("Window.W", m_log->width());
        s->setValue("Window.H", m_log->height());
        s->endGroup();
    }
    QCoreApplication::quit();
}

void MainWindow::on_actionAbout_triggered() {
    QString text = QStringLiteral("%1\nVersion %2\nBuilt %3 %4\nRunning as %5\nQt %6")
                       .arg(app::productName, app::productVersion, __DATE__, __TIME__,
                            app::elevated ? "Administrator" : "User", qVersion());
    ShowMessageBox(QMessageBox::Information, tr("About %1").arg(app::productName), text,
                   QMessageBox::Ok, QMessageBox::Ok, this);
}

void MainWindow::handle_TrayMenu() {
    bool mainVisible = isVisible();
    bool logVisible = m_log->isVisible();
    m_trayHideConsole->setVisible(mainVisible);
    m_trayShowConsole->setVisible(!mainVisible);
    m_trayHideLog->setVisible(logVisible);
    m_trayShowLog->setVisible(!logVisible);
}

void MainWindow::DriveChanged(bool inserted, const QString& root) {
    if (inserted) {
        SystemLog(QtInfoMsg, "Removable drive %1 inserted", root);
        QAction* a = m_menuMedia->addAction(tr("Import Drive %1").arg(root), this,
                                            &MainWindow::handle_MediaMenu);
        a->setData(root);
        return;
    }
    SystemLog(QtInfoMsg, "Removable drive %1 ejected", root);
    for (QAction* a : m_menuMedia->actions()) {
        if (a->data().toString() == root) {
            m_menuMedia->removeAction(a);
            a->deleteLater();
            break;
        }
    }
}

QStringList MainWindow::ImportEntries() const {
    QStringList list;
    for (QAction* a : m_menuMedia->actions())
        if (!a->data().toString().isEmpty()) list << a->text();
    return list;
}

void MainWindow::handle_MediaMenu() {
    // The import dialog arrives with media import.
}

void MainWindow::choicePickScreen(int) {}
void MainWindow::buttonStopAllScreens() {}
void MainWindow::buttonClearAllOverlays() {}
void MainWindow::buttonStopAllScripts() {}
