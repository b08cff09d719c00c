// The Video Control tab's form: three columns (status and transport, the
// video table with the start and end times, file control) and the
// connections of every control.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/FixedPitchFont.h"
#include "playback/PlayStation.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"
#include "ui/VideoControlTab.h"

namespace {
// Display-only field for the status group: read-only, and NoFocus so that keyboard focus never
// lands on it. The object name is the given C string, read as Latin-1.
QLineEdit* StatusField(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// Spin box whose range is low..high inclusive. With wrapping on, stepping past either end jumps to
// the other, so for 0..59, up from 59 gives 0. Digits are right-aligned so columns of values line
// up.
QSpinBox* Spin(const QString& name, int low, int high, QWidget* parent, bool wrapping = false) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setWrapping(wrapping);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// Horizontal slider covering 0..100. Page step 10 means Page Up/Down or a click on the groove
// moves it ten points. The caller sets the starting value.
QSlider* PercentSlider(const char* name, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, 100);
    slider->setPageStep(10);
    return slider;
}

// Wide enough for the wipe row, narrow enough to leave the table its columns.
constexpr int kStatusColumnWidth = 330;

// Order of the four timecode parts. Index i means the same part in Seek, Offset and Finish, and
// the name serves both as label text and as object-name suffix.
const char* const kPartNames[4] = {"Hours", "Minutes", "Seconds", "Frames"};
}  // namespace

// Connect must run after every Build call, because it dereferences the widget pointers, which stay
// null until their group is built. The three Show/Refresh calls after it then bring the fresh
// widgets in line with m_wipeColor, the volume sliders and the selected screen.
tabVideoControl::tabVideoControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabVideoControl"));
    setWindowTitle(QStringLiteral("Video Control"));
    setWhatsThis(QStringLiteral("VideoControl.html"));
    // Three columns: status and transport; the table with the screen's
    // volume, the position and the start and end times; file control. The
    // whole tab fits the console's default size (1024 x 687).
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    // Stretch 0: the status column keeps its size hint, capped at kStatusColumnWidth, and the
    // middle column takes the extra width.
    layout->addWidget(BuildStatusColumn(), 0);
    auto* middle = new QVBoxLayout;
    // Stretch 1 within the middle column: the video table takes whatever height the volume,
    // position and time groups leave over.
    middle->addWidget(BuildFilesGroup(), 1);
    middle->addWidget(BuildVolumeGroup());
    middle->addWidget(BuildPositionGroup());
    auto* times = new QHBoxLayout;
    // BuildTimeGroup stores its four spin pointers into the Offset array; object names become
    // OffsetHours through OffsetFrames.
    times->addWidget(BuildTimeGroup(QStringLiteral("Start Time (HH:MM:SS.FF)"), "Offset", Offset));
    times->addWidget(BuildTimeGroup(QStringLiteral("End Time (HH:MM:SS.FF)"), "Finish", Finish));
    middle->addLayout(times);
    layout->addLayout(middle, 1);
    layout->addWidget(BuildFileColumn(), 0);
    Connect();
    ShowWipeSample();
    ShowVolumeTitles();
    RefreshStatus();
}

// Turning auto-default off keeps the button from becoming a dialog's default button, so pressing
// Enter does not click it.
QPushButton* tabVideoControl::AddButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The stretch below the three groups pins them to the top of the column.
QWidget* tabVideoControl::BuildStatusColumn() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("StatusColumn"));
    column->setMaximumWidth(kStatusColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(BuildStatusGroup());
    layout->addWidget(BuildPlaybackGroup());
    layout->addWidget(BuildWipeGroup());
    layout->addStretch(1);
    return column;
}

// Five read-only status lines plus a looping indicator, laid out as label/field rows.
QGroupBox* tabVideoControl::BuildStatusGroup() {
    auto* group = new QGroupBox(QStringLiteral("Player Status"), this);
    group->setObjectName(QStringLiteral("PlayerStatus"));
    auto* form = new QFormLayout(group);
    form->setVerticalSpacing(3);
    PlayFile = StatusField("PlayFile", group);
    PlayLength = StatusField("PlayLength", group);
    PlayClock = StatusField("PlayClock", group);
    PlayGroup = StatusField("PlayGroup", group);
    PlayQueue = StatusField("PlayQueue", group);
    // Only the two timecode fields get the fixed-pitch face. Each also carries the dynamic
    // property "customFace".
    for (QLineEdit* timecode : {PlayLength, PlayClock}) {
        // A fixed-pitch face (the digits stand still) in the application's size.
        QFont font = FixedPitchFont();
        font.setPointSizeF(QApplication::font().pointSizeF());
        timecode->setFont(font);
        timecode->setProperty("customFace", true);
    }
    PlayLoop = new QCheckBox(QStringLiteral("Video Looping"), group);
    PlayLoop->setObjectName(QStringLiteral("PlayLoop"));
    PlayLoop->setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through the box, and it takes no focus, so the user cannot toggle it; its
    // tick changes only from code.
    PlayLoop->setAttribute(Qt::WA_TransparentForMouseEvents);
    form->addRow(QStringLiteral("Now Playing"), PlayFile);
    form->addRow(QStringLiteral("Video Length"), PlayLength);
    form->addRow(QStringLiteral("Player Clock"), PlayClock);
    form->addRow(QStringLiteral("Sync Group"), PlayGroup);
    form->addRow(QStringLiteral("Playing Next"), PlayQueue);
    // An empty label puts the checkbox in the field column, aligned with the lines above.
    form->addRow(QString(), PlayLoop);
    return group;
}

// A 2x3 grid. The top row holds Restart, Pause and Stop. The bottom row holds the skip amount
// (0..600 s, starting at 10) between the two skip buttons, which Connect wires to SkipBy(-1) and
// SkipBy(1).
QGroupBox* tabVideoControl::BuildPlaybackGroup() {
    auto* group = new QGroupBox(QStringLiteral("Playback Control"), this);
    group->setObjectName(QStringLiteral("PlaybackControl"));
    auto* grid = new QGridLayout(group);
    PlayerRestart = AddButton("PlayerRestart", QStringLiteral("Restart"), group);
    PlayerToggle = AddButton("PlayerToggle", QStringLiteral("Pause"), group);
    PlayerStop = AddButton("PlayerStop", QStringLiteral("Stop"), group);
    SkipReverse = AddButton("SkipReverse", QStringLiteral("<< Skip"), group);
    SkipSeconds = Spin(QStringLiteral("SkipSeconds"), 0, 600, group);
    SkipSeconds->setSuffix(QStringLiteral(" s"));
    SkipSeconds->setValue(10);
    SkipForward = AddButton("SkipForward", QStringLiteral("Skip >>"), group);
    grid->addWidget(PlayerRestart, 0, 0);
    grid->addWidget(PlayerToggle, 0, 1);
    grid->addWidget(PlayerStop, 0, 2);
    grid->addWidget(SkipReverse, 1, 0);
    grid->addWidget(SkipSeconds, 1, 1);
    grid->addWidget(SkipForward, 1, 2);
    return group;
}

// Row 0 holds a label for each part and row 1 its spin box. Hours run 0..24 here, one more than
// the time groups allow, and no spin wraps. For i = 3 the object name is "SeekFrames" and the
// range 0..29.
QGroupBox* tabVideoControl::BuildPositionGroup() {
    auto* group = new QGroupBox(QStringLiteral("Position Control"), this);
    group->setObjectName(QStringLiteral("PositionControl"));
    auto* grid = new QGridLayout(group);
    const int highs[4] = {24, 59, 59, 29};
    for (int i = 0; i < 4; ++i) {
        Seek[i] =
            Spin(QStringLiteral("Seek%1").arg(QLatin1String(kPartNames[i])), 0, highs[i], group);
        auto* label = new QLabel(QLatin1String(kPartNames[i]), group);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, i);
        grid->addWidget(Seek[i], 1, i);
    }
    SeekPosition = AddButton("SeekPosition", QStringLiteral("Seek"), group);
    SeekCapture = AddButton("SeekCapture", QStringLiteral("Capture"), group);
    SeekZero = AddButton("SeekZero", QStringLiteral("Zero"), group);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SeekPosition, SeekCapture, SeekZero}) buttons->addWidget(b);
    // The button row starts at row 2, column 0, and spans one row and all four columns.
    grid->addLayout(buttons, 2, 0, 1, 4);
    return group;
}

// The group is created without a title, and its pointer is kept in VolumeGroup. The slider starts
// at 100, and Connect sends its changes to OnScreenVolume.
QGroupBox* tabVideoControl::BuildVolumeGroup() {
    VolumeGroup = new QGroupBox(this);
    VolumeGroup->setObjectName(QStringLiteral("ScreenVolumeGroup"));
    ScreenVolume = PercentSlider("ScreenVolume", VolumeGroup);
    ScreenVolume->setValue(100);
    auto* layout = new QVBoxLayout(VolumeGroup);
    layout->addWidget(ScreenVolume);
    return VolumeGroup;
}

// The wipe and color buttons share row 0. Row 1 holds the sample label, spanning both columns and
// at least 24 pixels high.
QGroupBox* tabVideoControl::BuildWipeGroup() {
    auto* group = new QGroupBox(QStringLiteral("Screen Wipe Control"), this);
    group->setObjectName(QStringLiteral("ScreenWipeControl"));
    PlayerWipe = AddButton("PlayerWipe", QStringLiteral("Wipe Window"), group);
    WipeColorButton = AddButton("WipeColor", QStringLiteral("Set Wipe Color"), group);
    WipeSample = new QLabel(QStringLiteral("Wipe Color"), group);
    WipeSample->setObjectName(QStringLiteral("WipeSample"));
    WipeSample->setAlignment(Qt::AlignCenter);
    WipeSample->setMinimumHeight(24);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(4);
    grid->addWidget(PlayerWipe, 0, 0);
    grid->addWidget(WipeColorButton, 0, 1);
    grid->addWidget(WipeSample, 1, 0, 1, 2);
    return group;
}

// A three-column file table filling the group. Connect makes a double-click on any cell play the
// selected file.
QGroupBox* tabVideoControl::BuildFilesGroup() {
    auto* group = new QGroupBox(QStringLiteral("Video Files"), this);
    group->setObjectName(QStringLiteral("VideoFiles"));
    VideoList = MakeFileTable("VideoList",
                              {QStringLiteral("Video File Name"), QStringLiteral("File Size"),
                               QStringLiteral("File Timestamp")},
                              group);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(VideoList);
    return group;
}

// Fills the caller's four-element array (Offset or Finish) through spins. With prefix "Finish", i
// = 2 gives a spin named "FinishSeconds" and a group named "FinishTime". Every part wraps, so
// hours stepped up from 23 become 0.
QGroupBox* tabVideoControl::BuildTimeGroup(const QString& title, const char* prefix,
                                           QSpinBox* spins[4]) {
    auto* group = new QGroupBox(title, this);
    group->setObjectName(QStringLiteral("%1Time").arg(QLatin1String(prefix)));
    auto* layout = new QHBoxLayout(group);
    layout->setSpacing(3);
    const int highs[4] = {23, 59, 59, 29};
    for (int i = 0; i < 4; ++i) {
        spins[i] =
            Spin(QLatin1String(prefix) + QLatin1String(kPartNames[i]), 0, highs[i], group, true);
        layout->addWidget(spins[i]);
    }
    return group;
}

// The five file buttons and the Loop Playback box are stacked in File Control, followed by the
// fade group and an untitled play-volume group whose slider starts at 50. The final stretch pins
// all of them to the top.
QWidget* tabVideoControl::BuildFileColumn() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("FileColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("File Control"), column);
    group->setObjectName(QStringLiteral("FileControl"));
    auto* buttons = new QVBoxLayout(group);
    RefreshVideo = AddButton("RefreshVideo", QStringLiteral("Refresh Video Files"), group);
    PlaySelection = AddButton("PlaySelection", QStringLiteral("Play Selected File"), group);
    FadeSelection = AddButton("FadeSelection", QStringLiteral("Fade Selected File"), group);
    QueueSelection = AddButton("QueueSelection", QStringLiteral("Queue Selected File"), group);
    DeleteSelection = AddButton("DeleteSelection", QStringLiteral("Delete Selected File"), group);
    for (QPushButton* b :
         {RefreshVideo, PlaySelection, FadeSelection, QueueSelection, DeleteSelection})
        buttons->addWidget(b);
    LoopPlayback = new QCheckBox(QStringLiteral("Loop Playback"), group);
    LoopPlayback->setObjectName(QStringLiteral("LoopPlayback"));
    buttons->addWidget(LoopPlayback);
    layout->addWidget(group);
    layout->addWidget(BuildFadeGroup());
    PlayVolumeGroup = new QGroupBox(column);
    PlayVolumeGroup->setObjectName(QStringLiteral("PlayVolumeGroup"));
    PlayVolume = PercentSlider("PlayVolume", PlayVolumeGroup);
    PlayVolume->setValue(50);
    auto* volume = new QVBoxLayout(PlayVolumeGroup);
    volume->addWidget(PlayVolume);
    layout->addWidget(PlayVolumeGroup);
    layout->addStretch(1);
    return column;
}

QGroupBox* tabVideoControl::BuildFadeGroup() {
    auto* group = new QGroupBox(QStringLiteral("Fade Control"), this);
    group->setObjectName(QStringLiteral("FadeControl"));
    // Step size runs 1..255 and starts at 1; step delay runs 1..1000 and starts at 10.
    StepSize = Spin(QStringLiteral("StepSize"), 1, 255, group);
    StepDelay = Spin(QStringLiteral("StepDelay"), 1, 1000, group);
    StepSize->setValue(1);
    StepDelay->setValue(10);
    SyncGroup = new QComboBox(group);
    SyncGroup->setObjectName(QStringLiteral("SyncGroup"));
    // The loop runs kMaxScreens + 1 times, because g goes from 0 through kMaxScreens inclusive, so
    // the combo index equals the group number passed to SyncGroupText.
    for (int g = 0; g <= kMaxScreens; ++g) SyncGroup->addItem(SyncGroupText(g));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Step Size"), StepSize);
    form->addRow(QStringLiteral("Step Delay"), StepDelay);
    form->addRow(QStringLiteral("Sync Group"), SyncGroup);
    return group;
}

// Every connection uses this tab as the context object, so Qt drops the connections when the tab
// is destroyed.
void tabVideoControl::Connect() {
    // With no screen selected the click does nothing. The station reference lives only for the
    // duration of the call.
    connect(PlayerStop, &QPushButton::clicked, this, [this] {
        if (const StationRef s = ui::CurrentStation())
            s->Stop();
    });
    connect(PlayerToggle, &QPushButton::clicked, this, &tabVideoControl::Toggle);
    connect(PlayerRestart, &QPushButton::clicked, this, [this] {
        if (const StationRef s = ui::CurrentStation())
            s->Post(stationmsg::Restart);
    });
    connect(SkipReverse, &QPushButton::clicked, this, [this] { SkipBy(-1); });
    connect(SkipForward, &QPushButton::clicked, this, [this] { SkipBy(1); });
    // The four Seek spins, read in kPartNames order, are joined into one position before seeking.
    connect(SeekPosition, &QPushButton::clicked, this, [this] { SeekTo(JoinTime(Parts(Seek))); });
    connect(SeekCapture, &QPushButton::clicked, this, &tabVideoControl::CaptureSeek);
    connect(SeekZero, &QPushButton::clicked, this, &tabVideoControl::ZeroSeek);
    connect(PlayerWipe, &QPushButton::clicked, this, &tabVideoControl::Wipe);
    connect(WipeColorButton, &QPushButton::clicked, this, &tabVideoControl::PickWipeColor);
    connect(ScreenVolume, &QSlider::valueChanged, this, &tabVideoControl::OnScreenVolume);
    // The row and column of the double-clicked cell are ignored; StartFile works from the table's
    // selection, as the Play button does.
    connect(VideoList, &QTableWidget::cellDoubleClicked, this,
            [this] { StartFile(StartKind::Play); });
    connect(RefreshVideo, &QPushButton::clicked, this, &tabVideoControl::FillTable);
    connect(PlaySelection, &QPushButton::clicked, this, [this] { StartFile(StartKind::Play); });
    connect(FadeSelection, &QPushButton::clicked, this, [this] { StartFile(StartKind::Fade); });
    connect(QueueSelection, &QPushButton::clicked, this, [this] { StartFile(StartKind::Queue); });
    connect(DeleteSelection, &QPushButton::clicked, this, &tabVideoControl::DeleteFile);
    // Within this form, only ShowVolumeTitles reacts to the play-volume slider.
    connect(PlayVolume, &QSlider::valueChanged, this, &tabVideoControl::ShowVolumeTitles);
}
