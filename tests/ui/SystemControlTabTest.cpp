// The System Control tab and its two trigger dialogs on the offscreen
// platform: creating, modifying (double-click), deleting, OK without a
// script, what reaches the configuration file, the active scripts of a real
// system engine, and pictures of the tab and the dialogs for a person to
// look at.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <memory>

#include "ConsoleStyle.h"
#include "UiFixture.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "inputs/ClockDialog.h"
#include "inputs/LocalDialog.h"
#include "inputs/MidiTimecode.h"
#include "inputs/SystemControlTab.h"
#include "inputs/TriggerTable.h"
#include "script/ScriptThread.h"
#include "web/ServerEvents.h"

using triggers::ClockTrigger;
using triggers::LocalTrigger;

namespace {
// The script folder: two names differ from the triggers' only in case, and
// one file is no script.
const char* const kScriptFiles[] = {"Finale.TXT", "Intro.txt", "Show.TXT", "notes.doc"};

QStringList Rows(const QTableWidget* table) {
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString("<none>"));
        rows << cells.join('|');
    }
    return rows;
}

// Collects each column's header text in column order, for comparison with the expected headers.
QStringList Headers(const QTableWidget* table) {
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    return headers;
}

// Finds a descendant by object name and records a failure naming it when there is none. The null
// is still returned, so callers that go on to use the widget check it with ASSERT_NE first.
template <typename T>
T* Child(const QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks a standard button of the dialog's button box as a user would, so the dialog's own accept
// or reject handling runs.
void Press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Chooses the script list's entry `name` as a click does.
void PickScript(QDialog* dialog, const QString& name) {
    // Selects the one item that matches exactly. An ASSERT here ends only this helper, not the
    // calling test.
    auto* list = Child<QListWidget>(dialog, "ScriptList");
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    list->setCurrentItem(items.first());
}

QString SelectedScript(QDialog* dialog) {
    const QList<QListWidgetItem*> selected =
        Child<QListWidget>(dialog, "ScriptList")->selectedItems();
    // Returns the single selected name, or "<n selected>" when there is none or several. That text
    // can never equal a script name and shows the count in the failure message.
    return selected.size() == 1 ? selected.first()->text()
                                : QString("<%1 selected>").arg(selected.size());
}

// Runs `open`, which shows a modal dialog of type D, and `drive` on that
// dialog once it is up; a dialog `drive` leaves open is cancelled. Returns
// whether `drive` ran.
template <typename D>
bool WithDialog(const std::function<void()>& open, const std::function<void(D*)>& drive) {
    auto ran = std::make_shared<bool>(false);
    // The timer is queued before open() because open() blocks inside the modal dialog's event
    // loop. The zero-delay shot fires from that loop, drives the active modal widget if it is a D,
    // and the shared flag carries the result back out.
    QTimer::singleShot(0, [ran, drive] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* d = qobject_cast<D*>(dialog)) {
            *ran = true;
            drive(d);
        }
        // A dialog still visible after drive is rejected, which ends its modal loop. Without this,
        // open() would never return. This applies to a modal dialog of another type too.
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    open();
    // When open() showed no modal dialog, the zero-delay timer fires here instead, with no modal
    // widget. drive is skipped and false is returned.
    QCoreApplication::processEvents();  // the timer has fired once this returns
    return *ran;
}

// A double-click on the row's first cell, as the mouse delivers it.
void DoubleClickRow(QTableWidget* table, int row) {
    // A row without a first item ends the helper through this ASSERT. No events are sent.
    ASSERT_NE(table->item(row, 0), nullptr) << row;
    const QPoint at = table->visualItemRect(table->item(row, 0)).center();
    QWidget* viewport = table->viewport();
    // The full sequence a real double click delivers, sent straight to the viewport where the
    // view's mouse handlers read it.
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (QEvent::Type type : sequence) {
        // Press and double-click hold the left button. The releases report no button held.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}
}  // namespace

// A tab on its own, working on a table that saves to a private file.
class SystemControlTab : public ::testing::Test {
  protected:
    // Creates empty script files in a temporary folder, limits script extensions to TXT so
    // notes.doc is left out, and points the configured script path there. The table saves to its
    // own ini file, its starter runs nothing, and every server event name is collected in events.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(ScriptDir()));
        for (const char* name : kScriptFiles) {
            QFile f(ScriptDir() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The global extension list and script path are saved here and put back in TearDown, since
        // other tests read them.
        savedExtensions = app::scriptExtensions;
        app::scriptExtensions = {"TXT"};
        savedScriptPath = app::Config()->scriptPath;
        app::EditConfig([&](AppSettings& c) { c.scriptPath = ScriptDir(); });
        settings = std::make_unique<QSettings>(IniPath(), QSettings::IniFormat);
        table.SetStore(settings.get());
        table.SetStarter([](const QString&) {});  // nothing fires here
        SetServerEventSink([this](const QString& action) { events << action; });
        log = std::make_unique<LogCapture>();
        // The tab is built on the configured table and shown, so visibility and geometry checks
        // apply. processEvents lets the show and the layout finish before the lists are looked up.
        tab = std::make_unique<tabSystemControl>(&table);
        tab->resize(1000, 480);
        tab->show();
        QCoreApplication::processEvents();
        localList = Child<QTableWidget>(tab.get(), "LocalList");
        clockList = Child<QTableWidget>(tab.get(), "ClockList");
    }
    void TearDown() override {
        // The tab goes first, while the table and the event sink it uses still exist. Then the log
        // capture ends, the sink is cleared and the globals are restored.
        tab.reset();
        log.reset();
        SetServerEventSink({});
        app::scriptExtensions = savedExtensions;
        app::EditConfig([&](AppSettings& c) { c.scriptPath = savedScriptPath; });
    }

    QString ScriptDir() const { return dir.path() + "/Script"; }
    QString IniPath() const { return dir.path() + "/Quilvane.ini"; }

    // Fills the lists without going through the tab.
    void Seed(const QList<LocalTrigger>& locals, const QList<ClockTrigger>& clocks) {
        // Locals keep the order they are appended in, and clocks are stored by frame. The events
        // this produces are cleared, so each test sees only the events its own actions publish.
        for (const LocalTrigger& t : locals) ASSERT_TRUE(table.AppendLocal(t));
        for (const ClockTrigger& t : clocks) ASSERT_TRUE(table.StoreClock(t));
        events.clear();
    }
    void Click(const char* button) { Child<QPushButton>(tab.get(), button)->click(); }

    // The arrays as they are on disk: a copy of the file read by a QSettings
    // of its own, so nothing cached in this process stands in for the file.
    QStringList FileArray(const char* array, const QStringList& keys) const {
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        const QString copy = dir.path() + "/copy.ini";
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(IniPath(), copy));
        QSettings file(copy, QSettings::IniFormat);
        QStringList rows;
        const int n = file.beginReadArray(array);
        for (int i = 0; i < n; ++i) {
            file.setArrayIndex(i);
            QStringList values;
            for (const QString& key : keys) values << file.value(key).toString();
            // Each row is the values of the given keys in that order, joined by '|'. An empty or
            // absent value leaves nothing between two bars, as in "Finale|6|1|" for a trigger
            // without a time.
            rows << values.join('|');
        }
        file.endArray();
        return rows;
    }
    QStringList FileLocals() const {
        return FileArray("LocalTrigger", {"Script", "Source", "Number", "Clock"});
    }
    QStringList FileClocks() const { return FileArray("ClockTrigger", {"Script", "Marker"}); }

    // Holds the script folder and the ini file, removed with its contents when the fixture ends.
    QTemporaryDir dir;
    QStringList savedExtensions;
    QString savedScriptPath;
    std::unique_ptr<QSettings> settings;
    triggers::TriggerTable table;
    QStringList events;  // server events published
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<tabSystemControl> tab;
    // Both tables are owned by the tab and stay valid only until tab.reset().
    QTableWidget* localList = nullptr;
    QTableWidget* clockList = nullptr;
};

TEST_F(SystemControlTab, HasItsGroupsTablesAndButtons) {
    QStringList groups;
    for (const QGroupBox* g : tab->findChildren<QGroupBox*>()) groups << g->title();
    // Compared as lists, so the group titles must also come in this order.
    EXPECT_EQ(groups, QStringList({"Active Scripts", "Event Triggers", "MIDI Triggers"}));
    const struct {
        const char* name;
        QStringList headers;
    } tables[] = {
        {"ScriptList", {"Engine", "Script Name"}},
        {"LocalList", {"Source", "Value", "Script Name"}},
        {"ClockList", {"Marker", "Script Name"}},
    };
    for (const auto& t : tables) {
        auto* list = Child<QTableWidget>(tab.get(), t.name);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Headers(list), t.headers) << t.name;
        // Read-only cells and whole-row selection: a double click opens a dialog instead of
        // editing a cell.
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers) << t.name;
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows) << t.name;
    }
    const std::pair<const char*, const char*> buttons[] = {
        {"CreateLocal", "Create Event Trigger"},
        {"DeleteLocal", "Delete Event Trigger"},
        {"CreateClock", "Create MIDI Trigger"},
        {"DeleteClock", "Delete MIDI Trigger"},
    };
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(Child<QPushButton>(tab.get(), name)->text(), text);
}

TEST_F(SystemControlTab, ListsShowTheTableAndFollowItsChanges) {
    // QTime() marks a trigger without a time. Source 0 is shown as INVALID.
    Seed({{"show", QTime(), triggers::kNetwork, 5, {}},
          {"Finale", QTime(22, 30), triggers::kClock, 0, {}},
          {"Intro", QTime(), 0, 3, {}}},
         {{"Intro", QTime(1, 0, 0, 0)}, {"show", QTime(0, 0, 1, 5)}});
    // Event triggers are listed in stored order, not sorted. A CLOCK trigger shows its time in the
    // Value column in 12-hour form.
    EXPECT_EQ(Rows(localList),
              QStringList({"NETWORK|5|show", "CLOCK|10:30 PM|Finale", "INVALID|3|Intro"}));
    // Ascending frames, each row carrying its frame.
    EXPECT_EQ(Rows(clockList), QStringList({"00:00:01.05|show", "01:00:00.00|Intro"}));
    // The UserRole data is the frame number at 30 frames a second: 00:00:01.05 is 1 * 30 + 5 = 35,
    // and one hour is 3600 * 30 = 108000.
    EXPECT_EQ(clockList->item(0, 0)->data(Qt::UserRole).toUInt(), 35u);
    EXPECT_EQ(clockList->item(1, 0)->data(Qt::UserRole).toUInt(), 108000u);
    // An edit made elsewhere (the browser remote's verbs) shows at once.
    ASSERT_EQ(table.ApplyVerb(QJsonObject{{"verb", "delete-local"}, {"index", 0}}).kind,
              ConfigVerbResult::Kind::Done);
    ASSERT_EQ(table
                  .ApplyVerb(QJsonObject{{"verb", "create-clock"},
                                         {"hh", 0},
                                         {"mm", 0},
                                         {"ss", 0},
                                         {"ff", 7},
                                         {"script", "Finale"}})
                  .kind,
              ConfigVerbResult::Kind::Done);
    EXPECT_EQ(Rows(localList), QStringList({"CLOCK|10:30 PM|Finale", "INVALID|3|Intro"}));
    EXPECT_EQ(Rows(clockList),
              QStringList({"00:00:00.07|Finale", "00:00:01.05|show", "01:00:00.00|Intro"}));
    // Another table replaces the one shown; none empties the lists.
    triggers::TriggerTable other;
    // After switching to an empty table the lists are empty. With no table the buttons open and
    // delete nothing, and the original table keeps both of its remaining locals.
    tab->SetTriggers(&other);
    EXPECT_EQ(localList->rowCount(), 0);
    EXPECT_EQ(tab->Triggers(), &other);
    tab->SetTriggers(nullptr);
    Click("CreateLocal");  // opens nothing without a table
    Click("DeleteLocal");
    EXPECT_EQ(table.Locals().size(), 2);
}

struct CreateLocalCase {
    const char* source;
    int number;
    QTime time;
    const char* row;
    const char* stored;  // Script|Source|Number|Clock
};

// Names each case in test output by source and number instead of a dump of the struct's bytes.
void PrintTo(const CreateLocalCase& c, std::ostream* os) {
    *os << c.source << " " << c.number;
}

class CreateLocal : public SystemControlTab,
                    public ::testing::WithParamInterface<CreateLocalCase> {};

// The number and the time are both stored, whatever the source.
TEST_P(CreateLocal, StoresTheEnteredTriggerAndSavesIt) {
    const CreateLocalCase& c = GetParam();
    // The seeded trigger makes the new one the second row, so the check also shows that the new
    // trigger is appended and made current.
    Seed({{"Finale", QTime(), triggers::kInput, 1, {}}}, {});
    bool numberShown = false;
    bool timeShown = false;
    QString title;
    ASSERT_TRUE(WithDialog<LocalDialog>(
        [&] { Click("CreateLocal"); },
        [&](LocalDialog* d) {
            title = d->windowTitle();
            PickScript(d, "Intro");
            // Choosing the source decides which of the number and time fields is visible. Both
            // fields are still set, and the stored row keeps both values, such as Clock 08:15:00
            // for NETWORK and Number 9 for CLOCK.
            Child<QComboBox>(d, "TriggerSource")->setCurrentText(c.source);
            numberShown = Child<QSpinBox>(d, "TriggerNumber")->isVisibleTo(d);
            timeShown = Child<QTimeEdit>(d, "TriggerTime")->isVisibleTo(d);
            Child<QSpinBox>(d, "TriggerNumber")->setValue(c.number);
            Child<QTimeEdit>(d, "TriggerTime")->setTime(c.time);
            Press(d, QDialogButtonBox::Ok);
        }));
    EXPECT_EQ(title, "Create Event Trigger");
    // Only CLOCK shows the time field and hides the number field.
    const bool clock = QString(c.source) == "CLOCK";
    EXPECT_EQ(numberShown, !clock);
    EXPECT_EQ(timeShown, clock);
    EXPECT_EQ(Rows(localList), QStringList({"INPUT|1|Finale", c.row}));
    EXPECT_EQ(localList->currentRow(), 1);  // the new trigger
    EXPECT_EQ(FileLocals(), QStringList({"Finale|6|1|", c.stored}));
    // A single "local" event for the single change.
    EXPECT_EQ(events, QStringList({"local"}));
}

// The stored Source pairs NETWORK, JOYSTICK, INPUT and CLOCK with 4, 5, 6 and 7. The cases cover
// the number limits 1 and 65535 and midnight for the time.
INSTANTIATE_TEST_SUITE_P(
    Sources, CreateLocal,
    ::testing::Values(
        CreateLocalCase{"NETWORK", 5, QTime(8, 15), "NETWORK|5|Intro", "Intro|4|5|08:15:00"},
        CreateLocalCase{"JOYSTICK", 1, QTime(0, 0), "JOYSTICK|1|Intro", "Intro|5|1|00:00:00"},
        CreateLocalCase{"INPUT", 65535, QTime(12, 0), "INPUT|65535|Intro",
                        "Intro|6|65535|12:00:00"},
        CreateLocalCase{"CLOCK", 9, QTime(22, 30), "CLOCK|10:30 PM|Intro", "Intro|7|9|22:30:00"}));

struct CreateClockCase {
    int hh, mm, ss, ff;
    const char* marker;
    // Both expected lists are in frame order.
    QStringList rows;    // the tab's rows afterwards
    QStringList stored;  // Script|Marker
};

void PrintTo(const CreateClockCase& c, std::ostream* os) {
    *os << c.marker;
}

class CreateClock : public SystemControlTab,
                    public ::testing::WithParamInterface<CreateClockCase> {};

// Stored under the marker's frame, in frame order; a frame that has a
// trigger keeps only the new one.
TEST_P(CreateClock, StoresTheMarkerUnderItsFrameAndSavesIt) {
    const CreateClockCase& c = GetParam();
    // Finale sits at frame 35 (00:00:01.05), so a new marker can land before it, after it, or on
    // it.
    Seed({}, {{"Finale", QTime(0, 0, 1, 5)}});
    QString title;
    ASSERT_TRUE(WithDialog<ClockDialog>([&] { Click("CreateClock"); },
                                        [&](ClockDialog* d) {
                                            title = d->windowTitle();
                                            PickScript(d, "Show");
                                            Child<QSpinBox>(d, "Hours")->setValue(c.hh);
                                            Child<QSpinBox>(d, "Minutes")->setValue(c.mm);
                                            Child<QSpinBox>(d, "Seconds")->setValue(c.ss);
                                            Child<QSpinBox>(d, "Frames")->setValue(c.ff);
                                            Press(d, QDialogButtonBox::Ok);
                                        }));
    EXPECT_EQ(title, "Create Clock Trigger");
    EXPECT_EQ(Rows(clockList), c.rows);
    const uint32_t frame = midi::FrameNumber(c.hh, c.mm, c.ss, c.ff);
    // Exactly one entry under the entered frame: a frame holds at most one trigger.
    ASSERT_EQ(table.Clocks().count(frame), 1u);
    EXPECT_EQ(table.Clocks().at(frame).script, "Show");
    // Once sorted, the new trigger's row depends on its frame, so it is found through the current
    // row and identified by its marker text.
    ASSERT_GE(clockList->currentRow(), 0);  // the new trigger
    EXPECT_EQ(clockList->item(clockList->currentRow(), 0)->text(), c.marker);
    EXPECT_EQ(FileClocks(), c.stored);
    EXPECT_EQ(events, QStringList({"clock"}));
}

// The cases put the marker after frame 35, at frame 0 before it, at the largest fields
// 23:59:59.29, and on frame 35 itself, where Show replaces Finale and one row remains. The file
// writes frames with three digits, such as ".015", while the tab shows two.
INSTANTIATE_TEST_SUITE_P(
    Markers, CreateClock,
    ::testing::Values(CreateClockCase{1,
                                      2,
                                      3,
                                      15,
                                      "01:02:03.15",
                                      {"00:00:01.05|Finale", "01:02:03.15|Show"},
                                      {"Finale|00:00:01.005", "Show|01:02:03.015"}},
                      CreateClockCase{0,
                                      0,
                                      0,
                                      0,
                                      "00:00:00.00",
                                      {"00:00:00.00|Show", "00:00:01.05|Finale"},
                                      {"Show|00:00:00.000", "Finale|00:00:01.005"}},
                      CreateClockCase{23,
                                      59,
                                      59,
                                      29,
                                      "23:59:59.29",
                                      {"00:00:01.05|Finale", "23:59:59.29|Show"},
                                      {"Finale|00:00:01.005", "Show|23:59:59.029"}},
                      CreateClockCase{
                          0, 0, 1, 5, "00:00:01.05", {"00:00:01.05|Show"}, {"Show|00:00:01.005"}}));

// Double-clicking an event trigger opens it filled in, its script chosen
// although the file's name differs in case ("Show.TXT" for "show").
TEST_F(SystemControlTab, DoubleClickModifiesAnEventTrigger) {
    // The seeded names are lowercase while the script files are "Show.TXT" and "Intro.TXT".
    // Opening a trigger must still select the file's entry.
    Seed({{"Finale", QTime(), triggers::kInput, 1, {}},
          {"show", QTime(), triggers::kJoystick, 12, {}},
          {"intro", QTime(22, 30), triggers::kClock, 0, {}}},
         {});
    const struct {
        int row;
        const char* script;
        const char* source;
        int number;
        QTime time;
        bool timePage;
    } opened[] = {
        {1, "Show", "JOYSTICK", 12, QTime(0, 0), false},
        {2, "Intro", "CLOCK", 0, QTime(22, 30), true},
    };
    for (const auto& o : opened) {
        SCOPED_TRACE(o.row);
        // The fallbacks -1 and empty fail the checks if the dialog never came up.
        struct {
            QString title, script, source;
            int number = -1;
            QTime time;
            bool timePage = false;
        } seen;
        ASSERT_TRUE(WithDialog<LocalDialog>(
            [&] { DoubleClickRow(localList, o.row); },
            [&](LocalDialog* d) {
                seen.title = d->windowTitle();
                seen.script = SelectedScript(d);
                seen.source = Child<QComboBox>(d, "TriggerSource")->currentText();
                seen.number = Child<QSpinBox>(d, "TriggerNumber")->value();
                seen.time = Child<QTimeEdit>(d, "TriggerTime")->time();
                seen.timePage = Child<QTimeEdit>(d, "TriggerTime")->isVisibleTo(d);
                // Row 1 becomes a CLOCK trigger at 07:05; row 2 is left as it is.
                if (o.row == 1) {
                    Child<QComboBox>(d, "TriggerSource")->setCurrentText("CLOCK");
                    Child<QTimeEdit>(d, "TriggerTime")->setTime(QTime(7, 5));
                    Press(d, QDialogButtonBox::Ok);
                } else {
                    Press(d, QDialogButtonBox::Cancel);
                }
            }));
        EXPECT_EQ(seen.title, "Modify Event Trigger");
        EXPECT_EQ(seen.script, o.script);
        EXPECT_EQ(seen.source, o.source);
        EXPECT_EQ(seen.number, o.number);
        EXPECT_EQ(seen.time, o.time);
        EXPECT_EQ(seen.timePage, o.timePage);
    }
    // The trigger takes the chosen file's name; the cancelled one is unchanged.
    EXPECT_EQ(Rows(localList),
              QStringList({"INPUT|1|Finale", "CLOCK|07:05 AM|Show", "CLOCK|10:30 PM|intro"}));
    EXPECT_EQ(FileLocals(),
              QStringList({"Finale|6|1|", "Show|7|12|07:05:00", "intro|7|0|22:30:00"}));
    EXPECT_EQ(events, QStringList({"local"}));
}

// Double-clicking a MIDI trigger opens it filled in; OK moves it from its old
// frame to the entered one, replacing a trigger stored there.
TEST_F(SystemControlTab, DoubleClickModifiesAMidiTrigger) {
    Seed(
        {},
        {{"show", QTime(0, 0, 1, 5)}, {"Finale", QTime(1, 0, 0, 0)}, {"Intro", QTime(2, 0, 0, 0)}});
    const struct {
        // The steps run in order on one table, so the second step sees the rows the first one
        // left.
        int row;  // at the time of the double-click
        const char* script;
        int fields[4];  // as opened
        int entered[4];
        QStringList rows;
        QStringList stored;
    } steps[] = {
        // Frame 35 moves to 00:00:02.10.
        {0,
         "Show",
         {0, 0, 1, 5},
         {0, 0, 2, 10},
         {"00:00:02.10|Show", "01:00:00.00|Finale", "02:00:00.00|Intro"},
         {"Show|00:00:02.010", "Finale|01:00:00.000", "Intro|02:00:00.000"}},
        // 01:00:00.00 moves onto 02:00:00.00 and replaces the trigger there.
        {1,
         "Finale",
         {1, 0, 0, 0},
         {2, 0, 0, 0},
         {"00:00:02.10|Show", "02:00:00.00|Finale"},
         {"Show|00:00:02.010", "Finale|02:00:00.000"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.row);
        QString title, script;
        // Set to -1 so that a dialog that never came up fails the check.
        int fields[4] = {-1, -1, -1, -1};
        const char* names[] = {"Hours", "Minutes", "Seconds", "Frames"};
        ASSERT_TRUE(WithDialog<ClockDialog>([&] { DoubleClickRow(clockList, s.row); },
                                            [&](ClockDialog* d) {
                                                title = d->windowTitle();
                                                script = SelectedScript(d);
                                                // Each field's value as opened is read before it is
                                                // overwritten with the entered one.
                                                for (int i = 0; i < 4; ++i) {
                                                    auto* spin = Child<QSpinBox>(d, names[i]);
                                                    fields[i] = spin->value();
                                                    spin->setValue(s.entered[i]);
                                                }
                                                Press(d, QDialogButtonBox::Ok);
                                            }));
        EXPECT_EQ(title, "Modify Clock Trigger");
        EXPECT_EQ(script, s.script);
        EXPECT_EQ(std::vector<int>(fields, fields + 4), std::vector<int>(s.fields, s.fields + 4));
        EXPECT_EQ(Rows(clockList), s.rows);
        EXPECT_EQ(FileClocks(), s.stored);
    }
    // One "clock" event for each OK.
    EXPECT_EQ(events, QStringList({"clock", "clock"}));
}

struct DeleteCase {
    const char* button;
    const char* list;
    int row;  // made current before the click; -1: none
    QStringList rows;
    QStringList stored;
    QStringList events;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.button << " row " << c.row;
}

class DeleteTrigger : public SystemControlTab, public ::testing::WithParamInterface<DeleteCase> {};

// Delete removes the current row's trigger at once; without a current row
// it does nothing.
TEST_P(DeleteTrigger, RemovesTheCurrentRowsTrigger) {
    const DeleteCase& c = GetParam();
    // Three event triggers and two clocks at frames 1 and 2, so a deleted middle or second row is
    // clearly visible.
    Seed({{"Finale", QTime(), triggers::kNetwork, 1, {}},
          {"Show", QTime(), triggers::kNetwork, 2, {}},
          {"Intro", QTime(), triggers::kNetwork, 3, {}}},
         {{"Finale", QTime(0, 0, 0, 1)}, {"Show", QTime(0, 0, 0, 2)}});
    auto* list = Child<QTableWidget>(tab.get(), c.list);
    // Any cell of the row makes it current. The cases with -1 leave the list without a current
    // row, as their unchanged rows show.
    if (c.row >= 0)
        list->setCurrentCell(c.row, 1);
    Click(c.button);
    EXPECT_EQ(Rows(list), c.rows);
    const bool local = QString(c.list) == "LocalList";
    // The file is checked under the array that the clicked button's list saves to.
    EXPECT_EQ(local ? FileLocals() : FileClocks(), c.stored);
    EXPECT_EQ(events, c.events);
}

// Deleting row 1 removes Show from either list. The -1 cases leave the rows and the file as they
// were and publish no event.
INSTANTIATE_TEST_SUITE_P(CurrentRow, DeleteTrigger,
                         ::testing::Values(DeleteCase{"DeleteLocal",
                                                      "LocalList",
                                                      1,
                                                      {"NETWORK|1|Finale", "NETWORK|3|Intro"},
                                                      {"Finale|4|1|", "Intro|4|3|"},
                                                      {"local"}},
                                           DeleteCase{"DeleteLocal",
                                                      "LocalList",
                                                      -1,
                                                      {"NETWORK|1|Finale", "NETWORK|2|Show",
                                                       "NETWORK|3|Intro"},
                                                      {"Finale|4|1|", "Show|4|2|", "Intro|4|3|"},
                                                      {}},
                                           DeleteCase{"DeleteClock",
                                                      "ClockList",
                                                      1,
                                                      {"00:00:00.01|Finale"},
                                                      {"Finale|00:00:00.001"},
                                                      {"clock"}},
                                           DeleteCase{"DeleteClock",
                                                      "ClockList",
                                                      -1,
                                                      {"00:00:00.01|Finale", "00:00:00.02|Show"},
                                                      {"Finale|00:00:00.001", "Show|00:00:00.002"},
                                                      {}}));

struct NoScriptCase {
    const char* name;
    // Exactly one of button and list is set for each case.
    const char* button;  // opens the dialog; or else
    const char* list;    // double-clicking this list's first row does
};

void PrintTo(const NoScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class OkWithoutAScript : public SystemControlTab,
                         public ::testing::WithParamInterface<NoScriptCase> {};

// OK with no script chosen closes the dialog and changes nothing: not the
// lists, not the file, no notice.
TEST_P(OkWithoutAScript, ChangesNothing) {
    // One trigger of each kind, so both modify cases have a row 0 to double-click.
    Seed({{"Finale", QTime(), triggers::kNetwork, 1, {}}}, {{"Finale", QTime(0, 0, 0, 1)}});
    const QStringList locals = FileLocals();
    const QStringList clocks = FileClocks();
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept too. Comparing them also catches changes to keys and arrays that
    // FileArray does not read.
    const QByteArray before = file.readAll();
    file.close();
    bool closed = false;
    const NoScriptCase& c = GetParam();
    auto open = [&] {
        if (c.button)
            Click(c.button);
        else
            DoubleClickRow(Child<QTableWidget>(tab.get(), c.list), 0);
    };
    // Driven as a plain QDialog, since both dialog types are opened here. The selection is
    // cleared, then whichever of the number or frames fields exists is changed, so a save would
    // show. findChild returns null in the other type.
    ASSERT_TRUE(WithDialog<QDialog>(open, [&](QDialog* d) {
        Child<QListWidget>(d, "ScriptList")->clearSelection();
        if (auto* n = d->findChild<QSpinBox*>("TriggerNumber"))
            n->setValue(99);
        if (auto* f = d->findChild<QSpinBox*>("Frames"))
            f->setValue(9);
        Press(d, QDialogButtonBox::Ok);
        // Read right after OK, before WithDialog would reject a dialog still open.
        closed = !d->isVisible();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(Rows(localList), QStringList({"NETWORK|1|Finale"}));
    EXPECT_EQ(Rows(clockList), QStringList({"00:00:00.01|Finale"}));
    EXPECT_EQ(FileLocals(), locals);
    EXPECT_EQ(FileClocks(), clocks);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(events.isEmpty()) << events.join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OkWithoutAScript,
                         ::testing::Values(NoScriptCase{"CreateLocal", "CreateLocal", nullptr},
                                           NoScriptCase{"ModifyLocal", nullptr, "LocalList"},
                                           NoScriptCase{"CreateClock", "CreateClock", nullptr},
                                           NoScriptCase{"ModifyClock", nullptr, "ClockList"}),
                         [](const ::testing::TestParamInfo<NoScriptCase>& info) {
                             return std::string(info.param.name);
                         });

// The browser remote may edit the lists while a modify dialog is open (its
// requests are served by the dialog's event loop): OK then leaves alone the
// trigger that took the opened one's place.
TEST_F(SystemControlTab, ModifyDoesNotOverwriteWhatChangedWhileTheDialogWasOpen) {
    // Deleting event trigger 0 moves Intro into its place. Changing the clock at frame 1 gives it
    // the script Intro. An OK that wrote the opened trigger's edits into those places would
    // overwrite them.
    Seed({{"Finale", QTime(), triggers::kNetwork, 1, {}},
          {"Intro", QTime(), triggers::kNetwork, 2, {}}},
         {{"Finale", QTime(0, 0, 0, 1)}});
    ASSERT_TRUE(WithDialog<LocalDialog>(
        [&] { DoubleClickRow(localList, 0); },
        [&](LocalDialog* d) {
            // Applied from inside drive, while the dialog's modal loop runs, as a request served
            // by that loop would be.
            table.ApplyVerb(QJsonObject{{"verb", "delete-local"}, {"index", 0}});
            PickScript(d, "Show");
            Press(d, QDialogButtonBox::Ok);
        }));
    ASSERT_TRUE(WithDialog<ClockDialog>(
        [&] { DoubleClickRow(clockList, 0); },
        [&](ClockDialog* d) {
            table.ApplyVerb(QJsonObject{
                {"verb", "modify-clock"}, {"frame", 1}, {"ff", 1}, {"script", "Intro"}});
            Child<QSpinBox>(d, "Frames")->setValue(4);
            Press(d, QDialogButtonBox::Ok);
        }));
    EXPECT_EQ(Rows(localList), QStringList({"NETWORK|2|Intro"}));
    EXPECT_EQ(Rows(clockList), QStringList({"00:00:00.01|Intro"}));
    // Each refused OK is reported in the log. WaitFor waits for the line to arrive.
    EXPECT_TRUE(log->WaitFor("Event trigger 1 changed while it was edited: not modified"));
    EXPECT_TRUE(log->WaitFor("MIDI trigger 00:00:00.01 changed while it was edited: not modified"));
}

// The dialogs are constructed directly without being shown, to read their fields' fixed
// properties.
TEST_F(SystemControlTab, DialogFieldsRangesAndWrapping) {
    LocalDialog local(table);
    EXPECT_EQ(Child<QListWidget>(&local, "ScriptList")->minimumSize(), QSize(400, 500));
    // Script names without their extension, in either case; no other file.
    QStringList names;
    auto* scripts = Child<QListWidget>(&local, "ScriptList");
    for (int i = 0; i < scripts->count(); ++i) names << scripts->item(i)->text();
    // Finale.TXT, Intro.txt and Show.TXT are listed without their extension, whatever the case of
    // "txt". notes.doc is left out.
    EXPECT_EQ(names, QStringList({"Finale", "Intro", "Show"}));
    auto* source = Child<QComboBox>(&local, "TriggerSource");
    QStringList sources;
    for (int i = 0; i < source->count(); ++i) sources << source->itemText(i);
    EXPECT_EQ(sources, QStringList({"NETWORK", "JOYSTICK", "INPUT", "CLOCK"}));
    auto* number = Child<QSpinBox>(&local, "TriggerNumber");
    EXPECT_EQ(number->minimum(), 0);
    EXPECT_EQ(number->maximum(), 65535);
    auto* time = Child<QTimeEdit>(&local, "TriggerTime");
    EXPECT_EQ(time->displayFormat(), "hh:mm AP");
    EXPECT_TRUE(time->wrapping());
    // Labels lead to their fields.
    const std::pair<const char*, QWidget*> localLabels[] = {
        {"&Trigger Script", scripts},
        {"Trigger Source", source},
        {"Trigger &Number", number},
        {"Trigger &Time", time},
    };
    // A label is found by its full text, mnemonic '&' included, and the last match wins. Its buddy
    // is the field that a click or the mnemonic focuses.
    for (const auto& [text, field] : localLabels) {
        QLabel* label = nullptr;
        for (QLabel* l : local.findChildren<QLabel*>())
            if (l->text() == text)
                label = l;
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->buddy(), field) << text;
    }

    // Built with only the table, as for a new clock trigger.
    ClockDialog clock(table);
    EXPECT_EQ(Child<QListWidget>(&clock, "ScriptList")->minimumSize(), QSize(400, 500));
    const struct {
        const char* name;
        const char* label;
        int max;
    } spins[] = {
        {"Hours", "&Hours", 23},
        {"Minutes", "&Minutes", 59},
        {"Seconds", "&Seconds", 59},
        {"Frames", "&Frames", 29},
    };
    // The ranges allow 30 frames a second. Stepping up from the maximum wraps to 0 instead of
    // stopping.
    for (const auto& s : spins) {
        auto* spin = Child<QSpinBox>(&clock, s.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), 0) << s.name;
        EXPECT_EQ(spin->maximum(), s.max) << s.name;
        spin->setValue(s.max);
        spin->stepUp();
        EXPECT_EQ(spin->value(), 0) << s.name << " wraps";
        QLabel* label = nullptr;
        for (QLabel* l : clock.findChildren<QLabel*>())
            if (l->text() == s.label)
                label = l;
        ASSERT_NE(label, nullptr) << s.label;
        EXPECT_EQ(label->buddy(), spin) << s.name;
    }
}

// The tab in the console: it shows the window's table as loaded at start,
// and its active scripts follow a real system engine.
class SystemControlConsole : public UiTest {
  protected:
    void TearDown() override {
        // The global is cleared before the engine stops, so it never points at a disposed engine.
        // Stop waits up to 5000 ms.
        if (engine) {
            app::scriptThread = nullptr;
            engine->Stop(5000);
            SystemThread::Dispose(engine);
        }
        SetServerEventSink({});
        UiTest::TearDown();
    }
    // Found by type, since the window owns the tab.
    tabSystemControl* Tab() const { return window->findChild<tabSystemControl*>(); }
    QTableWidget* List(const char* name) const { return Tab()->findChild<QTableWidget*>(name); }
    ScriptThread* StartEngine() {
        // A single system engine ("Script", 0), registered as the global script thread and
        // disposed in TearDown.
        engine = new ScriptThread("Script", 0);
        EXPECT_TRUE(engine->Start());
        app::scriptThread = engine;
        return engine;
    }
    ScriptThread* engine = nullptr;
};

TEST_F(SystemControlConsole, ShowsTheLoadedTriggersAndRefreshesWhenTheScreensChange) {
    // Written to the fixture's settings before Complete, so the window loads them at start. Source
    // 7 is shown as CLOCK, and the marker "01:02:03.015" is shown as "01:02:03.15".
    settings->beginWriteArray("LocalTrigger", 1);
    settings->setArrayIndex(0);
    settings->setValue("Script", "Show");
    settings->setValue("Source", 7);
    settings->setValue("Number", 0);
    settings->setValue("Clock", "22:30:00");
    settings->endArray();
    settings->beginWriteArray("ClockTrigger", 1);
    settings->setArrayIndex(0);
    settings->setValue("Script", "Intro");
    settings->setValue("Marker", "01:02:03.015");
    settings->endArray();
    Complete();
    ASSERT_NE(Tab(), nullptr);
    // The same pointer: the tab shows the window's table itself, not a copy.
    EXPECT_EQ(Tab()->Triggers(), window->Triggers());
    auto* tabs = window->findChild<QTabWidget*>("TabWidget");
    EXPECT_EQ(tabs->widget(4), Tab());
    EXPECT_EQ(tabs->tabText(4), "System Control");
    EXPECT_EQ(Rows(List("LocalList")), QStringList({"CLOCK|10:30 PM|Show"}));
    EXPECT_EQ(Rows(List("ClockList")), QStringList({"01:02:03.15|Intro"}));
    // No engine has started yet, so there are no active scripts.
    EXPECT_EQ(Rows(List("ScriptList")), QStringList());
    // An engine appears with the next refresh, here a change of the screens.
    StartEngine();
    // Starting the engine alone does not refresh the list. The screen change on the next line
    // does.
    EXPECT_EQ(Rows(List("ScriptList")), QStringList());
    window->handle_ScreenConfig();
    EXPECT_EQ(Rows(List("ScriptList")), QStringList({"System|Idle"}));
}

TEST_F(SystemControlConsole, ActiveScriptsFollowScriptsStartedAndStopped) {
    QStringList events;
    SetServerEventSink([&](const QString& action) { events << action; });
    Complete();
    ScriptThread* system = StartEngine();
    window->handle_ScreenConfig();
    ASSERT_EQ(Rows(List("ScriptList")), QStringList({"System|Idle"}));
    // The screen change publishes only "screen".
    EXPECT_EQ(events, QStringList({"screen"}));  // the remotes read the screens again
    // Sleeps until stopped: it stays loaded.
    ASSERT_TRUE(system->StartFromLines({"SLEEP -1", "EXIT"}, "Show", false));
    EXPECT_TRUE(WaitUntil([&] { return Rows(List("ScriptList")) == QStringList({"System|Show"}); }))
        << Rows(List("ScriptList")).join(",").toStdString();
    EXPECT_TRUE(events.contains("script"));
    events.clear();
    // Stopping returns the row to Idle and publishes another "script" event.
    ASSERT_TRUE(system->StopScript());
    EXPECT_TRUE(WaitUntil([&] { return Rows(List("ScriptList")) == QStringList({"System|Idle"}); }))
        << Rows(List("ScriptList")).join(",").toStdString();
    EXPECT_TRUE(events.contains("script"));
}

// Pictures of the tab in the shown console and of both dialogs, as the
// program styles them, kept under the build tree (artifacts/) for a person to
// look at. Every button and label shows its whole text, every table its
// columns and several rows.
TEST_F(SystemControlConsole, PicturesShowWholeLabelsAndRoomyTables) {
    const QStringList savedExtensions = app::scriptExtensions;
    // The guard puts the extensions back even when an ASSERT below ends the test early.
    const auto restore = qScopeGuard([&] { app::scriptExtensions = savedExtensions; });
    const ConsoleStyle style;
    ASSERT_TRUE(style.Loaded());
    app::scriptExtensions = {"TXT"};
    // Files in the console's script folder, so the dialogs' script lists have entries in the
    // pictures.
    for (const char* name : kScriptFiles) {
        QFile f(Dir("Script") + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Complete();  // applies the application font
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(window->isVisible());
    // The triggers go into the window's own table so the tab lists them: four event triggers and
    // two MIDI triggers.
    triggers::TriggerTable& table = *window->Triggers();
    for (const LocalTrigger& t : {LocalTrigger{"Show", QTime(), triggers::kNetwork, 5, {}},
                                  LocalTrigger{"Finale", QTime(22, 30), triggers::kClock, 0, {}},
                                  LocalTrigger{"Intro", QTime(), triggers::kJoystick, 1, {}},
                                  LocalTrigger{"Show", QTime(), triggers::kInput, 12, {}}})
        ASSERT_TRUE(table.AppendLocal(t));
    ASSERT_TRUE(table.StoreClock({"Intro", QTime(0, 0, 1, 5)}));
    ASSERT_TRUE(table.StoreClock({"Show", QTime(1, 2, 3, 15)}));
    ScriptThread* system = StartEngine();
    ASSERT_TRUE(system->StartFromLines({"SLEEP -1", "EXIT"}, "Show", false));
    ASSERT_TRUE(
        WaitUntil([&] { return Rows(List("ScriptList")) == QStringList({"System|Show"}); }));
    // Made the current tab, so it is visible and laid out before it is grabbed.
    window->findChild<QTabWidget*>("TabWidget")->setCurrentWidget(Tab());
    QCoreApplication::processEvents();

    const QString folder = QStringLiteral(QUILVANE_BUILD_DIR "/artifacts");
    QDir().mkpath(folder);
    // Shows the widget, saves its picture, and then requires each visible button and label to be
    // at least as wide as its size hint. Each table must have room for ten default rows and no
    // horizontal scroll bar, each header section must fit its text, and each script list must be
    // at least 400 by 500.
    auto check = [&](QWidget* w, const QString& file) {
        SCOPED_TRACE(file.toStdString());
        w->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->grab().save(folder + "/" + file));
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->isVisible()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            }
        }
        for (QTableWidget* t : w->findChildren<QTableWidget*>()) {
            const std::string name = t->objectName().toStdString();
            EXPECT_GE(t->viewport()->height(), 10 * t->verticalHeader()->defaultSectionSize())
                << name;
            EXPECT_FALSE(t->horizontalScrollBar()->isVisible()) << name;
            // Each column header's text, with the style's padding and border, fits.
            QHeaderView* header = t->horizontalHeader();
            for (int c = 0; c < t->columnCount(); ++c) {
                const QString text = t->horizontalHeaderItem(c)->text();
                EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + 8)
                    << name << " " << text.toStdString();
            }
        }
        for (QListWidget* l : w->findChildren<QListWidget*>()) {
            EXPECT_GE(l->width(), 400);
            EXPECT_GE(l->height(), 500);
        }
    };
    check(Tab(), "system-control.png");
    // Given trigger index 1 and the window as parent.
    LocalDialog local(table, 1, window.get());
    // Without a filled background the saved picture would lack the dialog's own background.
    EXPECT_TRUE(local.autoFillBackground());
    check(&local, "local-dialog.png");
    // Opened on Show's frame: 01:02:03.15 is 3723 s * 30 + 15 = 111705.
    ClockDialog clock(table, midi::FrameNumber(1, 2, 3, 15), window.get());
    check(&clock, "clock-dialog.png");
}
