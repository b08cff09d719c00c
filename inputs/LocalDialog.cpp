/*
 * Builds the event trigger dialog: the script list on the left, and on the right the source choice
 * above a two-page stack that shows a number or a time of day. Each source item carries its value
 * as item data, and that value picks the page. On OK, accept builds a trigger from the fields and
 * either appends it or replaces the opened row. It replaces the row only while the row still
 * equals the snapshot taken when the dialog opened.
 */
#include "inputs/LocalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "inputs/ScriptChoice.h"
#include "platform/Log.h"
#include "ui/DialogStyle.h"

using triggers::LocalTrigger;

namespace {
// These page numbers must match the order of insertWidget in BuildValuePages, because ShowPageOf
// selects pages by them.
constexpr int kNumberPage = 0;
constexpr int kTimePage = 1;
constexpr int kFieldWidth = 150;

// The same trigger as far as the file and the tables tell.
bool SameTrigger(const LocalTrigger& a, const LocalTrigger& b) {
    // Compares all four stored fields, so any change made elsewhere to the row makes accept refuse
    // it.
    return a.script == b.script && a.source == b.source && a.number == b.number &&
           a.clock == b.clock;
}
}  // namespace

LocalDialog::LocalDialog(triggers::TriggerTable& table, int index, QWidget* parent)
    : QDialog(parent), m_table(table), m_index(index) {
    setObjectName(QStringLiteral("LocalDialog"));
    setWindowTitle(index < 0 ? QStringLiteral("Create Event Trigger")
                             : QStringLiteral("Modify Event Trigger"));
    setModal(true);

    ScriptList = triggers::MakeScriptList(this);
    auto* scriptLabel = new QLabel(QStringLiteral("&Trigger Script"), this);
    scriptLabel->setBuddy(ScriptList);
    auto* scripts = new QVBoxLayout;
    scripts->addWidget(scriptLabel);
    scripts->addWidget(ScriptList, 1);

    TriggerSource = new QComboBox(this);
    TriggerSource->setObjectName(QStringLiteral("TriggerSource"));
    TriggerSource->setMinimumWidth(kFieldWidth);
    // Fill and accept find sources by item data, not by position, so this order only affects the
    // display.
    for (int source : {triggers::kNetwork, triggers::kJoystick, triggers::kInput, triggers::kClock})
        TriggerSource->addItem(triggers::SourceText(source), source);
    auto* sourceLabel = new QLabel(QStringLiteral("Trigger Source"), this);
    sourceLabel->setBuddy(TriggerSource);
    auto* fields = new QVBoxLayout;
    fields->addWidget(sourceLabel);
    fields->addWidget(TriggerSource);
    fields->addWidget(BuildValuePages());
    fields->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(scripts, 1);
    columns->addLayout(fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LocalDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LocalDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    // The explicit call below is still needed: in create mode the index stays 0 and no change
    // signal is sent.
    connect(TriggerSource, &QComboBox::currentIndexChanged, this, &LocalDialog::ShowPageOf);
    // An index past the end leaves the fields at their defaults, and accept then finds the row
    // missing and only logs.
    if (index >= 0 && index < table.Locals().size()) {
        m_original = table.Locals()[index];
        Fill(m_original);
    }
    ShowPageOf(TriggerSource->currentIndex());
    PrepareDialog(this);
}

QWidget* LocalDialog::BuildValuePages() {
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("TriggerValue"));

    auto* numberPage = new QWidget(m_pages);
    TriggerNumber = new QSpinBox(numberPage);
    TriggerNumber->setObjectName(QStringLiteral("TriggerNumber"));
    TriggerNumber->setRange(0, 65535);
    TriggerNumber->setMinimumWidth(kFieldWidth);
    auto* numberLabel = new QLabel(QStringLiteral("Trigger &Number"), numberPage);
    numberLabel->setBuddy(TriggerNumber);
    auto* numberLayout = new QVBoxLayout(numberPage);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->addWidget(numberLabel);
    numberLayout->addWidget(TriggerNumber);
    numberLayout->addStretch(1);

    auto* timePage = new QWidget(m_pages);
    TriggerTime = new QTimeEdit(timePage);
    TriggerTime->setObjectName(QStringLiteral("TriggerTime"));
    // Only hours and minutes are shown. Wrapping lets stepping past 11:59 PM go round to 12:00 AM.
    TriggerTime->setDisplayFormat(QStringLiteral("hh:mm AP"));
    TriggerTime->setWrapping(true);
    TriggerTime->setMinimumWidth(kFieldWidth);
    auto* timeLabel = new QLabel(QStringLiteral("Trigger &Time"), timePage);
    timeLabel->setBuddy(TriggerTime);
    auto* timeLayout = new QVBoxLayout(timePage);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(timeLabel);
    timeLayout->addWidget(TriggerTime);
    timeLayout->addStretch(1);

    m_pages->insertWidget(kNumberPage, numberPage);
    m_pages->insertWidget(kTimePage, timePage);
    return m_pages;
}

void LocalDialog::Fill(const LocalTrigger& trigger) {
    triggers::SelectScript(ScriptList, trigger.script);
    // A source outside the four leaves the choice empty; OK then keeps it.
    TriggerSource->setCurrentIndex(TriggerSource->findData(trigger.source));
    TriggerNumber->setValue(trigger.number);
    // An invalid time, as on a trigger that is not a clock, leaves the editor at its current time.
    if (trigger.clock.isValid())
        TriggerTime->setTime(trigger.clock);
}

void LocalDialog::ShowPageOf(int comboIndex) {
    // Any source other than the clock, and an empty choice (-1), show the number page.
    const bool clock =
        comboIndex >= 0 && TriggerSource->itemData(comboIndex).toInt() == triggers::kClock;
    m_pages->setCurrentIndex(clock ? kTimePage : kNumberPage);
}

void LocalDialog::accept() {
    const QString script = triggers::SelectedScript(ScriptList);
    if (script.isEmpty()) {
        QDialog::accept();  // nothing chosen, nothing changes
        return;
    }
    LocalTrigger trigger;
    trigger.script = script;
    // With no choice shown, the source comes from m_original, which is default-constructed when
    // creating.
    trigger.source = TriggerSource->currentIndex() >= 0 ? TriggerSource->currentData().toInt()
                                                        : m_original.source;
    trigger.number = TriggerNumber->value();
    const QTime time = TriggerTime->time();
    // Seconds and milliseconds are dropped, so the stored time matches the minutes the editor
    // shows.
    trigger.clock = QTime(time.hour(), time.minute());
    // A rejected name is only logged; the dialog still closes and Stored stays false.
    if (!triggers::IsBareScriptName(script)) {
        SystemLog(QtWarningMsg, "Event trigger not stored: invalid script name \"%1\"", script);
    } else if (m_index < 0) {
        // m_stored takes whatever the table reports, so a refused append leaves it false.
        m_stored = m_table.AppendLocal(trigger);
    } else if (m_index < m_table.Locals().size() &&
               SameTrigger(m_table.Locals()[m_index], m_original)) {
        m_stored = m_table.ReplaceLocal(m_index, trigger);
    } else {
        // The browser remote edited the list while the dialog was open: the
        // row no longer holds the trigger that was opened.
        SystemLog(QtWarningMsg, "Event trigger %1 changed while it was edited: not modified",
                  m_index + 1);
    }
    // The dialog closes in every case, and callers use Stored to tell whether anything was saved.
    QDialog::accept();
}
