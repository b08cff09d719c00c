// The Video Control tab's actions, its status display and its settings.
// Every action does nothing without a selected screen.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "app/Documents.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "command/TaskEngine.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "playback/PlayStation.h"
#include "playback/StationTable.h"
#include "ui/ColorChoice.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"
#include "ui/VideoControlTab.h"

namespace {
// Player times count 100-nanosecond units, so a 10-second skip is 100,000,000.
constexpr int64_t kUnitsPerSecond = 10000000;

// Sets the text only when it changed: the status is redrawn four times a
// second and most of it stays the same.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

// The folder is read from the configuration on every call, so a changed video folder applies to
// the next refresh, start or existence check.
QString VideoFolder() {
    return app::Config()->videoPath;
}
}  // namespace

// Takes one status snapshot, so every field shown comes from the same moment. With no selected
// screen it only disables controls and resets the toggle label, leaving the last texts in place.
void tabVideoControl::RefreshStatus() {
    const StationRef station = ui::CurrentStation();
    for (QWidget* w : {static_cast<QWidget*>(PlaySelection), static_cast<QWidget*>(PlayerStop),
                       static_cast<QWidget*>(VideoList)})
        w->setEnabled(station != nullptr);
    if (!station) {
        PlayerToggle->setText(QStringLiteral("Pause"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 PlayerToggle, SkipReverse, SkipForward, PlayerRestart, SeekPosition, ScreenVolume})
            w->setEnabled(false);
        return;
    }
    const StationStatus s = station->Status();
    SetText(PlayFile, s.playFile.isEmpty() ? QStringLiteral("Idle") : s.playFile);
    SetText(PlayQueue, s.playNext.isEmpty() ? QStringLiteral("None") : s.playNext);
    SetText(PlayLength, TaskEngine::FormatTimecode(s.length));
    SetText(PlayClock, TaskEngine::FormatTimecode(s.position));
    // A group index outside the combo box's range, such as -1, shows the first entry instead.
    SetText(PlayGroup,
            SyncGroup->itemText(s.group >= 0 && s.group < SyncGroup->count() ? s.group : 0));
    PlayLoop->setChecked(s.loop);
    // The player's volume is shown, not requested again: no volume message
    // leaves the tab for it, and a slider the operator holds is left alone.
    if (!ScreenVolume->isSliderDown()) {
        // The blocker keeps this setValue from emitting the slider's signals, and a reported
        // volume above 100, such as 150, is shown as 100.
        const QSignalBlocker block(ScreenVolume);
        ScreenVolume->setValue(static_cast<int>(std::min<uint32_t>(s.volume, 100)));
    }
    ShowVolumeTitles();
    ShowButtons(s.activeState);
}

// Sets which controls a player state allows: all of them while started, only the toggle, restart
// and volume while paused, and none when closed. Any other state leaves every control as the
// previous state set it.
void tabVideoControl::ShowButtons(int state) {
    const QList<QWidget*> running = {PlayerToggle, SkipReverse, SkipForward, PlayerRestart,
                                     SeekPosition, SeekCapture, ScreenVolume};
    switch (state) {
        case player::Started:
            PlayerToggle->setText(QStringLiteral("Pause"));
            for (QWidget* w : running) w->setEnabled(true);
            break;
        case player::Paused:
            PlayerToggle->setText(QStringLiteral("Resume"));
            for (QWidget* w : running) w->setEnabled(false);
            for (QWidget* w :
                 {static_cast<QWidget*>(PlayerToggle), static_cast<QWidget*>(PlayerRestart),
                  static_cast<QWidget*>(ScreenVolume)})
                w->setEnabled(true);
            break;
        case player::Closed:
            PlayerToggle->setText(QStringLiteral("Pause"));
            for (QWidget* w : running) w->setEnabled(false);
            break;
        default:  // opening, stopping, closing: as it was
            break;
    }
}

void tabVideoControl::RefreshFiles() {
    SystemLog(QtInfoMsg, "Refreshing Video Files: %1", VideoFolder());
    FillTable();
}

void tabVideoControl::FillTable() {
    FillFileTable(VideoList, VideoFolder(), app::videoExtensions, true);
}

// Writes only when a station exists at that index; otherwise the shared status document keeps its
// previous members.
void tabVideoControl::FillStatusObject(int screen) {
    if (const StationRef station = app::StationAt(screen))
        ::FillStatusObject(app::StatusDocument(), station->Status());
}

void tabVideoControl::Toggle() {
    const StationRef s = ui::CurrentStation();
    if (!s)
        return;
    // Only a paused or a started player reacts; in any other state the click does nothing.
    const int state = s->Status().activeState;
    if (state == player::Paused)
        s->Post(stationmsg::Resume);
    else if (state == player::Started)
        s->Post(stationmsg::Pause);
}

void tabVideoControl::SkipBy(int direction) {
    const StationRef s = ui::CurrentStation();
    if (!s)
        return;
    const player::Time skip = static_cast<player::Time>(SkipSeconds->value()) * kUnitsPerSecond;
    const player::Time now = s->GetPosition();
    // Backward skips stop at 0 and forward skips at the length. From 5 s with a 10 s skip,
    // backward seeks to 0 and forward to 15 s, unless the file is shorter.
    SeekTo(direction < 0 ? std::max<player::Time>(0, now - skip)
                         : std::min(now + skip, s->GetLength()));
}

void tabVideoControl::SeekTo(player::Time position) {
    const StationRef s = ui::CurrentStation();
    if (!s)
        return;
    // The 64-bit position travels as two 32-bit halves, the low half in wParam and the high half
    // in lParam: 5,000,000,000 units (500 s) becomes low 705,032,704 and high 1.
    const uint64_t bits = static_cast<uint64_t>(position);
    s->Post(stationmsg::Seek, static_cast<uintptr_t>(bits & 0xFFFFFFFFu),
            static_cast<intptr_t>(bits >> 32));
}

void tabVideoControl::CaptureSeek() {
    // Copies the current position into the Seek spin boxes; with no station they keep their
    // values.
    if (const StationRef s = ui::CurrentStation())
        SetSeekParts(SplitTime(s->GetPosition()));
}

void tabVideoControl::ZeroSeek() {
    SetSeekParts(TimeParts{});
}

void tabVideoControl::SetSeekParts(const TimeParts& p) {
    Seek[0]->setValue(p.hours);
    Seek[1]->setValue(p.minutes);
    Seek[2]->setValue(p.seconds);
    Seek[3]->setValue(p.frames);
}

// The four spin boxes are read as hours, minutes, seconds and frames, the same order in which
// SetSeekParts writes them.
TimeParts tabVideoControl::Parts(QSpinBox* const spins[4]) const {
    return TimeParts{spins[0]->value(), spins[1]->value(), spins[2]->value(), spins[3]->value()};
}

void tabVideoControl::Wipe() {
    if (const StationRef s = ui::CurrentStation())
        s->Post(stationmsg::Wipe, 1, static_cast<intptr_t>(m_wipeColor.rgba()));
}

void tabVideoControl::PickWipeColor() {
    if (PickColor(this, m_wipeColor))
        ShowWipeSample();
}

void tabVideoControl::ShowWipeSample() {
    ShowColorSample(WipeSample, m_wipeColor);
}

// The titles are updated even without a station, so the shown percentage keeps up with the slider.
void tabVideoControl::OnScreenVolume(int value) {
    ShowVolumeTitles();
    if (const StationRef s = ui::CurrentStation())
        s->Post(stationmsg::Volume, static_cast<uintptr_t>(value));
}

void tabVideoControl::ShowVolumeTitles() {
    VolumeGroup->setTitle(QStringLiteral("Screen Volume ( %1% )").arg(ScreenVolume->value()));
    PlayVolumeGroup->setTitle(QStringLiteral("Play Volume ( %1% )").arg(PlayVolume->value()));
}

void tabVideoControl::StartFile(StartKind how) {
    const StationRef s = ui::CurrentStation();
    const QString name = SelectedFileName(VideoList);
    // Needs both a selected screen and a selected file name; if either is missing, nothing
    // happens.
    if (!s || name.isEmpty())
        return;
    const QString file = QDir(VideoFolder()).filePath(name);
    if (!QFileInfo::exists(file)) {
        // Gone since the list was filled: say so and show what is there now.
        SystemLog(QtWarningMsg, "Video file not found: %1", file);
        ShowMessageBox(QMessageBox::Warning, QStringLiteral("Video Not Found"),
                       QStringLiteral("The video no longer exists.\n\n%1").arg(name),
                       QMessageBox::Ok, QMessageBox::Ok, this);
        FillTable();
        return;
    }
    // The Offset and Finish spin boxes give the start and end times through JoinTime, so frames
    // count at 30 per second.
    const player::Time start = JoinTime(Parts(Offset));
    const player::Time end = JoinTime(Parts(Finish));
    const auto volume = static_cast<uint32_t>(PlayVolume->value());
    const bool loop = LoopPlayback->isChecked();
    const int group = SyncGroup->currentIndex();
    switch (how) {
        case StartKind::Play:
            // Stop, which also takes the station out of its sync group, runs before the file
            // starts in the chosen group. Queue is given no group at all.
            s->Stop();
            s->Play(file, start, end, volume, loop, group);
            break;
        case StartKind::Fade:
            s->FadeTo(file, start, end, volume, loop, group, StepSize->value(),
                      static_cast<uint32_t>(StepDelay->value()));
            break;
        case StartKind::Queue:
            s->Queue(file, start, end, volume, loop);
            break;
    }
}

void tabVideoControl::DeleteFile() {
    const QString name = SelectedFileName(VideoList);
    if (name.isEmpty())
        return;
    DeleteMediaFile(this, name, MediaKind::Video);
    // The table is refilled whatever DeleteMediaFile did, so the list matches the folder.
    FillTable();
}

void tabVideoControl::LoadTabSettings(QSettings& s) {
    s.beginGroup(QStringLiteral("VideoControl"));
    // All keys live in the group "VideoControl" and must match those in SaveTabSettings; each
    // default applies when its key is missing.
    SkipSeconds->setValue(s.value("SkipSeconds", 10).toInt());
    const char* const seekKeys[4] = {"SeekHours", "SeekMinutes", "SeekSeconds", "SeekFrames"};
    for (int i = 0; i < 4; ++i) Seek[i]->setValue(s.value(seekKeys[i], 0).toInt());
    const QColor wipe(s.value("WipeColor", "#000000").toString());
    // A stored colour that QColor cannot read falls back to black.
    m_wipeColor = wipe.isValid() ? wipe : QColor(0, 0, 0);
    LoopPlayback->setChecked(s.value("PlayLoop", false).toBool());
    StepSize->setValue(s.value("VideoFadeStep", 1).toInt());
    StepDelay->setValue(s.value("VideoFadeDelay", 10).toInt());
    PlayVolume->setValue(s.value("PlayVolume", 50).toInt());
    s.endGroup();
    // These run after the values are set, so the sample and the group titles show the loaded
    // colour and volumes.
    ShowWipeSample();
    ShowVolumeTitles();
}

void tabVideoControl::SaveTabSettings(QSettings& s) const {
    s.beginGroup(QStringLiteral("VideoControl"));
    s.setValue("SkipSeconds", SkipSeconds->value());
    const char* const seekKeys[4] = {"SeekHours", "SeekMinutes", "SeekSeconds", "SeekFrames"};
    for (int i = 0; i < 4; ++i) s.setValue(seekKeys[i], Seek[i]->value());
    // name() stores "#rrggbb" without alpha, the form LoadTabSettings reads back.
    s.setValue("WipeColor", m_wipeColor.name());
    s.setValue("PlayLoop", LoopPlayback->isChecked());
    s.setValue("VideoFadeStep", StepSize->value());
    s.setValue("VideoFadeDelay", StepDelay->value());
    s.setValue("PlayVolume", PlayVolume->value());
    s.endGroup();
}
