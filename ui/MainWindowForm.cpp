// The console's form: the three group boxes, the six tabs, the menus and
// the tray menu.

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "platform/FixedPitchFont.h"
#include "platform/Log.h"
#include "ui/MainWindow.h"
#include "ui/Tabs.h"

// Lays out the central widget as a row of the three group boxes above the tab widget. Stretch 1 on
// the tabs gives them all the spare height, and stretch 1 on the clock group gives it all the
// spare width of the row.
void MainWindow::BuildForm() {
    auto* central = new QWidget(this);
    central->setObjectName("CentralWidget");
    auto* layout = new QVBoxLayout(central);
    auto* row = new QHBoxLayout();
    row->addWidget(BuildScreenGroup(central));
    row->addWidget(BuildSystemGroup(central));
    row->addWidget(BuildClockGroup(central), 1);  // the clock takes the rest of the row
    layout->addLayout(row);
    // BuildTabs is what sets m_tabs, so it has to run before the next line adds m_tabs to the
    // layout.
    BuildTabs(central);
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);
}

QWidget* MainWindow::BuildScreenGroup(QWidget* parent) {
    auto* group = new QGroupBox(tr("Screen Selection"), parent);
    group->setObjectName("ScreenSelection");
    auto* layout = new QHBoxLayout(group);
    m_screenChoice = new QComboBox(group);
    m_screenChoice->setObjectName("ScreenChoice");
    m_screenChoice->setMinimumWidth(250);
    layout->addWidget(m_screenChoice);
    // FillScreenChoice blocks this combo's signals while it refills it and then calls
    // choicePickScreen itself, so this connection only fires when the operator picks a screen.
    connect(m_screenChoice, &QComboBox::currentIndexChanged, this, &MainWindow::choicePickScreen);
    return group;
}

QWidget* MainWindow::BuildSystemGroup(QWidget* parent) {
    auto* group = new QGroupBox(tr("System Controls"), parent);
    group->setObjectName("SystemControls");
    auto* layout = new QHBoxLayout(group);
    // Each button comes from one row of this table: its object name, its untranslated text, and
    // the no-argument slot it calls.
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
        auto* button = new QPushButton(tr(b.text), group);
        button->setObjectName(b.name);
        button->setMinimumWidth(120);
        // clicked carries a bool, which the connection drops because each slot takes no arguments.
        connect(button, &QPushButton::clicked, this, b.slot);
        layout->addWidget(button);
    }
    return group;
}

QWidget* MainWindow::BuildClockGroup(QWidget* parent) {
    auto* group = new QGroupBox(tr("MIDI Clock"), parent);
    group->setObjectName("MidiClockGroup");
    auto* layout = new QHBoxLayout(group);
    m_midiClock = new QLabel(QStringLiteral("00:00:00.00"), group);
    m_midiClock->setObjectName("MidiClock");
    m_midiClock->setTextFormat(Qt::PlainText);
    m_midiClock->setTextInteractionFlags(Qt::NoTextInteraction);
    m_midiClock->setAlignment(Qt::AlignCenter);
    m_midiClock->setFont(FixedPitchFont(20));
    m_midiClock->setProperty("customFont", true);
    // Timecode changes the clock up to 30 times a second. A label of fixed
    // size that paints its own background changes nothing around it: no new
    // layout of the window, no repaint of the group behind it. Every text it
    // shows has the same length in its fixed-pitch font.
    m_midiClock->ensurePolished();
    m_midiClock->setFixedSize(m_midiClock->sizeHint());
    m_midiClock->setAutoFillBackground(true);
    layout->addWidget(m_midiClock, 0, Qt::AlignCenter);
    return group;
}

// The tab indexes follow the order of the addTab calls, 0 to 5. ReadWindowState restores
// "ActiveTab" by that index, so reordering these calls changes which tab a saved index opens.
// tabSystemControl takes m_triggers, so that member must already exist when this runs.
void MainWindow::BuildTabs(QWidget* parent) {
    m_tabs = new QTabWidget(parent);
    m_tabs->setObjectName("TabWidget");
    m_tabs->setUsesScrollButtons(false);
    m_videoControl = new tabVideoControl(m_tabs);
    m_tabs->addTab(m_videoControl, tr("Video Control"));
    m_overlayImage = new tabOverlayImage(m_tabs);
    m_tabs->addTab(m_overlayImage, tr("Overlay Image"));
    m_overlayText = new tabOverlayText(m_tabs);
    m_tabs->addTab(m_overlayText, tr("Overlay Text"));
    m_scriptEditor = new tabScriptEditor(m_tabs);
    m_tabs->addTab(m_scriptEditor, tr("Script Editor"));
    m_systemControl = new tabSystemControl(m_triggers, m_tabs);
    m_tabs->addTab(m_systemControl, tr("System Control"));
    m_screenSetup = new tabScreenSetup(m_tabs);
    m_tabs->addTab(m_screenSetup, tr("Screen Setup"));
}

void MainWindow::BuildMenus() {
    m_menuFile = menuBar()->addMenu(tr("&File"));
    m_menuFile->setObjectName("menuFile");
    // DriveChanged later appends one "Import Drive" action per drive to this menu, after the fixed
    // entries below. FindDriveEntry tells them apart by their non-empty data, which the fixed
    // entries never set.
    m_menuMedia = menuBar()->addMenu(tr("&Media"));
    m_menuMedia->setObjectName("menuMedia");
    m_menuHelp = menuBar()->addMenu(tr("&Help"));
    m_menuHelp->setObjectName("menuHelp");

    // The slot parameter is generic, so passing nullptr compiles and produces a disabled entry
    // instead of a connection. Any other value is connected to triggered.
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if constexpr (!std::is_same_v<decltype(slot), std::nullptr_t>)
            connect(a, &QAction::triggered, this, slot);
        else
            a->setEnabled(false);  // its dialog is not part of this build
        return a;
    };
    // This entry is built by hand because it is checkable: triggered passes the new checked state
    // to on_actionLogToggle_triggered. ReadWindowState restores that state and SaveWindowState
    // stores it.
    m_actionLogToggle = m_menuFile->addAction(tr("Show &Log Window"));
    m_actionLogToggle->setObjectName("actionLogToggle");
    m_actionLogToggle->setCheckable(true);
    connect(m_actionLogToggle, &QAction::triggered, this,
            &MainWindow::on_actionLogToggle_triggered);
    add(m_menuFile, "actionNetwork", tr("&Network Security..."),
        &MainWindow::on_actionNetwork_triggered);
    add(m_menuFile, "actionFont", tr("Application &Font..."), &MainWindow::on_actionFont_triggered);
    // This action is kept in a member, unlike most other entries. Without elevated rights,
    // CompleteInterface disables m_actionShare and m_actionUpdate but leaves this one enabled.
    m_actionLaunch = add(m_menuFile, "actionLaunch", tr("&AutoRun Setup..."),
                         &MainWindow::on_actionLaunch_triggered);
    add(m_menuFile, "actionConfig", tr("&Configuration..."),
        &MainWindow::on_actionConfig_triggered);
    m_menuFile->addSeparator();
    add(m_menuFile, "actionExit", tr("E&xit"), &MainWindow::on_actionExit_triggered);

    m_actionShare = add(m_menuMedia, "actionShare", tr("&Network Sharing..."),
                        &MainWindow::on_actionShare_triggered);
    add(m_menuMedia, "actionExport", tr("&Export Content..."),
        &MainWindow::on_actionExport_triggered);

    add(m_menuHelp, "actionHelp", tr("&View Help"), &MainWindow::on_actionHelp_triggered);
    m_actionUpdate = add(m_menuHelp, "actionUpdate", tr("Check for &Updates"),
                         &MainWindow::on_actionUpdate_triggered);
    m_menuHelp->addSeparator();
    add(m_menuHelp, "actionAbout", tr("&About"), &MainWindow::on_actionAbout_triggered);
}

// CompleteInterface calls this once. The menu is built even when no system tray exists, but m_tray
// then stays null, which is why Exit checks it before hiding it.
void MainWindow::BuildTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName("TrayMenu");
    m_trayHideConsole =
        m_trayMenu->addAction(tr("Hide &Quilvane Console"), this, &MainWindow::HideConsole);
    m_trayShowConsole =
        m_trayMenu->addAction(tr("Show &Quilvane Console"), this, &MainWindow::ShowConsole);
    // The lambdas pass a fixed state to on_actionLogToggle_triggered, so these entries show or
    // hide the log window regardless of the current check state.
    m_trayHideLog = m_trayMenu->addAction(tr("Hide &Log Window"), this,
                                          [this] { on_actionLogToggle_triggered(false); });
    m_trayShowLog = m_trayMenu->addAction(tr("Show &Log Window"), this,
                                          [this] { on_actionLogToggle_triggered(true); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(tr("&About..."), this, &MainWindow::on_actionAbout_triggered);
    m_trayMenu->addAction(tr("E&xit"), this, &MainWindow::on_actionExit_triggered);
    // handle_TrayMenu runs each time the menu is about to open.
    connect(m_trayMenu, &QMenu::aboutToShow, this, &MainWindow::handle_TrayMenu);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        SystemLog(QtInfoMsg, "No system tray available: the tray icon is not shown");
        return;
    }
    // The icon is taken from windowIcon() as it is at this point, so the window icon must be set
    // before this call.
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(app::productName);
    m_tray->setContextMenu(m_trayMenu);
    m_tray->show();
}
