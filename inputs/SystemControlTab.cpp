/*
 * A tab of three read-only tables: active engines and their scripts, event triggers, and MIDI
 * clock triggers from a TriggerTable. Each refresh rebuilds a table from its source. The table's
 * changed signal names which of its two lists to redraw. Create, modify and delete go through
 * LocalDialog, ClockDialog or the table's remove calls. Clock rows carry their frame number as a
 * key, so clock edits and deletions work on that key rather than on row position.
 */
#include "inputs/SystemControlTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "inputs/ClockDialog.h"
#include "inputs/LocalDialog.h"
#include "inputs/MidiTimecode.h"
#include "script/ScriptThread.h"
#include "ui/RowTable.h"

using triggers::TriggerTable;

namespace {
// A read-only table of whole rows, one current at a time; the last column
// takes the width the others leave.
QTableWidget* MakeTable(const char* name, const QStringList& columns, QWidget* parent) {
    QTableWidget* table = MakeRowTable(name, columns, parent);
    QHeaderView* header = table->horizontalHeader();
    // Every column but the last is sized to its contents; with two columns, only the first is.
    for (int c = 0; c + 1 < columns.size(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    return table;
}

QTableWidgetItem* Cell(const QString& text) {
    return new QTableWidgetItem(text);
}

// Empties `table` and gives it `rows` rows; no row is current afterwards.
void Reset(QTableWidget* table, int rows) {
    // Setting zero rows first discards every old item; setting the new count directly would keep
    // the old cells of the surviving rows.
    table->setRowCount(0);
    table->setRowCount(rows);
}
}  // namespace

tabSystemControl::tabSystemControl(TriggerTable* table, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabSystemControl"));
    setWhatsThis(QStringLiteral("SystemControl.html"));
    // Three columns of full height. The trigger groups are held at least as
    // wide as their row of buttons; the engines take a narrower share.
    auto* layout = new QHBoxLayout(this);
    // The stretch factors 2, 3 and 3 share spare width in that ratio: a quarter goes to the
    // scripts and three eighths to each trigger group.
    layout->addWidget(BuildScriptGroup(), 2);
    layout->addWidget(BuildLocalGroup(), 3);
    layout->addWidget(BuildClockGroup(), 3);
    // This comes last because it both connects the table's signal and fills all three tables,
    // which must exist by then.
    SetTriggers(table);
}

QGroupBox* tabSystemControl::BuildScriptGroup() {
    auto* group = new QGroupBox(QStringLiteral("Active Scripts"), this);
    group->setObjectName(QStringLiteral("ActiveScripts"));
    ScriptList =
        MakeTable("ScriptList", {QStringLiteral("Engine"), QStringLiteral("Script Name")}, group);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(ScriptList);
    return group;
}

QGroupBox* tabSystemControl::BuildLocalGroup() {
    auto* group = new QGroupBox(QStringLiteral("Event Triggers"), this);
    group->setObjectName(QStringLiteral("EventTriggers"));
    LocalList = MakeTable(
        "LocalList",
        {QStringLiteral("Source"), QStringLiteral("Value"), QStringLiteral("Script Name")}, group);
    // A double click on any cell opens its row for editing; the column is ignored.
    connect(LocalList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ModifyLocal(row); });
    auto* buttons = new QHBoxLayout;
    QPushButton* create = AddButton("CreateLocal", QStringLiteral("Create Event Trigger"), group);
    QPushButton* remove = AddButton("DeleteLocal", QStringLiteral("Delete Event Trigger"), group);
    connect(create, &QPushButton::clicked, this, &tabSystemControl::CreateLocal);
    connect(remove, &QPushButton::clicked, this, &tabSystemControl::DeleteLocal);
    buttons->addWidget(create);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(LocalList);
    layout->addLayout(buttons);
    return group;
}

QGroupBox* tabSystemControl::BuildClockGroup() {
    auto* group = new QGroupBox(QStringLiteral("MIDI Triggers"), this);
    group->setObjectName(QStringLiteral("MidiTriggers"));
    ClockList =
        MakeTable("ClockList", {QStringLiteral("Marker"), QStringLiteral("Script Name")}, group);
    connect(ClockList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ModifyClock(row); });
    auto* buttons = new QHBoxLayout;
    QPushButton* create = AddButton("CreateClock", QStringLiteral("Create MIDI Trigger"), group);
    QPushButton* remove = AddButton("DeleteClock", QStringLiteral("Delete MIDI Trigger"), group);
    connect(create, &QPushButton::clicked, this, &tabSystemControl::CreateClock);
    connect(remove, &QPushButton::clicked, this, &tabSystemControl::DeleteClock);
    buttons->addWidget(create);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(ClockList);
    layout->addLayout(buttons);
    return group;
}

QPushButton* tabSystemControl::AddButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, a focused button never becomes the one Enter presses.
    button->setAutoDefault(false);
    return button;
}

void tabSystemControl::SetTriggers(TriggerTable* table) {
    // Disconnecting the old table keeps its changed signal from redrawing this tab after a switch.
    // A null table leaves both trigger tables empty.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    m_table = table;
    if (m_table)
        connect(m_table, &TriggerTable::changed, this, &tabSystemControl::OnTableChanged);
    Refresh();
}

void tabSystemControl::OnTableChanged(TriggerTable::List list) {
    // Any list value other than Local redraws the clock table.
    if (list == TriggerTable::List::Local)
        RefreshLocals();
    else
        RefreshClocks();
}

void tabSystemControl::Refresh() {
    RefreshScripts();
    RefreshLocals();
    RefreshClocks();
}

void tabSystemControl::RefreshScripts() {
    const QList<EngineScript> engines = ActiveScripts();
    Reset(ScriptList, static_cast<int>(engines.size()));
    for (int row = 0; row < engines.size(); ++row) {
        ScriptList->setItem(row, 0, Cell(engines[row].engine));
        ScriptList->setItem(row, 1, Cell(engines[row].script));
    }
}

void tabSystemControl::RefreshLocals() {
    if (!m_table) {
        Reset(LocalList, 0);
        return;
    }
    // The rows follow the order of Locals, so a row index here is the same index that LocalDialog
    // and RemoveLocal take.
    const QList<triggers::LocalTrigger>& locals = m_table->Locals();
    Reset(LocalList, static_cast<int>(locals.size()));
    for (int row = 0; row < locals.size(); ++row) {
        const triggers::LocalTrigger& t = locals[row];
        LocalList->setItem(row, 0, Cell(triggers::SourceText(t.source)));
        LocalList->setItem(row, 1, Cell(triggers::ValueText(t)));
        LocalList->setItem(row, 2, Cell(t.script));
    }
}

void tabSystemControl::RefreshClocks() {
    if (!m_table) {
        Reset(ClockList, 0);
        return;
    }
    Reset(ClockList, static_cast<int>(m_table->Clocks().size()));
    int row = 0;
    // There is one row per entry, in iteration order, and each entry's frame key is kept in its
    // marker cell's user data.
    for (const auto& [frame, t] : m_table->Clocks()) {
        // The text comes from the marker time. For example, 0 h 1 m 1 s frame 5 shows as
        // 00:01:01.05, whose frame number is 1800 + 30 + 5 = 1835.
        QTableWidgetItem* marker = Cell(midi::FrameText(t.marker));
        marker->setData(Qt::UserRole, QVariant::fromValue(frame));  // the row's key
        ClockList->setItem(row, 0, marker);
        ClockList->setItem(row, 1, Cell(t.script));
        ++row;
    }
}

void tabSystemControl::CreateLocal() {
    if (!m_table)
        return;
    LocalDialog dialog(*m_table, -1, this);
    // The new trigger's row is taken to be the last one, and it is made current only when the
    // dialog was accepted and reports a stored trigger.
    if (dialog.exec() == QDialog::Accepted && dialog.Stored())
        LocalList->setCurrentCell(LocalList->rowCount() - 1, 0);
}

void tabSystemControl::ModifyLocal(int row) {
    // Out-of-range rows, -1 included, open nothing.
    if (!m_table || row < 0 || row >= m_table->Locals().size())
        return;
    LocalDialog dialog(*m_table, row, this);
    if (dialog.exec() == QDialog::Accepted && dialog.Stored())
        LocalList->setCurrentCell(row, 0);
}

void tabSystemControl::DeleteLocal() {
    const int row = LocalList->currentRow();
    if (m_table && row >= 0)
        m_table->RemoveLocal(row);
}

void tabSystemControl::CreateClock() {
    if (!m_table)
        return;
    // std::nullopt asks for a new trigger. The selection follows StoredFrame whatever exec
    // returns.
    ClockDialog dialog(*m_table, std::nullopt, this);
    dialog.exec();
    if (dialog.StoredFrame())
        SelectClock(*dialog.StoredFrame());
}

void tabSystemControl::ModifyClock(int row) {
    QTableWidgetItem* marker = ClockList->item(row, 0);
    if (!m_table || !marker)
        return;
    // The key from user data identifies the trigger, not the row position.
    ClockDialog dialog(*m_table, marker->data(Qt::UserRole).toUInt(), this);
    dialog.exec();
    if (dialog.StoredFrame())
        SelectClock(*dialog.StoredFrame());
}

void tabSystemControl::DeleteClock() {
    // With no current row, currentRow is -1 and item returns null, so nothing is removed.
    QTableWidgetItem* marker = ClockList->item(ClockList->currentRow(), 0);
    if (m_table && marker)
        m_table->RemoveClock(marker->data(Qt::UserRole).toUInt());
}

// The search sees the table as last redrawn. If no row holds the frame, the current row stays as
// it was.
void tabSystemControl::SelectClock(uint32_t frame) {
    for (int row = 0; row < ClockList->rowCount(); ++row)
        if (ClockList->item(row, 0)->data(Qt::UserRole).toUInt() == frame)
            ClockList->setCurrentCell(row, 0);
}
