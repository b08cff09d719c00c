// The Video Control tab clicked on a real console with real stations playing
// generated clips: play, fade, queue, stop, restart, pause and resume, seek
// with Capture and Zero, skips, wipe, the screen volume, the settings, and
// the files: refresh, a vanished file, deletes with and without the trash.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include "TabFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MessageBox.h"
#include "platform/ScreenSurface.h"
#include "ui/FileTable.h"
#include "ui/VideoControlTab.h"

class VideoControlTab : public TabTest {
  protected:
    // The extensions and configuration are changed after the base SetUp, so they apply to the
    // console it has just built.
    void SetUp() override {
        TabTest::SetUp();
        app::videoExtensions = {"MP4", "MOV"};
        app::EditConfig([](AppSettings& c) {
            // Deletes go ahead without a question and use the trash.
            c.deleteWarning = false;
            c.recycleBin = true;
        });
    }
    // One station, `files` in the video folder, the console completed and shown.
    PlayStation* Ready(const QStringList& files = {"blue.mp4"}) {
        // The station is added before Complete, so it already exists when the stations-ready code
        // is handled.
        PlayStation* s = AddStation();
        for (const QString& f : files) AddVideo(TenSeconds(), f);
        Complete();
        EXPECT_TRUE(WaitUntil([&] { return window->isVisible(); }));
        // The single station becomes the tab's current station.
        EXPECT_EQ(ui::CurrentStation().get(), s);
        return s;
    }
    // Plays `file` from the table with the Play button; waits until it plays.
    void PlayFromTable(PlayStation* s, const QString& file) {
        ASSERT_TRUE(SelectRow("VideoList", file));
        Click("PlaySelection");
        ASSERT_TRUE(WaitStatus(
            s, [&](const StationStatus& st) { return st.isPlaying && st.playFile == file; }));
    }
    QString Text(const char* name) const { return Find<QLineEdit>(name)->text(); }
    // Clicks the button once the tab's refresh has enabled it, as an operator would.
    void ClickEnabled(const char* name) {
        // The tab enables the button on its own refresh, so clicking at once could hit a disabled
        // button.
        ASSERT_TRUE(WaitUntil([&] { return Button(name)->isEnabled(); })) << name;
        Click(name);
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    // Waits until the tab shows `text` in the status field `name`.
    bool Shows(const char* name, const QString& text) {
        return WaitUntil([&] { return Text(name) == text; });
    }
    void Pause(PlayStation* s) {
        Click("PlayerToggle");
        ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isPaused; }));
    }
};

TEST_F(VideoControlTab, HasItsControlsWithTheirTextsAndRanges) {
    Ready();
    auto* tab = window->findChild<tabVideoControl*>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->windowTitle(), "Video Control");
    EXPECT_EQ(tab->whatsThis(), "VideoControl.html");
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"PlayerRestart", "Restart"},
                   {"PlayerToggle", "Pause"},
                   {"PlayerStop", "Stop"},
                   {"SeekPosition", "Seek"},
                   {"SeekCapture", "Capture"},
                   {"SeekZero", "Zero"},
                   {"PlayerWipe", "Wipe Window"},
                   {"WipeColor", "Set Wipe Color"},
                   {"RefreshVideo", "Refresh Video Files"},
                   {"PlaySelection", "Play Selected File"},
                   {"FadeSelection", "Fade Selected File"},
                   {"QueueSelection", "Queue Selected File"},
                   {"DeleteSelection", "Delete Selected File"}};
    // Checks each button's label by object name.
    for (const auto& b : buttons) EXPECT_EQ(Button(b.name)->text(), b.text) << b.name;
    const struct {
        const char* name;
        int low, high;
        bool wrapping;
    } spins[] = {{"SkipSeconds", 0, 600, false}, {"SeekHours", 0, 24, false},
                 {"SeekMinutes", 0, 59, false},  {"SeekSeconds", 0, 59, false},
                 {"SeekFrames", 0, 29, false},   {"OffsetHours", 0, 23, true},
                 {"OffsetMinutes", 0, 59, true}, {"OffsetSeconds", 0, 59, true},
                 {"OffsetFrames", 0, 29, true},  {"FinishHours", 0, 23, true},
                 {"FinishMinutes", 0, 59, true}, {"FinishSeconds", 0, 59, true},
                 {"FinishFrames", 0, 29, true},  {"StepSize", 1, 255, false},
                 {"StepDelay", 1, 1000, false}};
    // Seek hours run to 24 without wrapping. Offset and finish hours stop at 23 and wrap, as do
    // their minutes, seconds and frames.
    for (const auto& s : spins) {
        auto* spin = Find<QSpinBox>(s.name);
        EXPECT_EQ(spin->minimum(), s.low) << s.name;
        EXPECT_EQ(spin->maximum(), s.high) << s.name;
        EXPECT_EQ(spin->wrapping(), s.wrapping) << s.name;
    }
    auto* group = Find<QComboBox>("SyncGroup");
    // "None" followed by Group 1 to Group 32 makes 33 entries.
    ASSERT_EQ(group->count(), 33);
    EXPECT_EQ(group->itemText(0), "None");
    EXPECT_EQ(group->itemText(32), "Group 32");
    auto* loop = Find<QCheckBox>("PlayLoop");
    // The loop box only shows state: it takes no mouse input and no focus.
    EXPECT_TRUE(loop->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(loop->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Find<QLineEdit>("PlayClock")->isReadOnly());
    // Settings defaults: 50 % play volume, skip 10 s, black wipe.
    EXPECT_EQ(Find<QGroupBox>("PlayVolumeGroup")->title(), "Play Volume ( 50% )");
    // The 50 % volume, 10 s skip and black wipe apply when the settings file has no values.
    EXPECT_EQ(Find<QSpinBox>("SkipSeconds")->value(), 10);
    EXPECT_EQ(Find<QLabel>("WipeSample")->text(), "#000000");
    auto* list = Find<QTableWidget>("VideoList");
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Video File Name");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "File Size");
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "File Timestamp");
}

// Without a screen every transport control is disabled and nothing happens.
TEST_F(VideoControlTab, WithoutAScreenTheControlsAreDisabled) {
    AddVideo(TenSeconds(), "blue.mp4");
    Complete();
    // No station was added, so the tab has no current station.
    EXPECT_EQ(ui::CurrentStation(), nullptr);
    for (const char* name : {"PlayerToggle", "PlayerStop", "SkipReverse", "SkipForward",
                             "PlayerRestart", "SeekPosition", "PlaySelection"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QSlider>("ScreenVolume")->isEnabled());
    EXPECT_FALSE(Find<QTableWidget>("VideoList")->isEnabled());
    EXPECT_EQ(Button("PlayerToggle")->text(), "Pause");
    // Clicked anyway (as a script of the test may): nothing breaks.
    ASSERT_TRUE(SelectRow("VideoList", "blue.mp4"));
    // Clicking these buttons with no station must leave the console running.
    for (const char* name : {"QueueSelection", "FadeSelection", "PlayerWipe", "SeekCapture"})
        Click(name);
}

TEST_F(VideoControlTab, PlayPauseResumeAndStopFollowTheStation) {
    PlayStation* s = Ready({"blue.mp4", "other.mp4"});
    EXPECT_EQ(Names("VideoList"), QStringList({"blue.mp4", "other.mp4"}));
    // Idle: the closed player's state.
    EXPECT_TRUE(Shows("PlayFile", "Idle"));
    EXPECT_EQ(Text("PlayQueue"), "None");
    EXPECT_FALSE(Button("PlayerToggle")->isEnabled());

    // Loop, sync group and play volume are read when Play is clicked, and they show up in the
    // station's status.
    Find<QCheckBox>("LoopPlayback")->setChecked(true);
    Find<QComboBox>("SyncGroup")->setCurrentIndex(0);
    Find<QSlider>("PlayVolume")->setValue(70);
    PlayFromTable(s, "blue.mp4");
    // The status is read once, after the file is known to be playing.
    const StationStatus playing = s->Status();
    EXPECT_TRUE(playing.loop);
    EXPECT_EQ(playing.volume, 70u);
    EXPECT_TRUE(Shows("PlayFile", "blue.mp4"));
    // The loop box follows the station's status, not the operator's check box.
    EXPECT_TRUE(WaitUntil([&] { return Find<QCheckBox>("PlayLoop")->isChecked(); }));
    EXPECT_TRUE(Shows("PlayLength", "00:00:10.00"));
    EXPECT_EQ(Text("PlayGroup"), "None");
    for (const char* name : {"PlayerToggle", "SkipReverse", "SkipForward", "PlayerRestart",
                             "SeekPosition", "SeekCapture"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;

    // While paused, skips, seek and capture are off, but Restart stays on.
    Pause(s);
    EXPECT_TRUE(WaitUntil([&] { return Button("PlayerToggle")->text() == "Resume"; }));
    for (const char* name : {"SkipReverse", "SkipForward", "SeekPosition", "SeekCapture"})
        EXPECT_FALSE(Button(name)->isEnabled()) << name;
    EXPECT_TRUE(Button("PlayerRestart")->isEnabled());
    Click("PlayerToggle");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isPlaying; }));
    EXPECT_TRUE(WaitUntil([&] { return Button("PlayerToggle")->text() == "Pause"; }));

    // Stop closes the player, the file field goes back to Idle and the toggle is disabled again.
    Click("PlayerStop");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isClosed; }));
    EXPECT_TRUE(Shows("PlayFile", "Idle"));
    EXPECT_TRUE(WaitUntil([&] { return !Button("PlayerToggle")->isEnabled(); }));
}

// Double-click plays too; Fade cross-fades to the other file in the chosen
// sync group; Queue makes the file the next one.
TEST_F(VideoControlTab, FadeAndQueueStartTheSelectedFile) {
    PlayStation* s = Ready({"blue.mp4", "other.mp4"});
    auto* list = Find<QTableWidget>("VideoList");
    ASSERT_TRUE(SelectRow("VideoList", "blue.mp4"));
    // The double-click signal is emitted directly, with the current row from SelectRow.
    emit list->cellDoubleClicked(list->currentRow(), 0);
    ASSERT_TRUE(WaitStatus(
        s, [](const StationStatus& st) { return st.isPlaying && st.playFile == "blue.mp4"; }));

    ASSERT_TRUE(SelectRow("VideoList", "other.mp4"));
    // Queue only sets the station's next file, and the playing file goes on.
    Click("QueueSelection");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.playNext == "other.mp4"; }));
    EXPECT_TRUE(Shows("PlayQueue", "other.mp4"));

    Click("PlayerStop");
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isClosed; }));
    PlayFromTable(s, "blue.mp4");
    // Fade step 51 with a 10 ms delay keeps the cross-fade short.
    Find<QSpinBox>("StepSize")->setValue(51);
    Find<QSpinBox>("StepDelay")->setValue(10);
    ASSERT_TRUE(SelectRow("VideoList", "other.mp4"));
    Click("FadeSelection");
    EXPECT_TRUE(WaitStatus(
        s, [](const StationStatus& st) { return st.isPlaying && st.playFile == "other.mp4"; }));
    // The sync group goes with a played file.
    Find<QComboBox>("SyncGroup")->setCurrentIndex(4);
    // Group 4, chosen just before, is expected in the status of the file played next.
    ASSERT_TRUE(SelectRow("VideoList", "blue.mp4"));
    Click("PlaySelection");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) {
        return st.isPlaying && st.playFile == "blue.mp4" && st.group == 4;
    }));
    EXPECT_TRUE(Shows("PlayGroup", "Group 4"));
}

// Start and end times: a file played from 00:00:02.15 to 00:00:06.00 is 3.5 s long.
TEST_F(VideoControlTab, StartAndEndTimesGoWithTheFile) {
    PlayStation* s = Ready();
    // An offset of 2 s 15 frames is 2.5 s at 30 fps, and the finish is 6 s, so 6 - 2.5 = 3.5 s;
    // shown as 3 s 15 frames, "00:00:03.15".
    SetTime("Offset", 0, 0, 2, 15);
    SetTime("Finish", 0, 0, 6, 0);
    PlayFromTable(s, "blue.mp4");
    // In kSecond units (10000000 per second), 3.5 s is 35 * kSecond / 10.
    EXPECT_EQ(s->GetLength(), 35 * kSecond / 10);
    EXPECT_TRUE(Shows("PlayLength", "00:00:03.15"));
}

TEST_F(VideoControlTab, SeekCaptureZeroAndRestart) {
    PlayStation* s = Ready();
    PlayFromTable(s, "blue.mp4");
    // 5 s plus 15 frames is 5.5 s, hence the 55 * kSecond / 10 below.
    SetTime("Seek", 0, 0, 5, 15);
    ClickEnabled("SeekPosition");
    ASSERT_TRUE(WaitUntil([&] { return s->GetPosition() >= 55 * kSecond / 10; }));
    // Zero clears only the four seek boxes.
    Click("SeekZero");
    for (const char* name : {"SeekHours", "SeekMinutes", "SeekSeconds", "SeekFrames"})
        EXPECT_EQ(Find<QSpinBox>(name)->value(), 0) << name;
    // Capture takes the position of the moment.
    ClickEnabled("SeekCapture");
    // The position is read after the capture, so the captured time can be no later than it.
    const player::Time after = s->GetPosition();
    const TimeParts shown{
        Find<QSpinBox>("SeekHours")->value(), Find<QSpinBox>("SeekMinutes")->value(),
        Find<QSpinBox>("SeekSeconds")->value(), Find<QSpinBox>("SeekFrames")->value()};
    // The four boxes are joined back into a time, for comparison with the position of the seek.
    const player::Time captured = JoinTime(shown);
    EXPECT_GE(captured, 55 * kSecond / 10);
    EXPECT_LE(captured, after);
    // Restart goes back to the file's start.
    ClickEnabled("PlayerRestart");
    // Restart is taken as done once the position is under 2 s.
    EXPECT_TRUE(WaitUntil([&] { return s->GetPosition() < 2 * kSecond; }));
    EXPECT_TRUE(s->Status().isPlaying);
}

// Back 10 s from 3 s stops at 0; forward with 600 s stops at the end of the
// file's segment (6 s here), which a seek past the end would not reach (the
// station ignores seeks beyond the file).
TEST_F(VideoControlTab, SkipsAreClampedToTheFile) {
    PlayStation* s = Ready();
    // A finish at 6 s makes the segment 6 s long, and the last skip is clamped to that end.
    SetTime("Finish", 0, 0, 6, 0);
    PlayFromTable(s, "blue.mp4");
    ASSERT_TRUE(WaitUntil([&] { return s->GetPosition() >= 3 * kSecond; }));
    // A skip back of the default 10 s from 3 s or more is clamped to 0, shown as under 1 s.
    ClickEnabled("SkipReverse");
    EXPECT_TRUE(WaitUntil([&] { return s->GetPosition() < 1 * kSecond; }));
    Find<QSpinBox>("SkipSeconds")->setValue(2);
    const player::Time before = s->GetPosition();
    ClickEnabled("SkipForward");
    EXPECT_TRUE(WaitUntil([&] { return s->GetPosition() >= before + 2 * kSecond; }));
    // 600 s goes far past the 6 s segment. The test accepts either a closed player or a position
    // of at least 5.9 s.
    Find<QSpinBox>("SkipSeconds")->setValue(600);
    ClickEnabled("SkipForward");
    EXPECT_TRUE(WaitStatus(
        s, [](const StationStatus& st) { return st.isClosed || st.position >= 59 * kSecond / 10; },
        3000));
}

// The slider shows the player's volume without sending it back; a move of
// the operator's goes to the station.
TEST_F(VideoControlTab, ScreenVolumeFollowsThePlayerAndTheOperator) {
    PlayStation* s = Ready();
    auto* slider = Find<QSlider>("ScreenVolume");
    int changes = 0;
    // Counts every value change, to tell changes the tab shows from changes it asks for.
    QObject::connect(slider, &QSlider::valueChanged, [&] { ++changes; });
    Find<QSlider>("PlayVolume")->setValue(80);
    PlayFromTable(s, "blue.mp4");
    EXPECT_TRUE(WaitUntil([&] { return slider->value() == 80; }));
    EXPECT_EQ(Find<QGroupBox>("ScreenVolumeGroup")->title(), "Screen Volume ( 80% )");
    ASSERT_TRUE(WaitTicks(2));
    // After two ticks the 80 from the player has changed the slider's value without a recorded
    // change.
    EXPECT_EQ(changes, 0);                                      // shown, not requested
    // The test expects a page step of 10, so 80 goes to 70.
    slider->triggerAction(QAbstractSlider::SliderPageStepSub);  // a click on the groove
    EXPECT_EQ(slider->value(), 70);
    EXPECT_EQ(Find<QGroupBox>("ScreenVolumeGroup")->title(), "Screen Volume ( 70% )");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.volume == 70; }));
    slider->setValue(75);
    EXPECT_EQ(Find<QGroupBox>("ScreenVolumeGroup")->title(), "Screen Volume ( 75% )");
    EXPECT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.volume == 75; }));
}

// The wipe colour is chosen in the real colour dialog and painted on the screen.
TEST_F(VideoControlTab, WipePaintsTheChosenColour) {
    PlayStation* s = Ready();
    const QColor orange(250, 140, 10);
    // The colour dialog is modal, so a zero timer answers it from the event loop that Click
    // enters.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(orange);
        dialog->accept();
    });
    Click("WipeColor");
    auto* tab = window->findChild<tabVideoControl*>();
    EXPECT_EQ(tab->WipeColor(), orange);
    auto* sample = Find<QLabel>("WipeSample");
    // 250, 140, 10 is #FA8C0A in hex, shown in upper case; the style sheet uses the lower-case
    // form with white text.
    EXPECT_EQ(sample->text(), "#FA8C0A");
    EXPECT_EQ(sample->styleSheet(),
              "color: #ffffff; background-color: #fa8c0a; border-radius: 8px;");
    Click("PlayerWipe");
    EXPECT_TRUE(WaitUntil([&] { return clips::Near(Centre(s), orange, 4); }));
    // Saved at exit under its name.
    window->on_actionExit_triggered();
    // The exit handler writes the colour in its lower-case form.
    EXPECT_EQ(settings->value("VideoControl/WipeColor").toString(), "#fa8c0a");
}

TEST_F(VideoControlTab, SettingsAreReadAtStartAndWrittenAtExit) {
    // The values are written before Ready, so the tab reads them when the console is built.
    settings->beginGroup("VideoControl");
    settings->setValue("SkipSeconds", 45);
    settings->setValue("SeekMinutes", 12);
    settings->setValue("WipeColor", "#ffff00");
    settings->setValue("PlayLoop", true);
    settings->setValue("VideoFadeStep", 17);
    settings->setValue("VideoFadeDelay", 250);
    settings->setValue("PlayVolume", 35);
    settings->endGroup();
    Ready();
    EXPECT_EQ(Find<QSpinBox>("SkipSeconds")->value(), 45);
    EXPECT_EQ(Find<QSpinBox>("SeekMinutes")->value(), 12);
    EXPECT_TRUE(Find<QCheckBox>("LoopPlayback")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("StepSize")->value(), 17);
    EXPECT_EQ(Find<QSpinBox>("StepDelay")->value(), 250);
    EXPECT_EQ(Find<QGroupBox>("PlayVolumeGroup")->title(), "Play Volume ( 35% )");
    EXPECT_EQ(Find<QLabel>("WipeSample")->text(), "#FFFF00");
    // Yellow gets black text in the sample, where the orange of the wipe test gets white.
    EXPECT_TRUE(Find<QLabel>("WipeSample")->styleSheet().startsWith("color: #000000;"));
    Find<QSpinBox>("SeekFrames")->setValue(29);
    Find<QSlider>("PlayVolume")->setValue(90);
    // Exit writes the changed seek frames and volume, and also the values that were only read.
    window->on_actionExit_triggered();
    QSettings written(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(written.value("VideoControl/SeekFrames").toInt(), 29);
    EXPECT_EQ(written.value("VideoControl/PlayVolume").toInt(), 90);
    EXPECT_EQ(written.value("VideoControl/SkipSeconds").toInt(), 45);
    EXPECT_EQ(written.value("VideoControl/WipeColor").toString(), "#ffff00");
}

// The table lists the video files by name (case-sensitive order), with the
// main window's refresh after the folder changed.
TEST_F(VideoControlTab, TableListsVideoFilesAndFollowsTheFolder) {
    // The files are empty, so only their names and extensions matter to the table.
    AddStation();
    for (const char* name : {"b.mp4", "A.MOV", "a.mp4", "notes.txt", "noext"})
        QFile(Dir("Video") + "/" + name).open(QIODevice::WriteOnly);
    Complete();
    // Only .mp4 and .MOV names are listed, because SetUp limits the extensions to MP4 and MOV.
    // Upper-case "A.MOV" sorts before "a.mp4".
    EXPECT_EQ(Names("VideoList"), QStringList({"A.MOV", "a.mp4", "b.mp4"}));
    EXPECT_TRUE(log->WaitFor("Refreshing Video Files: " + Dir("Video")));
    QFile(Dir("Video") + "/c.mp4").open(QIODevice::WriteOnly);
    // No click is made here: the main window's refresh must pick up the new file within 8 s.
    EXPECT_TRUE(WaitUntil([&] { return Names("VideoList").contains("c.mp4"); }, 8000));
    QFile::remove(Dir("Video") + "/A.MOV");
    // The button refreshes at once, so the list is checked without waiting.
    Click("RefreshVideo");
    EXPECT_EQ(Names("VideoList"), QStringList({"a.mp4", "b.mp4", "c.mp4"}));
}

// A file removed behind the table's back: a clear message, the table is
// refreshed, the station is untouched.
TEST_F(VideoControlTab, AVanishedFileIsReportedAndTheListRefreshed) {
    PlayStation* s = Ready({"blue.mp4", "gone.mp4"});
    const QString gone = Dir("Video") + "/gone.mp4";
    // Every pass makes the file again, refreshes so it is listed, and removes it just before the
    // click.
    for (const char* button :
         {"PlaySelection", "QueueSelection", "FadeSelection", "DeleteSelection"}) {
        SCOPED_TRACE(button);
        // The copy is skipped when the file still exists.
        if (!QFileInfo::exists(gone)) {
            ASSERT_TRUE(QFile::copy(Dir("Video") + "/blue.mp4", gone));
        }
        Click("RefreshVideo");
        ASSERT_TRUE(SelectRow("VideoList", "gone.mp4"));
        ASSERT_TRUE(QFile::remove(gone));
        Click(button);
        EXPECT_EQ(LastMessageBoxTitle(), "Video Not Found");
        EXPECT_EQ(LastMessageBoxText(), "The video no longer exists.\n\ngone.mp4");
        // After each report the table is refreshed and lists only blue.mp4.
        EXPECT_EQ(Names("VideoList"), QStringList({"blue.mp4"}));
    }
    // None of the four clicks on the vanished file started playback.
    EXPECT_TRUE(s->Status().isClosed);
}
