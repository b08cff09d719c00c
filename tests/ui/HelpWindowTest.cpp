// The help window over the collection compiled with the program: which page
// the help key and the menu open, the contents tree following the page,
// geometry kept across close, reopen and exit, and the files it uses.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "HelpFixture.h"
#include "app/Globals.h"
#include "ui/HelpBrowser.h"

namespace {
QString Text(HelpWindow* help) {
    return help->Browser()->document()->toPlainText();
}
}  // namespace

// The real help key (F1) pressed in the Video Control tab, then over the
// screen choice, then the menu entry: each opens its page in the one window,
// and the contents tree follows.
TEST_F(HelpTest, HelpKeyAndMenuOpenTheirPagesInOneWindow) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    Complete();
    window->show();
    QApplication::setActiveWindow(window.get());
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    tabs->setCurrentIndex(0);
    ASSERT_EQ(tabs->widget(0)->whatsThis(), "VideoControl.html");
    auto* inTab = new QPushButton("inner", tabs->widget(0));
    inTab->show();

    struct Case {
        const char* how;
        std::function<void()> ask;
        QString page;
        QString heading;
    };
    const std::vector<Case> cases = {
        {"F1 in the Video Control tab",
         [&] {
             inTab->setFocus();
             ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == inTab; }));
             QTest::keyClick(inTab, Qt::Key_F1);
         },
         "VideoControl.html", "Video Control tab"},
        {"F1 over the screen choice",
         [&] {
             // The help window opened by the first case is the active one.
             QApplication::setActiveWindow(window.get());
             auto* choice = window->findChild<QComboBox*>("ScreenChoice");
             choice->setFocus();
             ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == choice; }));
             QTest::keyClick(choice, Qt::Key_F1);
         },
         "MainWindow.html", "The main window"},
        {"View Help", [&] { window->findChild<QAction*>("actionHelp")->trigger(); },
         "HelpMain.html", "Quilvane"},
    };
    HelpWindow* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.ask();
        HelpWindow* help = window->Help();
        ASSERT_NE(help, nullptr);
        if (!first)
            first = help;
        EXPECT_EQ(help, first);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->windowTitle(), "Quilvane Help");
        EXPECT_EQ(help->Browser()->source(), HelpWindow::PageUrl(c.page));
        EXPECT_TRUE(Text(help).contains(c.heading)) << Text(help).left(200).toStdString();
        EXPECT_TRUE(WaitSelected(help, c.page)) << CurrentContentsPath(help).toStdString();
    }
    // Only the contents tree shows.
    auto* tabWidget = first->findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabWidget, nullptr);
    EXPECT_EQ(tabWidget->tabText(0), "Contents");
    EXPECT_EQ(tabWidget->tabText(1), "Index");
    EXPECT_FALSE(tabWidget->isTabVisible(1));
    EXPECT_FALSE(tabWidget->tabBar()->isVisible());
}

// A page asked for at once, while the contents tree is still being filled
// on its worker, is selected when the tree arrives.
TEST_F(HelpTest, PageAskedBeforeTheContentsAreFilledIsSelectedLater) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    auto* help = new HelpWindow(QApplication::font());
    QPointer<HelpWindow> guard(help);
    help->OpenPage("ScreenSetup.html");
    EXPECT_EQ(help->Engine()->contentModel()->rowCount(), 0) << "the tree was ready at once";
    EXPECT_EQ(help->PendingUrl(), HelpWindow::PageUrl("ScreenSetup.html"));
    EXPECT_TRUE(WaitSelected(help, "ScreenSetup.html")) << CurrentContentsPath(help).toStdString();
    EXPECT_FALSE(help->PendingUrl().isValid());
    // A contents entry chosen shows its page; a page with an anchor shows that page.
    const QModelIndex top = help->Engine()->contentModel()->index(0, 0);
    emit help->Engine()->contentWidget()->activated(top);
    EXPECT_EQ(help->Browser()->source().path(), "/help/HelpMain.html");
    help->OpenPage("VideoControl.html#top");
    EXPECT_EQ(help->Browser()->source().path(), "/help/VideoControl.html");
    EXPECT_EQ(help->Browser()->source().fragment(), "top");
    // A page the collection lacks leaves the page shown.
    help->OpenPage("NoSuchPage.html");
    EXPECT_EQ(help->Browser()->source().path(), "/help/VideoControl.html");
    delete guard.data();
}

// Position, size and splitter widths: the defaults first, then what the
// window had when it was closed, and what it had when the program exited
// (whose settings are gone before the main window is deleted).
TEST_F(HelpTest, GeometryIsKeptAcrossCloseReopenAndExit) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    Complete();
    HelpWindow* help = OpenHelp(QString());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->pos(), QPoint(40, 40));
    EXPECT_EQ(help->size(), QSize(1200, 700));
    const QList<int> defaults = help->Splitter()->sizes();
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_NEAR(defaults[0], 300, help->Splitter()->handleWidth() + 1);

    struct Shape {
        QRect rect;
        int left;
    };
    auto reshape = [&](HelpWindow* h, const Shape& s) {
        h->move(s.rect.topLeft());
        h->resize(s.rect.size());
        const int inner = h->Splitter()->width() - h->Splitter()->handleWidth();
        h->Splitter()->setSizes({s.left, inner - s.left});
        return h->Splitter()->sizes();
    };
    const Shape closed{QRect(120, 90, 900, 560), 240};
    const QList<int> closedSizes = reshape(help, closed);
    help->close();
    ASSERT_TRUE(WaitUntil([&] { return window->Help() == nullptr; }));
    EXPECT_EQ(settings->value("HelpWindow/Window.X").toInt(), closed.rect.x());
    EXPECT_EQ(settings->value("HelpWindow/Window.W").toInt(), closed.rect.width());
    EXPECT_EQ(settings->value("HelpWindow/Splitter.L").toInt(), closedSizes[0]);
    EXPECT_EQ(settings->value("HelpWindow/Splitter.R").toInt(), closedSizes[1]);

    help = OpenHelp("VideoControl.html");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(QRect(help->pos(), help->size()), closed.rect);
    EXPECT_EQ(help->Splitter()->sizes(), closedSizes);

    // Exit as the program does: the settings are written out and deleted,
    // then the main window (and the help window still open) goes.
    const Shape exited{QRect(200, 150, 1000, 600), 350};
    const QList<int> exitSizes = reshape(help, exited);
    window->findChild<QAction*>("actionExit")->trigger();
    ASSERT_EQ(quitCount, 1);
    app::settings = nullptr;
    settings.reset();
    window.reset();
    QSettings ini(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("HelpWindow/Window.X").toInt(), exited.rect.x());
    EXPECT_EQ(ini.value("HelpWindow/Window.Y").toInt(), exited.rect.y());
    EXPECT_EQ(ini.value("HelpWindow/Window.W").toInt(), exited.rect.width());
    EXPECT_EQ(ini.value("HelpWindow/Window.H").toInt(), exited.rect.height());
    EXPECT_EQ(ini.value("HelpWindow/Splitter.L").toInt(), exitSizes[0]);
    EXPECT_EQ(ini.value("HelpWindow/Splitter.R").toInt(), exitSizes[1]);
}

// A picture of the help window with the program's style sheet, kept under
// the build tree as artifacts/help-window.png for a person to look at: the
// start page, the contents tree filled and expanded beside it.
TEST_F(HelpTest, PictureOfTheHelpWindow) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    Complete();
    HelpWindow* help = OpenHelp("VideoControl.html");
    ASSERT_NE(help, nullptr);
    QFile qss(":/style/Quilvane.qss");
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    help->setStyleSheet(QString::fromUtf8(qss.readAll()));
    ASSERT_TRUE(WaitSelected(help, "VideoControl.html"));
    auto* tree = help->Engine()->contentWidget();
    // Every entry of the manual is expanded: the last one has a visible row.
    const QModelIndex top = help->Engine()->contentModel()->index(0, 0);
    const int entries = help->Engine()->contentModel()->rowCount(top);
    ASSERT_GT(entries, 5);
    EXPECT_TRUE(tree->isExpanded(top));
    EXPECT_TRUE(
        tree->visualRect(help->Engine()->contentModel()->index(entries - 1, 0, top)).isValid());
    QDir().mkpath(QUILVANE_BUILD_DIR "/artifacts");
    EXPECT_TRUE(help->grab().save(QUILVANE_BUILD_DIR "/artifacts/help-window.png"));
    // A page of wide tables.
    help->OpenPage("CommandReference.html");
    ASSERT_TRUE(WaitSelected(help, "CommandReference.html"));
    EXPECT_TRUE(help->grab().save(QUILVANE_BUILD_DIR "/artifacts/help-window-reference.png"));
}

// A single click on a contents entry opens its page; a link followed in
// the page (from the keyboard, as a person may) moves the contents tree to
// the page it shows.
TEST_F(HelpTest, ContentsClickAndFollowedLinkKeepPageAndTreeTogether) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    Complete();
    HelpWindow* help = OpenHelp("VideoControl.html");
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(WaitSelected(help, "VideoControl.html"));

    // The page's "Contents" link leads back to the start page.
    HelpBrowser* browser = help->Browser();
    const QTextCursor link = browser->document()->find("Contents");
    ASSERT_FALSE(link.isNull());
    QTextCursor inside(link);
    inside.setPosition(link.selectionStart() + 2);
    const QPoint at = browser->cursorRect(inside).center();
    ASSERT_EQ(browser->anchorAt(at), "HelpMain.html");
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(browser->source().path(), "/help/HelpMain.html");
    EXPECT_EQ(CurrentContentsPath(help), "/help/HelpMain.html");

    QHelpContentWidget* tree = help->Engine()->contentWidget();
    QHelpContentModel* model = help->Engine()->contentModel();
    const QModelIndex top = model->index(0, 0);
    QModelIndex overlay;
    for (int row = 0; row < model->rowCount(top); ++row)
        if (model->contentItemAt(model->index(row, 0, top))->url().path() ==
            "/help/OverlayImage.html")
            overlay = model->index(row, 0, top);
    ASSERT_TRUE(overlay.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(overlay).center());
    EXPECT_EQ(browser->source().path(), "/help/OverlayImage.html");
}

// The style sheet and the application font apply unless "-clean" was given.
TEST_F(HelpTest, CleanSwitchLeavesThePagesUnstyled) {
    CopyBuilt("qch", ProgramDir());
    CopyBuilt("qhc", ProgramDir());
    QFont font("DejaVu Serif", 17);
    for (const bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "-clean" : "styled");
        app::cleanMode = clean;
        HelpWindow help(font);
        QTextDocument* doc = help.Browser()->document();
        EXPECT_EQ(doc->defaultStyleSheet().contains("h1"), !clean);
        EXPECT_EQ(doc->defaultFont().pointSize() == 17, !clean);
    }
    app::cleanMode = false;
}
