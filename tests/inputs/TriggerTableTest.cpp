// The trigger table on its own: which scripts the events, the wall clock and
// MIDI timecode start (a recording starter stands in for the system engine),
// the configuration file's arrays, the JSON forms and the verbs.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <vector>

#include "inputs/MidiTimecode.h"
#include "inputs/TriggerTable.h"
#include "tests/command/QtPrinters.h"
#include "tests/support/LogCapture.h"
#include "web/ServerEvents.h"

using triggers::ClockTrigger;
using triggers::LocalTrigger;
using triggers::TriggerTable;

namespace {

// Builds an event trigger. The clock defaults to an invalid QTime, which non-clock triggers keep.
LocalTrigger Local(const QString& script, int source, int number, QTime clock = QTime()) {
    LocalTrigger t;
    t.script = script;
    t.source = source;
    t.number = number;
    t.clock = clock;
    return t;
}

// The last QTime field carries the frame, not milliseconds: Clock("one", 1, 2, 3, 15) is frame 15
// of 01:02:03.
ClockTrigger Clock(const QString& script, int h, int m, int s, int f) {
    return ClockTrigger{script, QTime(h, m, s, f)};
}

// The form is the same as Clock. Tc(0, 0, 1, 5) is second 1, frame 5, which the table counts as
// frame 35 at 30 frames a second, just as 00:00:01.004 is frame 34.
QTime Tc(int h, int m, int s, int f) {
    return QTime(h, m, s, f);
}

// Parses the text into an object for ApplyVerb. Malformed JSON yields an empty object.
ConfigVerbResult Verb(TriggerTable& table, const char* json) {
    return table.ApplyVerb(QJsonDocument::fromJson(json).object());
}

class TriggerTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Scripts are recorded by name instead of being run, and server events are collected. Each
        // test then reads back what started and which list was announced as changed.
        table.SetStarter([this](const QString& name) { started.push_back(name); });
        SetServerEventSink([this](const QString& action) { notices.push_back(action); });
    }
    // The sink is process-wide, so it is cleared before the fixture's vectors are destroyed.
    void TearDown() override { SetServerEventSink({}); }

    // The frames of the clock triggers (scripts named by frame) a run of timecodes starts.
    std::vector<QString> Run(std::initializer_list<QTime> timecodes) {
        // Cleared first, so the result holds only this run's scripts, in firing order.
        started.clear();
        for (const QTime& t : timecodes) table.OnTimecode(t);
        return started;
    }
    void MarkFrames(std::initializer_list<uint32_t> frames) {
        for (uint32_t f : frames) {
            // Each mark's script is named after its frame, so a started list reads as the frames
            // that fired.
            const QTime m = midi::FrameTime(f);
            ASSERT_TRUE(table.StoreClock({QString::number(f), m}));
        }
    }

    TriggerTable table;
    std::vector<QString> started;
    std::vector<QString> notices;
    LogCapture log;
};

// --- Event triggers ---------------------------------------------------------

TEST_F(TriggerTableTest, EventsStartTheMatchingTriggersInListOrder) {
    // List order decides firing order among matches, so A starts before B for network 5.
    table.AppendLocal(Local("A", triggers::kNetwork, 5));
    table.AppendLocal(Local("J", triggers::kJoystick, 1));
    table.AppendLocal(Local("N1", triggers::kNetwork, 1));
    table.AppendLocal(Local("B", triggers::kNetwork, 5));
    table.AppendLocal(Local("I", triggers::kInput, 5));
    table.AppendLocal(Local("bad", 9, 5));  // INVALID: never fires
    table.AppendLocal(Local("C", triggers::kClock, 5, QTime(0, 0)));

    struct Row {
        int kind, value;
        std::vector<QString> scripts;
    };
    // Event kinds line up with the source constants: 4 starts the kNetwork triggers, 5 kJoystick
    // and 6 kInput. Kind 7 is the clock source, which events never fire, and kind 9 finds "bad" by
    // number but still starts nothing.
    const Row rows[] = {
        {4, 5, {"A", "B"}},  // B, started last, is left running
        {5, 1, {"J"}},       // a joystick button is no network trigger
        {4, 1, {"N1"}},     {6, 5, {"I"}},
        {5, 5, {}},         {7, 5, {}},  // CLOCK triggers fire on the wall clock only
        {9, 5, {}},         {1, 5, {}},
    };
    for (const Row& r : rows) {
        started.clear();
        log.Clear();
        table.OnEvent(r.kind, r.value);
        EXPECT_EQ(started, r.scripts) << "kind " << r.kind << " value " << r.value;
    }
    started.clear();
    // The network event is repeated after the loop so the log holds its lines. Each matching
    // trigger is logged with its script name.
    table.OnEvent(4, 5);
    EXPECT_TRUE(log.WaitFor("INFO|NETWORK TRIGGER 5 RECEIVED (A)"));
    EXPECT_TRUE(log.WaitFor("INFO|NETWORK TRIGGER 5 RECEIVED (B)"));
    table.OnEvent(5, 1);
    EXPECT_TRUE(log.WaitFor("INFO|JOYSTICK TRIGGER 1 RECEIVED (J)"));
}

TEST_F(TriggerTableTest, AClockTriggerFiresOnceADayAtTheFirstCheckOfItsMinute) {
    table.AppendLocal(Local("late", triggers::kClock, 0, QTime(22, 30)));
    const QDate day(2026, 12, 13);
    // Runs one minute check at the given date and time and returns how many scripts started.
    auto at = [&](QDate d, int h, int m, int s = 0) {
        started.clear();
        table.OnMinute(QDateTime(d, QTime(h, m, s)));
        return started.size();
    };
    EXPECT_EQ(at(day, 22, 29), 0u);
    // 22:30:40 fires because only hours and minutes are compared.
    EXPECT_EQ(at(day, 22, 30, 40), 1u);  // seconds play no part
    EXPECT_TRUE(log.WaitFor("INFO|CLOCK TRIGGER 10:30 PM DETECTED (late)"));
    EXPECT_EQ(at(day, 22, 30), 0u) << "once a day";
    // The wall clock set back across 22:30 on the same day.
    EXPECT_EQ(at(day, 22, 0), 0u);
    EXPECT_EQ(at(day, 22, 30), 0u);
    // Next day, and a week later after the machine was off in between.
    EXPECT_EQ(at(day.addDays(1), 22, 30), 1u);
    EXPECT_EQ(at(day.addDays(8), 22, 30), 1u);
    EXPECT_EQ(at(day.addDays(8), 10, 30), 0u) << "22:30 is not 10:30";
}

TEST_F(TriggerTableTest, AnEditedClockTriggerMayFireAgainTheSameDay) {
    table.AppendLocal(Local("x", triggers::kClock, 0, QTime(8, 0)));
    const QDateTime eight(QDate(2026, 12, 13), QTime(8, 0));
    // x fires at 8:00. Replacing it with y at 8:01 lets y fire a minute later on the same date, so
    // the daily record does not pass to the replacement.
    table.OnMinute(eight);
    ASSERT_TRUE(table.ReplaceLocal(0, Local("y", triggers::kClock, 0, QTime(8, 1))));
    started.clear();
    table.OnMinute(eight.addSecs(60));
    EXPECT_EQ(started, std::vector<QString>{"y"});
}

// --- MIDI clock triggers ----------------------------------------------------

TEST_F(TriggerTableTest, TimecodeChecksItsFrameAndFillsGapsOfUpToTenFrames) {
    // The marks sit around the gaps of the rows below, and every other frame starts nothing.
    MarkFrames({0, 1, 5, 27, 36, 37, 38, 39, 45, 46, 50, 60, 61});
    struct Row {
        const char* what;
        std::vector<QTime> timecodes;
        std::vector<QString> scripts;
    };
    // Gaps are filled only on forward steps of 1 to 10 frames. 35 to 39 checks 36 to 39, and 40 to
    // 50 checks 41 to 50, starting 45, 46 and 50. A step of 11, or any step back, checks just the
    // new frame, and a repeat checks its frame again.
    const Row rows[] = {
        {"35 then 39 checks 36..39", {Tc(0, 0, 1, 5), Tc(0, 0, 1, 9)}, {"36", "37", "38", "39"}},
        {"35 then 60 checks only 60", {Tc(0, 0, 1, 5), Tc(0, 0, 2, 0)}, {"60"}},
        {"25-frame source 24 then 1.00 fills 25..30", {Tc(0, 0, 0, 24), Tc(0, 0, 1, 0)}, {"27"}},
        {"jump of exactly 10 is filled", {Tc(0, 0, 1, 10), Tc(0, 0, 1, 20)}, {"45", "46", "50"}},
        {"jump of 11 is not", {Tc(0, 0, 1, 5), Tc(0, 0, 1, 16)}, {"46"}},
        {"a jump back checks only its frame", {Tc(0, 0, 2, 1), Tc(0, 0, 1, 16)}, {"61", "46"}},
        {"the same timecode twice checks its frame twice",
         {Tc(0, 0, 1, 20), Tc(0, 0, 1, 20)},
         {"50", "50"}},
        {"frame 0", {Tc(0, 0, 0, 0)}, {"0"}},
    };
    for (const Row& r : rows) {
        // Frame 900 is far from every mark. Each row's first timecode is a jump from it and is
        // checked alone, as 35 is in the first row.
        table.OnTimecode(Tc(0, 0, 30, 0));  // far from every mark: a jump
        started.clear();
        for (const QTime& t : r.timecodes) table.OnTimecode(t);
        EXPECT_EQ(started, r.scripts) << r.what;
    }
}

TEST_F(TriggerTableTest, TheFirstTimecodeFillsFromFrameZero) {
    MarkFrames({0, 1, 5});
    // At start the last frame is 0: 00:00:00.05 checks 1..5 and not 0.
    EXPECT_EQ(Run({Tc(0, 0, 0, 5)}), (std::vector<QString>{"1", "5"}));
}

TEST_F(TriggerTableTest, FilledFramesReportTheTimecodeReceived) {
    MarkFrames({27});
    Run({Tc(0, 0, 0, 24), Tc(0, 0, 1, 0)});
    // The filled frame 27 is reported with the timecode that caused the fill, not with its own
    // time.
    EXPECT_TRUE(log.WaitFor("INFO|MIDI TRIGGER 00:00:01.00 DETECTED (27)"));
}

// --- Edits, the file and the JSON forms -------------------------------------

TEST_F(TriggerTableTest, TheFileHoldsBothListsAfterEveryChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quilvane.ini");
    QSettings store(path, QSettings::IniFormat);
    // Every change below rewrites the file through this store.
    table.SetStore(&store);
    table.AppendLocal(Local("late", triggers::kClock, 0, QTime(22, 30)));
    table.AppendLocal(Local("five", triggers::kNetwork, 5));
    table.StoreClock(Clock("one", 1, 2, 3, 15));
    // This is the same frame as "one", so "again" replaces it, and the replacement still sends a
    // clock notice.
    table.StoreClock(Clock("again", 1, 2, 3, 15));  // same frame: replaced
    table.StoreClock(Clock("zero", 0, 0, 0, 0));
    // One notice per edit, naming the list that changed.
    EXPECT_EQ(notices, (std::vector<QString>{"local", "local", "clock", "clock", "clock"}));

    QSettings file(path, QSettings::IniFormat);
    ASSERT_EQ(file.beginReadArray("LocalTrigger"), 2);
    file.setArrayIndex(0);
    EXPECT_EQ(file.value("Script").toString(), "late");
    // Source 7 is kClock. The clock is written as hh:mm:ss and left empty for the network trigger.
    EXPECT_EQ(file.value("Source").toInt(), 7);
    EXPECT_EQ(file.value("Clock").toString(), "22:30:00");
    file.setArrayIndex(1);
    EXPECT_EQ(file.value("Number").toInt(), 5);
    EXPECT_EQ(file.value("Clock").toString(), "");
    file.endArray();
    // Clock entries are written in frame order, with frame 0 first. The marker puts the frame in
    // three digits after the dot, so frame 15 of 01:02:03 is 01:02:03.015.
    ASSERT_EQ(file.beginReadArray("ClockTrigger"), 2) << "one entry per frame";
    file.setArrayIndex(0);
    EXPECT_EQ(file.value("Marker").toString(), "00:00:00.000");
    file.setArrayIndex(1);
    EXPECT_EQ(file.value("Script").toString(), "again");
    EXPECT_EQ(file.value("Marker").toString(), "01:02:03.015");
    file.endArray();

    TriggerTable reread;
    // Reading the file back gives the same lists, and an empty Clock becomes an invalid QTime
    // again.
    reread.Load(file);
    ASSERT_EQ(reread.Locals().size(), 2);
    EXPECT_EQ(reread.Locals()[0].clock, QTime(22, 30));
    EXPECT_FALSE(reread.Locals()[1].clock.isValid());
    ASSERT_EQ(reread.Clocks().size(), 2u);
    EXPECT_EQ(reread.Clocks().at(midi::FrameNumber(1, 2, 3, 15)).script, "again");
}

TEST_F(TriggerTableTest, LoadingKeepsTheLastOfAFrameAndSkipsWhatIsNoTrigger) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("t.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Clock entries 1 and 2 share frame 34 and entry 3 has no usable marker. Entry 4 names frame
    // 45, past the 30 frames of a second, and entry 5 has a path as its script. The local list
    // holds one good trigger, a name with a slash, and source 12 with no number.
    ini.write(
        "[ClockTrigger]\n"
        "1\\Script=first\n1\\Marker=00:00:01.004\n"
        "2\\Script=second\n2\\Marker=00:00:01.004\n"
        "3\\Script=garbage\n3\\Marker=whenever\n"
        "4\\Script=frame45\n4\\Marker=00:00:01.045\n"
        "5\\Script=../../etc/passwd\n5\\Marker=00:00:02.000\n"
        "size=5\n"
        "[LocalTrigger]\n"
        "1\\Script=ok\n1\\Source=4\n1\\Number=3\n"
        "2\\Script=sub/dir\n2\\Source=4\n2\\Number=3\n"
        "3\\Script=odd\n3\\Source=12\n"
        "size=3\n");
    ini.close();
    QSettings file(ini.fileName(), QSettings::IniFormat);
    table.Load(file);
    // Of the clock entries only "second" survives: the later of two at one frame wins, and the
    // others are dropped.
    ASSERT_EQ(table.Clocks().size(), 1u);
    EXPECT_EQ(table.Clocks().at(34).script, "second");
    // The slash name is dropped, but source 12 is kept and merely shown as INVALID.
    ASSERT_EQ(table.Locals().size(), 2);
    EXPECT_EQ(table.Locals()[1].source, 12);
    EXPECT_EQ(triggers::SourceText(table.Locals()[1].source), "INVALID");
    ASSERT_TRUE(log.WaitFor("etc/passwd"));  // the last of the lines, in order
    EXPECT_EQ(log.Count("WARN|"), 4);
}

TEST_F(TriggerTableTest, JsonFormsOfBothLists) {
    table.AppendLocal(Local("late", triggers::kClock, 0, QTime(22, 30)));
    table.AppendLocal(Local("five", triggers::kNetwork, 5));
    table.StoreClock(Clock("b", 1, 2, 3, 4));
    table.StoreClock(Clock("a", 0, 0, 1, 0));
    // value is the 12-hour text for a clock trigger and the number otherwise. hh and mm are -1
    // when no clock time is stored.
    const QJsonArray local = table.LocalJson();
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0].toObject(), QJsonObject({{"source", "CLOCK"},
                                                {"value", "10:30 PM"},
                                                {"index", 0},
                                                {"script", "late"},
                                                {"number", 0},
                                                {"hh", 22},
                                                {"mm", 30}}));
    EXPECT_EQ(local[1].toObject(), QJsonObject({{"source", "NETWORK"},
                                                {"value", "5"},
                                                {"index", 1},
                                                {"script", "five"},
                                                {"number", 5},
                                                {"hh", -1},
                                                {"mm", -1}}));
    const QJsonArray clock = table.ClockJson();
    ASSERT_EQ(clock.size(), 2);
    // Entries are sorted by frame, so "a" at frame 30 precedes "b" at 111694 though it was stored
    // later. The marker text shows the frame in two digits.
    EXPECT_EQ(clock[0].toObject()["marker"].toString(), "00:00:01.00");
    EXPECT_EQ(clock[1].toObject(), QJsonObject({{"marker", "01:02:03.04"},
                                                {"frame", 111694},
                                                {"script", "b"},
                                                {"hh", 1},
                                                {"mm", 2},
                                                {"ss", 3},
                                                {"ff", 4}}));
}

TEST_F(TriggerTableTest, VerbsEditTheLists) {
    EXPECT_TRUE(Verb(table, R"({"verb":"create-local","script":"a","source":"NETWORK","number":7})")
                    .IsDone());
    // A clock trigger ignores the number given and stores 0.
    EXPECT_TRUE(
        Verb(table,
             R"({"verb":"create-local","script":"c","source":"CLOCK","hh":6,"mm":5,"number":9})")
            .IsDone());
    // Lowercase "network" is no known source name, so the trigger gets source 0.
    EXPECT_TRUE(Verb(table, R"({"verb":"create-local","script":"x","source":"network","number":1})")
                    .IsDone());
    ASSERT_EQ(table.Locals().size(), 3);
    EXPECT_EQ(table.Locals()[1].clock, QTime(6, 5));
    EXPECT_EQ(table.Locals()[1].number, 0);
    EXPECT_EQ(table.Locals()[2].source, 0) << "source names are matched exactly";
    EXPECT_EQ(table.LocalJson()[0].toObject()["hh"].toInt(), -1);

    // CLOCK turned into NETWORK: the number given and the time 00:00:00.
    EXPECT_TRUE(
        Verb(table,
             R"({"verb":"modify-local","index":1,"script":"n","source":"NETWORK","number":"12"})")
            .IsDone());
    EXPECT_EQ(table.Locals()[1].source, triggers::kNetwork);
    EXPECT_EQ(table.Locals()[1].number, 12);
    EXPECT_EQ(table.Locals()[1].clock, QTime(0, 0, 0));
    EXPECT_EQ(table.LocalJson()[1].toObject()["hh"].toInt(), 0);
    // An unknown source name keeps the source.
    EXPECT_TRUE(
        Verb(table, R"({"verb":"modify-local","index":0,"script":"a2","source":"MIDI","number":3})")
            .IsDone());
    // The name still changes while the unknown source leaves the source as it was.
    EXPECT_EQ(table.Locals()[0].source, triggers::kNetwork);
    EXPECT_EQ(table.Locals()[0].script, "a2");
    EXPECT_TRUE(Verb(table, R"({"verb":"delete-local","index":2})").IsDone());
    EXPECT_EQ(table.Locals().size(), 2);

    EXPECT_TRUE(Verb(table, R"({"verb":"create-clock","hh":1,"mm":2,"ss":3,"ff":4,"script":"m"})")
                    .IsDone());
    // A second create at the same frame replaces the first.
    EXPECT_TRUE(Verb(table, R"({"verb":"create-clock","hh":1,"mm":2,"ss":3,"ff":4,"script":"m2"})")
                    .IsDone());
    ASSERT_EQ(table.Clocks().size(), 1u);
    EXPECT_EQ(table.Clocks().at(111694).script, "m2");
    // modify-clock moves the one entry from frame 111694 to the new marker's frame, 30, which is
    // one second at 30 frames.
    EXPECT_TRUE(
        Verb(table,
             R"({"verb":"modify-clock","frame":111694,"hh":0,"mm":0,"ss":1,"ff":0,"script":"m3"})")
            .IsDone());
    ASSERT_EQ(table.Clocks().size(), 1u);
    EXPECT_EQ(table.Clocks().at(30).script, "m3");
    EXPECT_TRUE(Verb(table, R"({"verb":"delete-clock","frame":30})").IsDone());
    EXPECT_TRUE(table.Clocks().empty());
}

TEST_F(TriggerTableTest, RefusedVerbsChangeNothingAndSayWhy) {
    // The setup leaves one event trigger at index 0 and one MIDI trigger at frame 111694.
    Verb(table, R"({"verb":"create-local","script":"a","source":"NETWORK","number":7})");
    Verb(table, R"({"verb":"create-clock","hh":1,"mm":2,"ss":3,"ff":4,"script":"m"})");
    const QJsonArray localBefore = table.LocalJson();
    const QJsonArray clockBefore = table.ClockJson();
    notices.clear();
    struct Row {
        const char* json;
        const char* text;
    };
    // Missing time fields count as 0 in the refusal text, so hh 24 alone reads 24:0:0.0. Frames
    // run 0 to 29, which is why ff 30 is refused. Script names are refused for separators, "..",
    // control characters or no name.
    const Row rows[] = {
        {R"({"verb":"modify-local","index":1,"script":"b","source":"NETWORK"})",
         "No event trigger at index 1"},
        {R"({"verb":"modify-local","index":-1,"script":"b"})", "No event trigger at index -1"},
        {R"({"verb":"delete-local","index":5})", "No event trigger at index 5"},
        {R"({"verb":"delete-clock","frame":111695})", "No MIDI trigger at frame 111695"},
        {R"({"verb":"delete-clock","frame":-1})", "No MIDI trigger at frame -1"},
        {R"({"verb":"modify-clock","frame":7,"hh":1,"script":"x"})", "No MIDI trigger at frame 7"},
        {R"({"verb":"create-clock","hh":24,"script":"x"})", "Marker outside a day: 24:0:0.0"},
        {R"({"verb":"create-clock","ff":30,"script":"x"})", "Marker outside a day: 0:0:0.30"},
        {R"({"verb":"modify-clock","frame":111694,"ss":60,"script":"x"})",
         "Marker outside a day: 0:0:60.0"},
        {R"({"verb":"create-local","script":"x","source":"CLOCK","hh":12,"mm":60})",
         "Time outside a day: 12:60"},
        {R"({"verb":"modify-local","index":0,"script":"x","source":"CLOCK","hh":-1})",
         "Time outside a day: -1:0"},
        {R"({"verb":"create-local","script":"../x","source":"NETWORK"})", "Invalid script name"},
        {R"({"verb":"create-local","script":"a/b","source":"NETWORK"})", "Invalid script name"},
        {R"({"verb":"create-local","script":"a\\b","source":"NETWORK"})", "Invalid script name"},
        {R"({"verb":"create-local","script":"a\u0000b","source":"NETWORK"})",
         "Invalid script name"},
        {R"({"verb":"create-local","script":"a\nb","source":"NETWORK"})", "Invalid script name"},
        {R"({"verb":"create-local","source":"NETWORK"})", "Invalid script name"},
        {R"({"verb":"modify-local","index":0,"script":".."})", "Invalid script name"},
        {R"({"verb":"create-clock","hh":1,"script":"/etc/x"})", "Invalid script name"},
    };
    for (const Row& r : rows) {
        const ConfigVerbResult result = Verb(table, r.json);
        EXPECT_EQ(result.kind, ConfigVerbResult::Kind::Refused) << r.json;
        EXPECT_EQ(result.text, r.text) << r.json;
    }
    // A refused verb leaves both lists unchanged and sends no notice.
    EXPECT_EQ(table.LocalJson(), localBefore);
    EXPECT_EQ(table.ClockJson(), clockBefore);
    EXPECT_TRUE(notices.empty());
    // Each refusal is also logged as a warning naming the verb.
    EXPECT_TRUE(
        log.WaitFor("WARN|Configuration verb delete-local refused: No event trigger at index 5"));
    // A verb the table does not know is reported as Unknown rather than Refused.
    EXPECT_EQ(Verb(table, R"({"verb":"create-screen"})").kind, ConfigVerbResult::Kind::Unknown);
}

// --- MIDI full messages -----------------------------------------------------

TEST(MidiTimecode, FullMessagesAreDecodedAndEverythingElseDropped) {
    struct Row {
        std::vector<uint8_t> bytes;
        bool accepted;
        QString text;
    };
    // Every rejected row differs from the first in one byte or in length, as its note says. An
    // 11-byte buffer is still accepted, while a 9-byte one is not.
    const Row rows[] = {
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7}, true, "01:02:03.04"},
        {{0xF0, 0x7F, 0x00, 0x01, 0x01, 0x77, 0x3B, 0x3B, 0x1D, 0xF7, 0x55}, true, "23:59:59.29"},
        {{0xF1, 0x21}, false, ""},                                                  // quarter frame
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF0}, false, ""},  // byte 9
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04}, false, ""},        // 9 bytes
        {{0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7}, false, ""},  // byte 1
        {{0xF0, 0x7F, 0x7F, 0x02, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7}, false, ""},  // byte 3
        {{0xF0, 0x7F, 0x7F, 0x01, 0x02, 0x21, 0x02, 0x03, 0x04, 0xF7}, false, ""},  // byte 4
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x18, 0x00, 0x00, 0x00, 0xF7}, false, ""},  // hour 24
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x3C, 0x00, 0x00, 0xF7}, false, ""},  // minute 60
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x3C, 0x00, 0xF7}, false, ""},  // second 60
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x03, 0x1E, 0xF7}, false, ""},  // frame 30
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x03, 0x7F, 0xF7}, false, ""},  // frame 127
    };
    for (const Row& r : rows) {
        const auto t = midi::DecodeFullMessage(r.bytes.data(), r.bytes.size());
        ASSERT_EQ(t.has_value(), r.accepted) << r.text.toStdString() << " size " << r.bytes.size();
        if (t) {
            EXPECT_EQ(midi::FrameText(t->ToTime()), r.text);
        }
    }
    const uint8_t spec[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7};
    // 01:02:03.04 is frame (3600 + 120 + 3) × 30 + 4 = 111694.
    EXPECT_EQ(midi::FrameNumber(midi::DecodeFullMessage(spec, 10)->ToTime()), 111694u);
    // A null pointer with length 0 is rejected.
    EXPECT_FALSE(midi::DecodeFullMessage(nullptr, 0));
    // The frame-number overload gives the same text as the decoded time.
    EXPECT_EQ(midi::FrameText(uint32_t{111694}), "01:02:03.04");
}

}  // namespace
