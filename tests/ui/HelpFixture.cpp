/*
 * Sets up help tests around a private program folder and data folder. SetUp points XDG_DATA_HOME
 * into the test folder, creates the program folder and makes it app::applicationDir. TearDown
 * undoes every lock recorded by LockFolder and restores the variable. OpenHelp drives the help key
 * through a temporary focused button, and WaitSelected polls the contents tree through
 * CurrentContentsPath.
 */
#include "HelpFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpContentItem>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "app/Globals.h"
#include "ui/HelpFiles.h"

void HelpTest::SetUp() {
    // A null result records that the variable was unset, which TearDown tells apart from an empty
    // value.
    m_xdgData = qgetenv("XDG_DATA_HOME");
    UiTest::SetUp();
    qputenv("XDG_DATA_HOME", Dir("data").toUtf8());
    ASSERT_TRUE(QDir().mkpath(ProgramDir()));
    app::applicationDir = ProgramDir();
}

void HelpTest::TearDown() {
    // Both lock forms are undone, since LockFolder may have used either; this runs before
    // UiTest::TearDown.
    for (const QString& f : m_locked) {
        QProcess::execute("chattr", {"-i", f});
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UiTest::TearDown();
    if (m_xdgData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_xdgData);
}

QString HelpTest::DataDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void HelpTest::CopyBuilt(const QString& suffix, const QString& folder) {
    const QString from = QStringLiteral(QUILVANE_BUILD_DIR "/Quilvane.") + suffix;
    const QString to = folder + "/Quilvane." + suffix;
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    // The copy is made owner-writable whatever mode it came with.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

bool HelpTest::LockFolder(const QString& folder) {
    // The folder is recorded before trying, so TearDown unlocks even a partly locked folder.
    m_locked << folder;
    if (QProcess::execute("chattr", {"+i", folder}) != 0)
        QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // Writability is checked, not the lock commands, because root ignores the mode.
    return !FolderWritable(folder);
}

HelpWindow* HelpTest::OpenHelp(const QString& page) {
    // An empty page opens help from the menu instead of the help key.
    if (page.isEmpty())
        window->findChild<QAction*>("actionHelp")->trigger();
    else {
        // The help key's page comes from the focus: a widget carrying `page`.
        window->show();
        // Focus is given only inside the active window. If it never arrives, the failure is noted
        // but the key is still handled.
        QApplication::setActiveWindow(window.get());
        auto* carrier = new QPushButton("carrier", window->centralWidget());
        carrier->setWhatsThis(page);
        carrier->show();
        carrier->setFocus();
        if (!WaitUntil([&] { return QApplication::focusWidget() == carrier; }))
            ADD_FAILURE() << "the help key's widget never had the focus";
        window->handle_HelpKey();
        delete carrier;
    }
    return window->Help();
}

QString HelpTest::CurrentContentsPath(HelpWindow* help) {
    QHelpContentWidget* tree = help->Engine()->contentWidget();
    QHelpContentModel* model = help->Engine()->contentModel();
    // With no current entry, or a tree not yet filled, the path is empty and never matches, so
    // WaitSelected keeps polling.
    QHelpContentItem* item = model->contentItemAt(tree->currentIndex());
    return item ? item->url().path() : QString();
}

bool HelpTest::WaitSelected(HelpWindow* help, const QString& page) {
    return WaitUntil([&] { return CurrentContentsPath(help) == "/help/" + page; });
}
