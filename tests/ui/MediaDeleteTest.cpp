// Deleting media files from the tabs: into a private freedesktop trash
// (XDG_DATA_HOME points into the test's folder), permanently, with and
// without the question, when the trash fails, and while the file plays.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "TabFixture.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "ui/FileTable.h"

class MediaDelete : public TabTest {
  protected:
    void SetUp() override {
        TabTest::SetUp();
        hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Dir("data").toUtf8());
        app::videoExtensions = {"MP4"};
        app::imageExtensions = {"PNG"};
    }
    void TearDown() override {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        qputenv("QUILVANE_NONINTERACTIVE", "1");
        TabTest::TearDown();
    }
    void Settings(bool warning, bool trash) {
        app::EditConfig([&](AppSettings& c) {
            c.deleteWarning = warning;
            c.recycleBin = trash;
        });
    }
    QString Trashed(const QString& name) const { return Dir("data") + "/Trash/files/" + name; }
    QString Video(const QString& name) const { return Dir("Video") + "/" + name; }
    // Shows the message boxes for real for the rest of the test and answers
    // each with `answer`, keeping the titles.
    void AnswerBoxes(QMessageBox::StandardButton answer) {
        qputenv("QUILVANE_NONINTERACTIVE", "0");
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked << box->windowTitle();
            box->button(answer)->click();
        });
        poll->start(20);
    }
    bool hadDataHome = false;
    QByteArray savedDataHome;
    QStringList asked;
};

// Without the question: into the trash, or gone for good; the list follows.
TEST_F(MediaDelete, DeletesWithoutAskingIntoTheTrashOrForGood) {
    AddStation();
    AddVideo(TenSeconds(), "a.mp4");
    AddVideo(TenSeconds(), "b.mp4");
    Complete();
    const QString before = LastMessageBoxTitle();
    Settings(false, true);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_FALSE(QFileInfo::exists(Video("a.mp4")));
    EXPECT_TRUE(QFileInfo::exists(Trashed("a.mp4")));
    EXPECT_TRUE(QFileInfo::exists(Dir("data") + "/Trash/info/a.mp4.trashinfo"));
    EXPECT_EQ(Names("VideoList"), QStringList({"b.mp4"}));

    Settings(false, false);
    ASSERT_TRUE(SelectRow("VideoList", "b.mp4"));
    Click("DeleteSelection");
    EXPECT_FALSE(QFileInfo::exists(Video("b.mp4")));
    EXPECT_FALSE(QFileInfo::exists(Trashed("b.mp4")));
    EXPECT_EQ(Names("VideoList"), QStringList());
    EXPECT_EQ(LastMessageBoxTitle(), before);  // nothing was asked
    // No row, no delete and no question.
    Click("DeleteSelection");
    EXPECT_EQ(LastMessageBoxTitle(), before);
}

// With the question: No (the default) keeps the file; Yes, answered in the
// real message box, moves it to the trash.
TEST_F(MediaDelete, AsksFirstWhenTheWarningIsOn) {
    AddStation();
    AddVideo(TenSeconds(), "a.mp4");
    Complete();
    Settings(true, true);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_EQ(LastMessageBoxTitle(), "Confirm Video Delete");
    EXPECT_EQ(LastMessageBoxText(), "Are you sure you want to delete the selected video?\n\na.mp4");
    EXPECT_TRUE(QFileInfo::exists(Video("a.mp4")));

    AnswerBoxes(QMessageBox::Yes);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_EQ(asked, QStringList({"Confirm Video Delete"}));
    EXPECT_FALSE(QFileInfo::exists(Video("a.mp4")));
    EXPECT_TRUE(QFileInfo::exists(Trashed("a.mp4")));
}

// A trash that cannot be made (its folder is a file): the question whether
// to delete for good; No keeps the file, Yes removes it.
TEST_F(MediaDelete, AFailingTrashAsksToDeleteForGood) {
    AddStation();
    AddVideo(TenSeconds(), "a.mp4");
    Complete();
    QFile blocker(Dir("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", (Dir("blocked") + "/data").toUtf8());
    Settings(false, true);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_EQ(LastMessageBoxTitle(), "Recycle Bin Failure");
    EXPECT_EQ(LastMessageBoxText(),
              "Could not move the video to the recycle bin. Do you want to permanently delete "
              "the video instead?\n\na.mp4");
    EXPECT_TRUE(QFileInfo::exists(Video("a.mp4")));

    AnswerBoxes(QMessageBox::Yes);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_EQ(asked, QStringList({"Recycle Bin Failure"}));
    EXPECT_FALSE(QFileInfo::exists(Video("a.mp4")));
    EXPECT_EQ(Names("VideoList"), QStringList());
}

// The file that plays is deleted; the operator learns that it plays on, and
// it does.
TEST_F(MediaDelete, DeletingThePlayingFileSaysItPlaysOn) {
    PlayStation* s = AddStation();
    AddVideo(TenSeconds(), "a.mp4");
    Complete();
    Settings(false, true);
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("PlaySelection");
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.playFile == "a.mp4"; }));
    ASSERT_TRUE(SelectRow("VideoList", "a.mp4"));
    Click("DeleteSelection");
    EXPECT_TRUE(QFileInfo::exists(Trashed("a.mp4")));
    EXPECT_EQ(LastMessageBoxTitle(), "Video Still Playing");
    EXPECT_EQ(LastMessageBoxText(),
              "The deleted video plays on until it ends or is stopped on screen 1.\n\na.mp4");
    const player::Time at = s->GetPosition();
    EXPECT_TRUE(WaitUntil([&] { return s->GetPosition() > at + kSecond / 2; }));
    EXPECT_TRUE(s->Status().isPlaying);
}

// The Overlay Image tab deletes through the same routine, with its own words.
TEST_F(MediaDelete, ImagesAreDeletedWithTheirOwnQuestion) {
    AddStation();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Dir("Image") + "/red.png"));
    Complete();
    Settings(true, true);
    ASSERT_TRUE(SelectRow("ImageList", "red.png"));
    Click("DeleteImage");
    EXPECT_EQ(LastMessageBoxTitle(), "Confirm Image Delete");
    EXPECT_EQ(LastMessageBoxText(),
              "Are you sure you want to delete the selected image?\n\nred.png");
    EXPECT_TRUE(QFileInfo::exists(Dir("Image") + "/red.png"));
    Settings(false, true);
    ASSERT_TRUE(SelectRow("ImageList", "red.png"));
    Click("DeleteImage");
    EXPECT_TRUE(QFileInfo::exists(Trashed("red.png")));
    EXPECT_EQ(Names("ImageList"), QStringList());
}

// Scripts are deleted by their name without the ".TXT" the file has.
TEST_F(MediaDelete, ScriptsAreNamedWithoutTheirSuffix) {
    QFile script(Dir("Script") + "/Show.TXT");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    Settings(false, false);
    EXPECT_EQ(DeleteMediaFile(nullptr, "Show", MediaKind::Script), DeleteResult::Deleted);
    EXPECT_FALSE(QFileInfo::exists(Dir("Script") + "/Show.TXT"));
    EXPECT_EQ(DeleteMediaFile(nullptr, "Show", MediaKind::Script), DeleteResult::Missing);
    EXPECT_EQ(LastMessageBoxTitle(), "Script Not Found");
}

// A delete for good that fails (here the name is a folder) is logged and told,
// and nothing is lost.
TEST_F(MediaDelete, AFailedPermanentDeleteIsReported) {
    ASSERT_TRUE(QDir().mkpath(Video("folder.mp4") + "/inside"));
    Settings(false, false);
    EXPECT_EQ(DeleteMediaFile(nullptr, "folder.mp4", MediaKind::Video), DeleteResult::Failed);
    EXPECT_EQ(LastMessageBoxTitle(), "Video Delete Failure");
    EXPECT_TRUE(
        LastMessageBoxText().startsWith("Could not delete the video.\n\n" + Video("folder.mp4")));
    EXPECT_TRUE(log->WaitFor("Unable to delete " + Video("folder.mp4")));
    EXPECT_TRUE(QFileInfo::exists(Video("folder.mp4") + "/inside"));
}
