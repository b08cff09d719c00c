/*
 * Builds a tab with a column of controls beside a table of the image folder's files, and acts on
 * the current station when a button is used. Connect wires each button to a slot that gets the
 * station from ui::CurrentStation and does nothing when there is none. Image paths join the
 * configured image folder with the name selected in the table. The solid colour is held in
 * m_solid, which the colour picker or LoadTabSettings sets and SolidSample shows. It is saved with
 * the alpha, fade step and fade delay under the "OverlayImage" settings group.
 */
#include "ui/OverlayImageTab.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "playback/FaderThread.h"
#include "playback/PlayStation.h"
#include "ui/ColorChoice.h"
#include "ui/FileTable.h"
#include "ui/MainWindow.h"

namespace {
constexpr int kButtonHeight = 30;
// The minimum width of every image table column.
constexpr int kMinColumnWidth = 140;

// Read from the settings at each call, so a changed image folder takes effect at the next fill or
// apply.
QString ImageFolder() {
    return app::Config()->imagePath;
}

// The range is set before the value. A new spin box's default range is 0 to 99, so setting 255
// first would clamp it to 99.
QSpinBox* Spin(const char* name, int low, int high, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    spin->setValue(value);
    spin->setAlignment(Qt::AlignRight);
    return spin;
}

// Moves the spin box, created with another parent, into the new group and lays it out there.
QGroupBox* SpinGroup(const char* name, const QString& title, QSpinBox* spin, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    spin->setParent(group);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(spin);
    return group;
}
}  // namespace

// The control column keeps its width while the table box takes the rest. The table starts empty.
// The sample is drawn last, so it shows the black m_solid starts with.
tabOverlayImage::tabOverlayImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabOverlayImage"));
    setWhatsThis(QStringLiteral("OverlayImage.html"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildControls(), 0);
    auto* box = new QGroupBox(QStringLiteral("Image Files"), this);
    box->setObjectName(QStringLiteral("ImageBox"));
    ImageList = MakeFileTable("ImageList",
                              {QStringLiteral("Image File Name"), QStringLiteral("File Size"),
                               QStringLiteral("File Timestamp")},
                              box);
    ImageList->horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(ImageList);
    layout->addWidget(box, 1);
    Connect();
    ShowColorSample(SolidSample, m_solid);
}

// Not auto-default, so Enter does not click a focused button of this tab.
QPushButton* tabOverlayImage::AddButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setMinimumHeight(kButtonHeight);
    return button;
}

QWidget* tabOverlayImage::BuildControls() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("ControlColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Image Controls"), column);
    group->setObjectName(QStringLiteral("ControlBox"));
    auto* buttons = new QVBoxLayout(group);
    RefreshImage = AddButton("RefreshImage", QStringLiteral("Refresh Image Files"), group);
    ApplyImageButton = AddButton("ApplyImage", QStringLiteral("Apply Selected Image"), group);
    DeleteImageButton = AddButton("DeleteImage", QStringLiteral("Delete Selected Image"), group);
    ClearImage = AddButton("ClearImage", QStringLiteral("Clear Overlay Image"), group);
    for (QPushButton* b : {RefreshImage, ApplyImageButton, DeleteImageButton, ClearImage})
        buttons->addWidget(b);
    layout->addWidget(group);
    layout->addWidget(BuildSolidGroup());
    layout->addWidget(BuildFadeGroups());
    layout->addStretch(1);
    return column;
}

QWidget* tabOverlayImage::BuildSolidGroup() {
    auto* group = new QGroupBox(QStringLiteral("Solid Color"), this);
    group->setObjectName(QStringLiteral("SolidGroup"));
    SolidColorButton = AddButton("SolidColor", QStringLiteral("Select Solid Color"), group);
    SolidSample = new QLabel(QStringLiteral("#000000"), group);
    SolidSample->setObjectName(QStringLiteral("SolidSample"));
    SolidSample->setAlignment(Qt::AlignCenter);
    auto* alphaLabel = new QLabel(QStringLiteral("Alpha Channel"), group);
    alphaLabel->setObjectName(QStringLiteral("l_ImageAlpha"));
    // Alpha spans 0 to 255 and starts at 255, the same value LoadTabSettings falls back to.
    ImageAlpha = Spin("ImageAlpha", 0, 255, 255, group);
    ApplyColorButton = AddButton("ApplyColor", QStringLiteral("Apply Solid Color"), group);
    ClearColor = AddButton("ClearColor", QStringLiteral("Clear Solid Color"), group);
    FadeOut = AddButton("FadeOut", QStringLiteral("Fade Out Solid Color"), group);
    FadeIn = AddButton("FadeIn", QStringLiteral("Fade In Solid Color"), group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(SolidColorButton, 0, 0);
    grid->addWidget(SolidSample, 0, 1);
    grid->addWidget(alphaLabel, 1, 0);
    grid->addWidget(ImageAlpha, 1, 1);
    grid->addWidget(ApplyColorButton, 2, 0);
    grid->addWidget(ClearColor, 2, 1);
    grid->addWidget(FadeOut, 3, 0);
    grid->addWidget(FadeIn, 3, 1);
    return group;
}

QWidget* tabOverlayImage::BuildFadeGroups() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Step 1 to 255 and delay 1 to 1000 ms. Their starting values, 4 and 10, match the fallbacks
    // in LoadTabSettings.
    FadeStep = Spin("FadeStep", 1, 255, 4, row);
    FadeDelay = Spin("FadeDelay", 1, 1000, 10, row);
    FadeDelay->setSuffix(QStringLiteral(" ms"));
    layout->addWidget(SpinGroup("SizeGroup", QStringLiteral("Fade Step Size"), FadeStep, row));
    layout->addWidget(SpinGroup("DelayGroup", QStringLiteral("Fade Step Delay"), FadeDelay, row));
    return row;
}

// Both clear buttons call ClearOverlay. The double-click signal carries a row and column, which
// ApplyImage does not take; it reads the selection instead.
void tabOverlayImage::Connect() {
    connect(RefreshImage, &QPushButton::clicked, this, &tabOverlayImage::FillTable);
    connect(ApplyImageButton, &QPushButton::clicked, this, &tabOverlayImage::ApplyImage);
    connect(ImageList, &QTableWidget::cellDoubleClicked, this, &tabOverlayImage::ApplyImage);
    connect(DeleteImageButton, &QPushButton::clicked, this, &tabOverlayImage::DeleteImage);
    connect(ClearImage, &QPushButton::clicked, this, &tabOverlayImage::ClearOverlay);
    connect(ClearColor, &QPushButton::clicked, this, &tabOverlayImage::ClearOverlay);
    connect(SolidColorButton, &QPushButton::clicked, this, &tabOverlayImage::PickSolidColor);
    connect(ApplyColorButton, &QPushButton::clicked, this, &tabOverlayImage::ApplyColor);
    connect(FadeOut, &QPushButton::clicked, this, [this] { Fade(FaderThread::kModeOut); });
    connect(FadeIn, &QPushButton::clicked, this, [this] { Fade(FaderThread::kModeIn); });
}

void tabOverlayImage::RefreshFiles() {
    SystemLog(QtInfoMsg, "Refreshing Image Files: %1", ImageFolder());
    FillTable();
}

void tabOverlayImage::FillTable() {
    FillFileTable(ImageList, ImageFolder(), app::imageExtensions, true);
}

// Nothing happens without a current station and a selected name. On a failed load, whether the
// file still exists decides the message. Only a vanished file refills the table, so that its stale
// row disappears.
void tabOverlayImage::ApplyImage() {
    const StationRef s = ui::CurrentStation();
    const QString name = SelectedFileName(ImageList);
    if (!s || name.isEmpty())
        return;
    const QString path = ImageFolder() + "/" + name;
    if (s->ShowImage(path))
        return;
    // The station logged why the file did not load.
    const bool gone = !QFileInfo::exists(path);
    ShowMessageBox(QMessageBox::Warning,
                   gone ? QStringLiteral("Image Not Found") : QStringLiteral("Image Not Loaded"),
                   (gone ? QStringLiteral("The image no longer exists.\n\n%1")
                         : QStringLiteral("The image could not be read.\n\n%1"))
                       .arg(name),
                   QMessageBox::Ok, QMessageBox::Ok, this);
    if (gone)
        FillTable();
}

void tabOverlayImage::DeleteImage() {
    const QString name = SelectedFileName(ImageList);
    if (name.isEmpty())
        return;
    DeleteMediaFile(this, name, MediaKind::Image);
    // The table is refilled whatever the delete's outcome, so its rows follow the folder.
    FillTable();
}

void tabOverlayImage::ClearOverlay() {
    if (const StationRef s = ui::CurrentStation())
        s->ClearOverlayColor();
}

// The alpha comes from the spin box, not from m_solid, whose own alpha is not passed on.
void tabOverlayImage::ApplyColor() {
    if (const StationRef s = ui::CurrentStation())
        s->SetOverlayColor(ImageAlpha->value(), m_solid.red(), m_solid.green(), m_solid.blue());
}

void tabOverlayImage::PickSolidColor() {
    // The sample is redrawn only when PickColor returns true.
    if (PickColor(this, m_solid))
        ShowColorSample(SolidSample, m_solid);
}

// Step and delay pass through FaderThread's clamps before the fade starts with m_solid and the
// mode given by Connect.
void tabOverlayImage::Fade(int mode) {
    const StationRef s = ui::CurrentStation();
    if (!s)
        return;
    const int step = FaderThread::ClampStep(FadeStep->value());
    const uint32_t delay = FaderThread::ClampDelay(static_cast<uint32_t>(FadeDelay->value()));
    s->WithFader([&](FaderThread* fader) { fader->StartColorFade(m_solid, step, delay, mode); });
}

// A stored colour that QColor cannot parse falls back to black. Stored numbers go through the spin
// boxes, which clamp them to their ranges, e.g. a FadeStep of 0 becomes 1.
void tabOverlayImage::LoadTabSettings(QSettings& s) {
    s.beginGroup(QStringLiteral("OverlayImage"));
    const QColor solid(s.value("SolidColor", "#000000").toString());
    m_solid = solid.isValid() ? solid : QColor(0, 0, 0);
    ImageAlpha->setValue(s.value("ImageAlpha", 255).toInt());
    FadeStep->setValue(s.value("FadeStep", 4).toInt());
    FadeDelay->setValue(s.value("FadeDelay", 10).toInt());
    s.endGroup();
    ShowColorSample(SolidSample, m_solid);
}

void tabOverlayImage::SaveTabSettings(QSettings& s) const {
    s.beginGroup(QStringLiteral("OverlayImage"));
    // QColor::name() writes "#rrggbb" without alpha, the form LoadTabSettings parses back.
    s.setValue("SolidColor", m_solid.name());
    s.setValue("ImageAlpha", ImageAlpha->value());
    s.setValue("FadeStep", FadeStep->value());
    s.setValue("FadeDelay", FadeDelay->value());
    s.endGroup();
}
