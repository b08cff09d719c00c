// The media folder watchers: their log lines, one refresh per burst of
// changes, and folders that are missing, unreadable or removed.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>

#include "UiFixture.h"
#include "app/Settings.h"

namespace {
void Touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}
}  // namespace

TEST_F(UiTest, MissingFoldersAndFilesAreReportedAsInvalidPaths) {
    app::EditConfig([&](AppSettings& c) { c.videoPath = Dir("NoSuchFolder"); });
    Touch(Dir("plain.txt"));
    app::EditConfig([&](AppSettings& c) { c.imagePath = Dir("plain.txt"); });
    Complete();
    EXPECT_TRUE(log->WaitFor("Monitoring Script Path: " + Dir("Script")));
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Video Path: " + Dir("NoSuchFolder")));
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Image Path: " + Dir("plain.txt")));
    // The lists were refreshed at once, watched or not.
    EXPECT_EQ(window->ListRefreshes(MediaFolder::Video), 1);
}

TEST_F(UiTest, AnEmptyFolderSettingIsInvalid) {
    app::EditConfig([&](AppSettings& c) { c.scriptPath = QString(); });
    Complete();
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Script Path: "));
}

TEST_F(UiTest, UnreadableFolderIsNotWatched) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QFile::setPermissions(Dir("Image"), QFile::WriteOwner);
    Complete();
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Image Path: " + Dir("Image")));
    QFile::setPermissions(Dir("Image"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(UiTest, ABurstOfFileChangesCostsOneRefresh) {
    Complete();
    ASSERT_TRUE(WaitTicks(2));
    int notices = 0;
    QObject guard;
    QObject::connect(window->findChild<QFileSystemWatcher*>(),
                     &QFileSystemWatcher::directoryChanged, &guard, [&] { ++notices; });
    // The burst (three rounds of files, each round's notice delivered before
    // the next) has to fall between two refresh ticks; a burst that a slow
    // machine spread over a refresh tick is tried again.
    int before = 0;
    bool within = false;
    for (int attempt = 0; attempt < 5 && !within; ++attempt) {
        ASSERT_TRUE(WaitUntil([&] { return window->Ticks() % MainWindow::kRefreshTicks == 0; }));
        const int startTick = window->Ticks();
        before = window->ListRefreshes(MediaFolder::Script);
        notices = 0;
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 10; ++i)
                Touch(Dir(QStringLiteral("Script/s%1-%2-%3.txt").arg(attempt).arg(round).arg(i)));
            ASSERT_TRUE(WaitUntil([&] { return notices > round; }, 2000));
        }
        within =
            window->Ticks() / MainWindow::kRefreshTicks == startTick / MainWindow::kRefreshTicks;
    }
    ASSERT_TRUE(within);
    EXPECT_GE(window->PendingChanges(MediaFolder::Script), 3);
    ASSERT_TRUE(WaitTicks(MainWindow::kRefreshTicks));
    EXPECT_EQ(window->ListRefreshes(MediaFolder::Script), before + 1);
    EXPECT_EQ(window->PendingChanges(MediaFolder::Script), 0);
    EXPECT_EQ(window->ListRefreshes(MediaFolder::Video), 1);  // untouched folder: arming only
    ASSERT_TRUE(WaitTicks(MainWindow::kRefreshTicks));
    EXPECT_EQ(window->ListRefreshes(MediaFolder::Script), before + 1);
}

TEST_F(UiTest, AWatchedFolderRemovedWhileWatchedIsReportedOnce) {
    Complete();
    ASSERT_TRUE(QDir(Dir("Video")).removeRecursively());
    EXPECT_TRUE(log->WaitFor("WARN|Invalid Video Path: " + Dir("Video")));
    ASSERT_TRUE(WaitTicks(MainWindow::kRefreshTicks + 1));
    EXPECT_EQ(window->ListRefreshes(MediaFolder::Video), 2);  // its list was emptied
    EXPECT_EQ(log->Count("Invalid Video Path"), 1);
    // Made again, it is watched again once the watchers are re-armed.
    QDir().mkpath(Dir("Video"));
    window->ArmFolderWatchers();
    EXPECT_TRUE(
        WaitUntil([&] { return log->Count("Monitoring Video Path: " + Dir("Video")) == 2; }));
}

TEST_F(UiTest, TwoSettingsNamingOneFolderBothCountItsChanges) {
    app::EditConfig([&](AppSettings& c) { c.imagePath = Dir("Script"); });
    Complete();
    EXPECT_TRUE(log->WaitFor("Monitoring Image Path: " + Dir("Script")));
    Touch(Dir("Script/shared.txt"));
    ASSERT_TRUE(WaitUntil([&] { return window->PendingChanges(MediaFolder::Image) > 0; }));
    EXPECT_GT(window->PendingChanges(MediaFolder::Script), 0);
}
