/*
 * Shows the configured video screens in a nine-column table and lets the operator create, modify
 * (by double-clicking a row) and delete them. Each edit goes to the screensetup functions, which
 * the web remote's screen verbs also reach through ApplyScreenVerb. Whenever one reports a change,
 * Changed refills the table from app::screens and queues handle_ScreenConfig on the main window.
 * The Create button is enabled or disabled on each refill, as screensetup::CanCreate says.
 */
#include "ui/ScreenSetupTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/MainHub.h"
#include "ui/RowTable.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenSetup.h"

namespace {
// Minimum width in pixels of any column, so narrow numeric columns such as Left or Top never
// shrink below this however short their contents are.
constexpr int kNumberMinimum = 64;

QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(150, 30);
    return button;
}

QTableWidgetItem* Cell(const QString& text) {
    return new QTableWidgetItem(text);
}

// Maps an audio device id to its display name by a linear search of the shared device list
// snapshot; an id that no device carries shows as "UNKNOWN".
QString OutputName(const QString& id) {
    const std::shared_ptr<const QList<AudioDevice>> devices = app::AudioDevices();
    for (const AudioDevice& d : *devices)
        if (d.id == id)
            return d.name;
    return QStringLiteral("UNKNOWN");
}
}  // namespace

tabScreenSetup::tabScreenSetup(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabScreenSetup"));
    setWindowTitle(QStringLiteral("Screen Setup"));
    setWhatsThis(QStringLiteral("ScreenSetup.html"));

    const QStringList columns{"Screen", "Name",   "Audio Output", "Left", "Top",
                              "Width",  "Height", "Color",        "Wipe"};
    ScreenList = MakeRowTable("ScreenList", columns, this);
    // Nine columns of at least 120 pixels would not fit a 1024-pixel console
    // without a scroll bar hiding the last ones: every column takes what its
    // header and cells need, and the name takes the rest.
    QHeaderView* header = ScreenList->horizontalHeader();
    header->setMinimumSectionSize(kNumberMinimum);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Set after the loop so that column 1 (Name) alone stretches, overriding the ResizeToContents
    // mode the loop gave it; the other eight columns keep their content widths.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    ScreenList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column argument is ignored: a double-click on any cell of a row modifies that row's
    // screen.
    connect(ScreenList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ModifyScreen(row); });

    CreateButton = MakeButton("CreateScreen", QStringLiteral("Create Video Screen"), this);
    DeleteButton = MakeButton("DeleteScreen", QStringLiteral("Delete Video Screen"), this);
    connect(CreateButton, &QPushButton::clicked, this, &tabScreenSetup::CreateScreen);
    connect(DeleteButton, &QPushButton::clicked, this, &tabScreenSetup::DeleteSelected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CreateButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScreenList, 1);
    layout->addLayout(buttons);
}

// Rebuilds every row from app::screens, reading screenCount once so that the row count and the
// loop bound agree. Row i shows screen number i + 1, so row 0 reads "1"; the color shows as
// QColor::name in capitals, such as "#FF8000".
void tabScreenSetup::RefreshScreenList() {
    const int count = app::screenCount.load();
    ScreenList->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const ScreenRecord& r = app::screens[i];
        const QString cells[] = {QString::number(i + 1),
                                 r.name,
                                 OutputName(r.audio),
                                 QString::number(r.left),
                                 QString::number(r.top),
                                 QString::number(r.width),
                                 QString::number(r.height),
                                 r.color.name().toUpper(),
                                 r.wipe ? QStringLiteral("Yes") : QStringLiteral("No")};
        // The nine cells follow the nine header columns in order; each gets a fresh item, and the
        // table takes ownership of it.
        for (int c = 0; c < 9; ++c) ScreenList->setItem(i, c, Cell(cells[c]));
    }
    // No 33rd screen: the table and the stations hold 32.
    CreateButton->setEnabled(screensetup::CanCreate());
}

QJsonArray tabScreenSetup::FillScreensMember() const {
    return screensetup::ScreensMember();
}

// Only a result that IsDone refreshes the table and notifies the main window; every result, done
// or not, is passed back as it is.
ConfigVerbResult tabScreenSetup::ApplyScreenVerb(const QJsonObject& json) {
    const ConfigVerbResult result = screensetup::ApplyScreenVerb(json);
    if (result.IsDone())
        Changed();
    return result;
}

// Refreshes only when screensetup::DeleteScreenAt reports a deletion; the index is passed on as it
// stands.
void tabScreenSetup::DeleteScreenAt(int index) {
    if (screensetup::DeleteScreenAt(index))
        Changed();
}

// Checks CanCreate before opening the dialog, so no dialog appears when no screen can be added; a
// cancelled dialog changes nothing.
void tabScreenSetup::CreateScreen() {
    if (!screensetup::CanCreate())
        return;
    ScreenDialog dialog(QStringLiteral("Create Video Screen"), nullptr, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (screensetup::CreateScreen(dialog.Record()))
        Changed();
}

void tabScreenSetup::ModifyScreen(int row) {
    if (row < 0 || row >= app::screenCount.load())
        return;
    // A copy of the row's record is handed to the dialog, so it edits a fixed snapshot; rows
    // outside 0 to screenCount - 1 were turned away above.
    const ScreenRecord current = app::screens[row];
    ScreenDialog dialog(QStringLiteral("Modify Video Screen"), &current, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (screensetup::ModifyScreen(row, dialog.Record()))
        Changed();
}

void tabScreenSetup::DeleteSelected() {
    DeleteScreenAt(ScreenList->currentRow());
}

// Refreshes first so that the table is current. The main window's handle_ScreenConfig slot goes
// through the event queue, so it runs after this call returns, and not at all when there is no
// main window.
void tabScreenSetup::Changed() {
    RefreshScreenList();
    if (QObject* window = mainhub::MainWindow())
        QMetaObject::invokeMethod(window, "handle_ScreenConfig", Qt::QueuedConnection);
}
