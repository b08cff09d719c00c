// Kiosk mode, the stored window geometry and the console's layout.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MainHub.h"

namespace {
// The row of group boxes above the tabs (the tabs have group boxes of their own).
QList<QGroupBox*> TopRowGroups(MainWindow* window) {
    // Direct children only, so group boxes inside tab pages are left out.
    return window->centralWidget()->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

// In kiosk mode the console stays hidden and the cursor is blanked. The first toggle shows the
// console, removes the cursor override and leaves kiosk mode. The second toggle hides the console
// without blanking the cursor again.
TEST_F(UiTest, KioskStartShowsNothingUntilTheToggleAndRestoresTheCursor) {
    app::kioskMode = true;
    Complete();
    // Two ticks give the periodic start-up path time to show the window, had it been going to.
    ASSERT_TRUE(WaitTicks(2));
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);

    Post(code::ToggleConsole);
    // These checks run right after Post, so the toggle must be handled before Post returns.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(app::kioskMode.load());

    Post(code::ToggleConsole);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitTicks(2));
    EXPECT_FALSE(window->isVisible());  // later ticks do not show it again
}

// The stored width and height, and whether the window should take the stored geometry.
struct GeometryCase {
    int w;
    int h;
    bool applied;
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}

class StoredGeometry : public UiTest, public ::testing::WithParamInterface<GeometryCase> {};

// The stored position 33,44 and the size are applied only when both dimensions are at least 101.
// Otherwise the window keeps its default size of 1024x687, and its position is not checked.
TEST_P(StoredGeometry, IsAppliedOnlyFrom101By101) {
    const GeometryCase& c = GetParam();
    settings->setValue("MainWindow/Window.X", 33);
    settings->setValue("MainWindow/Window.Y", 44);
    settings->setValue("MainWindow/Window.W", c.w);
    settings->setValue("MainWindow/Window.H", c.h);
    Complete();
    if (c.applied) {
        EXPECT_EQ(window->pos(), QPoint(33, 44));
        EXPECT_EQ(window->size(), QSize(c.w, c.h));
    } else {
        EXPECT_EQ(window->size(), QSize(1024, 687));
    }
}

// Each dimension at 100 is rejected on its own, 0x0 is rejected, and 101x101 is the smallest
// accepted size.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredGeometry,
                         ::testing::Values(GeometryCase{100, 600, false},
                                           GeometryCase{800, 100, false}, GeometryCase{0, 0, false},
                                           GeometryCase{101, 101, true},
                                           GeometryCase{800, 600, true}));

// The keys are written before Complete, because that is when they are read.
TEST_F(UiTest, StoredStateIsReadAtCompletion) {
    settings->setValue("MainWindow/ActiveTab", 4);
    settings->setValue("LogWindow/LogVisible", true);
    settings->setValue("LogWindow/Window.X", 70);
    settings->setValue("LogWindow/Window.Y", 80);
    settings->setValue("LogWindow/Window.W", 640);
    settings->setValue("LogWindow/Window.H", 480);
    Complete();
    EXPECT_EQ(window->findChild<QTabWidget*>("TabWidget")->currentIndex(), 4);
    // A stored LogVisible of true shows up as the checked state of the log toggle action.
    EXPECT_TRUE(window->findChild<QAction*>("actionLogToggle")->isChecked());
    EXPECT_EQ(logWindow->pos(), QPoint(70, 80));
    EXPECT_EQ(logWindow->size(), QSize(640, 480));
    ASSERT_TRUE(WaitTicks(1));
    // The log window only becomes visible once a tick has shown the console.
    EXPECT_TRUE(logWindow->isVisible());  // shown with the console
}

// With no stored LogWindow keys, these defaults apply.
TEST_F(UiTest, LogWindowDefaultsTo20And20WithSize800By800) {
    Complete();
    EXPECT_EQ(logWindow->pos(), QPoint(20, 20));
    EXPECT_EQ(logWindow->size(), QSize(800, 800));
}

// Entries are numbered from 1 as "[n] name". The "%2" in a name comes through literally, so names
// are not used as argument templates.
TEST_F(UiTest, ScreenChoiceListsEveryScreenAndKeepsTheSelection) {
    app::screens[0].name = "Left Wall";
    app::screens[1].name = "Right Wall";
    app::screens[2].name = "Floor %2";
    app::screenCount = 3;
    Complete();
    auto* choice = window->findChild<QComboBox*>("ScreenChoice");
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0), "[1] Left Wall");
    EXPECT_EQ(choice->itemText(2), "[3] Floor %2");
    EXPECT_EQ(ui::CurrentScreenIndex(), 0);
    choice->setCurrentIndex(2);
    EXPECT_EQ(ui::CurrentScreenIndex(), 2);
    // Rebuilding the list keeps the chosen index while that screen still exists.
    window->handle_ScreenConfig();
    EXPECT_EQ(choice->currentIndex(), 2);
    // A chosen index past the new count falls back to the first screen. With no screens at all,
    // the index is -1 and there is no current station.
    app::screenCount = 2;  // the chosen screen went away
    window->handle_ScreenConfig();
    EXPECT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_EQ(ui::CurrentScreenIndex(), 0);
    app::screenCount = 0;
    window->handle_ScreenConfig();
    EXPECT_EQ(ui::CurrentScreenIndex(), -1);
    EXPECT_EQ(ui::CurrentStation(), nullptr);
}

TEST_F(UiTest, FormHasTheGroupsTabsAndMenusInOrder) {
    QStringList groups;
    for (QGroupBox* g : TopRowGroups(window.get())) groups << g->title();
    // The top row's boxes in child order: screen selection, system controls, then the MIDI clock.
    EXPECT_EQ(groups, QStringList({"Screen Selection", "System Controls", "MIDI Clock"}));
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    ASSERT_NE(tabs, nullptr);
    // Scroll buttons are off, so all six tab captions must fit across the widget.
    EXPECT_FALSE(tabs->usesScrollButtons());
    const char* tabNames[] = {"tabVideoControl", "tabOverlayImage",  "tabOverlayText",
                              "tabScriptEditor", "tabSystemControl", "tabScreenSetup"};
    const char* tabTexts[] = {"Video Control", "Overlay Image",  "Overlay Text",
                              "Script Editor", "System Control", "Screen Setup"};
    ASSERT_EQ(tabs->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), tabNames[i]);
        EXPECT_EQ(tabs->tabText(i), tabTexts[i]);
    }
    auto* clock = window->findChild<QLabel*>("MidiClock");
    EXPECT_EQ(clock->text(), "00:00:00.00");
    EXPECT_EQ(clock->font().pointSize(), 20);
    // Minimum widths keep the screen list and the three "all" buttons from shrinking.
    EXPECT_EQ(window->findChild<QComboBox*>("ScreenChoice")->minimumWidth(), 250);
    for (const char* b : {"StopAllScreens", "ClearAllOverlays", "StopAllScripts"})
        EXPECT_EQ(window->findChild<QPushButton*>(b)->minimumWidth(), 120) << b;
    QStringList menus;
    for (QAction* a : window->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Media", "&Help"}));
    EXPECT_EQ(window->size(), QSize(1024, 687));
    // The window's own help page, which the help key falls back to.
    EXPECT_EQ(window->whatsThis(), "MainWindow.html");
}

// One menu action: its object name, its text, and whether it is enabled without and with elevated
// rights.
struct ActionCase {
    const char* name;
    const char* text;
    bool enabledForUser;  // process without elevated rights
    bool enabledWhenElevated;
};

class ConsoleActions : public UiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConsoleActions, HaveTheirTextsAndOnlyBuiltDialogsAreEnabled) {
    const bool elevated = GetParam();
    // Set before Complete, because the enabled states checked below follow this flag.
    app::elevated = elevated;
    Complete();
    // Actions whose dialogs are not built yet stay disabled either way; the
    // ones that change the system need elevated rights (AutoRun works for the
    // user's own login without them).
    const ActionCase cases[] = {
        {"actionLogToggle", "Show &Log Window", true, true},
        {"actionNetwork", "&Network Security...", true, true},
        {"actionFont", "Application &Font...", true, true},
        {"actionLaunch", "&AutoRun Setup...", true, true},
        {"actionConfig", "&Configuration...", true, true},
        {"actionExit", "E&xit", true, true},
        {"actionShare", "&Network Sharing...", false, true},
        {"actionExport", "&Export Content...", true, true},
        {"actionHelp", "&View Help", true, true},
        {"actionUpdate", "Check for &Updates", false, true},
        {"actionAbout", "&About", true, true},
    };
    for (const ActionCase& c : cases) {
        QAction* a = window->findChild<QAction*>(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), c.text);
        EXPECT_EQ(a->isEnabled(), elevated ? c.enabledWhenElevated : c.enabledForUser) << c.name;
    }
    EXPECT_TRUE(window->findChild<QAction*>("actionLogToggle")->isCheckable());
    auto* file = window->findChild<QMenu*>("menuFile");
    QStringList order;
    // Separators are recorded as "-", so the order check also pins where the separator sits.
    for (QAction* a : file->actions()) order << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(order, QStringList({"actionLogToggle", "actionNetwork", "actionFont", "actionLaunch",
                                  "actionConfig", "-", "actionExit"}));
}

// Names the two cases "User" and "Elevated" in test output.
INSTANTIATE_TEST_SUITE_P(UserAndElevated, ConsoleActions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Elevated" : "User"; });

// Checked on the shown console, after layout has given real geometry.
TEST_F(UiTest, ShownConsoleHasNoOverlappingControls) {
    Complete();
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(window->isVisible());
    QList<QGroupBox*> groups = TopRowGroups(window.get());
    ASSERT_EQ(groups.size(), 3);
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    for (int i = 0; i < groups.size(); ++i) {
        const QRect a = groups[i]->geometry();
        EXPECT_GT(a.width(), 0);
        // Every top-row box must end no lower than the tab widget's top edge.
        EXPECT_LE(a.bottom(), tabs->geometry().top()) << i;
        for (int j = i + 1; j < groups.size(); ++j)
            EXPECT_FALSE(a.intersects(groups[j]->geometry())) << i << " " << j;
    }
    // Every tab in turn: the buttons shown have room for their texts.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // processEvents lets the newly shown page lay out. Only visible buttons are checked, so
        // each tab checks its own buttons.
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width())
                    << tab << " " << b->objectName().toStdString();
            }
        }
    }
    // The tabs keep at least 300 pixels of height at the default window size.
    EXPECT_GE(tabs->height(), 300);
}

// The help key climbs from the focus widget to the nearest widget with a what's-this page and logs
// the request for that page.
TEST_F(UiTest, HelpKeyFindsTheNearestHelpPageFromTheFocus) {
    Complete();
    window->show();
    QApplication::setActiveWindow(window.get());
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    tabs->widget(0)->setWhatsThis("VideoControl.html");
    // The button has no page of its own, so the lookup climbs to the Video Control tab page.
    auto* inner = new QPushButton("inner", tabs->widget(0));
    inner->show();
    inner->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == inner; }));
    window->handle_HelpKey();
    EXPECT_TRUE(log->WaitFor("Help page VideoControl.html requested"));
    // Focus on the screen list leads to the window's own page.
    window->findChild<QComboBox*>("ScreenChoice")->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != inner; }));
    window->handle_HelpKey();
    EXPECT_TRUE(log->WaitFor("Help page MainWindow.html requested"));
    // F1 reaches it from every window of the application.
    bool found = false;
    // The shortcut must use the standard help key sequence and the application-wide context.
    for (QShortcut* s : window->findChildren<QShortcut*>())
        found |= s->key() == QKeySequence(QKeySequence::HelpContents) &&
                 s->context() == Qt::ApplicationShortcut;
    EXPECT_TRUE(found);
}

TEST_F(UiTest, NetworkSecurityOpensTheAllowListDialogWithTheDialogBackground) {
    app::dialogBackground = QColor("#2b2d30");
    QString title;
    bool filled = false;
    // trigger() runs the dialog modally and does not return until it closes. This zero-delay timer
    // runs inside the dialog's event loop, records what it sees and rejects the dialog. If no
    // dialog is found, only the timer callback returns, so title stays empty and the check below
    // fails.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        title = dialog->metaObject()->className();
        filled = dialog->autoFillBackground() &&
                 dialog->palette().color(QPalette::Window) == QColor("#2b2d30");
        qobject_cast<QDialog*>(dialog)->reject();
    });
    window->findChild<QAction*>("actionNetwork")->trigger();
    EXPECT_EQ(title, "NetworkDialog");
    EXPECT_TRUE(filled);
    app::dialogBackground = QColor();
}

// The watchers are armed once at completion and again after OK, so the "Monitoring" line count
// reaches 2.
TEST_F(UiTest, ConfigurationActionRearmsTheWatchersOnOk) {
    Complete();
    EXPECT_TRUE(log->WaitFor("Monitoring Script Path"));
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    window->findChild<QAction*>("actionConfig")->trigger();
    EXPECT_TRUE(WaitUntil([&] { return log->Count("Monitoring Script Path") == 2; }));
}
