// Every statement of the script language, run on the real system engine and
// observed through its log: effects, log lines and error reports.
#include <QRegularExpression>
#include <set>
#include <vector>

#include "EngineFixture.h"

namespace {
// One script run. Lines are the source. Expected lines must appear in the log in this order after
// the run starts, with other lines allowed between them. Absent lines must not appear at all.
struct StatementCase {
    QString name;
    QStringList lines;
    QStringList expected;  // in this order; "$S" stands for the script name
    QStringList absent;
};

// Each text is taken by value, so replace edits a copy and the case's own list keeps its "$S".
QStringList Fill(const QStringList& texts, const QString& name) {
    QStringList out;
    for (QString t : texts) out << t.replace("$S", name);
    return out;
}

// Builds the exact log line of a script error. For example, Error("Invalid command", 2, "xyz")
// gives "SCRIPT ERROR=Invalid command SCRIPT=$S LINE=2 TEXT=xyz", and Fill later puts in the run's
// name.
QString Error(const QString& message, int line, const QString& text) {
    return QStringLiteral("SCRIPT ERROR=%1 SCRIPT=$S LINE=%2 TEXT=%3")
        .arg(message)
        .arg(line)
        .arg(text);
}

// Worked outcomes in these rows: SET with a non-number stores 0. SET, INC and DEC on the
// undeclared X all log X=-1. INC at 2147483647 and DEC at -2147483648 leave the value unchanged.
// RANDOM with equal or reversed bounds gives 0, and into the undeclared Q it logs -1. SLEEP abc
// sleeps 1000 ms. A SLEEP or WAIT as the last statement ends the script without a pulse.
std::vector<StatementCase> BasicCases() {
    // Several error rows list INC N as absent, so these errors end the script, yet "Script
    // finished" is still logged. EXIT is the only ending without that line.
    return {
        {"variables",
         {"VAR N 5", "SET N 7", "INC N", "DEC N", "DEC N", "SET N abc", "SET X 3", "INC X",
          "DEC X"},
         {"SCRIPT:$S LINE:2 (SET N 7)", "Script set(N=7): $S", "Script increment(N=8): $S",
          "Script decrement(N=7): $S", "Script decrement(N=6): $S", "Script set(N=0): $S",
          "Script set(X=-1): $S", "Script increment(X=-1): $S", "Script decrement(X=-1): $S",
          "Script finished: $S"},
         {}},
        {"saturation",
         {"VAR MAX 2147483647", "VAR MIN -2147483648", "INC MAX", "DEC MIN"},
         {"Script increment(MAX=2147483647): $S", "Script decrement(MIN=-2147483648): $S",
          "Script finished: $S"},
         {}},
        {"unknown statement",
         {"VAR N", "xyz", "INC N"},
         {Error("Invalid command", 2, "xyz"), "Script finished: $S"},
         {"Script increment(N=1): $S"}},
        {"command replies are logged and the script goes on",
         {"VAR N", "stop", "INC N"},
         {"[$S]: [ERR] Invalid screen number 0", "Script increment(N=1): $S",
          "Script finished: $S"},
         {}},
        {"jump to a missing label",
         {"JUMP nowhere"},
         {Error("Invalid jump label (NOWHERE)", 1, "JUMP nowhere"), "Script finished: $S"},
         {}},
        {"labels ignore case and the later one wins",
         {"VAR N", "JUMP loop", "SET N 1", ":Loop", "SET N 2", ":LOOP", "SET N 3"},
         {"Script logical jump(LOOP): $S", "Script set(N=3): $S", "Script finished: $S"},
         {"Script set(N=1): $S", "Script set(N=2): $S"}},
        {"label on the last line is the end",
         {"VAR N", "JUMP End", "INC N", ":END"},
         {"Script logical jump(END): $S", "Script finished: $S"},
         {"Script increment(N=1): $S"}},
        {"sleep as last statement ends at once",
         {"VAR N", "INC N", "SLEEP 5000"},
         {"Script sleep: 5000", "Script finished: $S"},
         {"System thread pulse(5000): Script"}},
        {"sleep abc sleeps a second",
         {"SLEEP abc", "VAR N", "INC N"},
         {"Script sleep: 1000", "System thread pulse(1000): Script",
          "System thread pulse(INFINITE): Script", "Script increment(N=1): $S",
          "Script finished: $S"},
         {}},
        {"sleep 0 resumes at once",
         {"SLEEP 0", "VAR N", "INC N"},
         {"Script sleep: 0", "System thread pulse(0): Script",
          "System thread pulse(INFINITE): Script", "Script increment(N=1): $S",
          "Script finished: $S"},
         {}},
        {"random without a range gives 0",
         {"VAR R 9", "RANDOM R 5 5", "RANDOM R 9 3", "RANDOM R abc x", "RANDOM Q 1 2"},
         {"Script random(R=0): $S", "Script random(R=0): $S", "Script random(R=0): $S",
          "Script random(Q=-1): $S", "Script finished: $S"},
         {}},
        {"fetch cycles an unshuffled pool",
         {"POOL P 1 3", "VAR X", "FETCH P X", "FETCH P X", "FETCH P X", "FETCH P X"},
         {"Script fetch(P=1): $S", "Script fetch(P=2): $S", "Script fetch(P=3): $S",
          "Script fetch(P=1): $S", "Script finished: $S"},
         {}},
        {"fetch from a missing pool",
         {"VAR X", "FETCH Q X"},
         {Error("Invalid fetch pool (Q)", 2, "FETCH Q X"), "Script finished: $S"},
         {}},
        {"fetch from an empty pool",
         {"POOL E 5 1", "VAR X", "FETCH e X"},
         {Error("Invalid fetch pool (E)", 3, "FETCH e X"), "Script finished: $S"},
         {}},
        {"fetch into an undeclared variable",
         {"POOL P 1 3", "fetch p y"},
         {Error("Invalid fetch variable (Y)", 2, "fetch p y"), "Script finished: $S"},
         {}},
        {"fetch of a negative number",
         {"POOL M -3 -1", "VAR X", "FETCH M X"},
         {Error("Invalid fetch variable (X)", 3, "FETCH M X"), "Script finished: $S"},
         {}},
        {"shuffle a missing pool",
         {"SHUFFLE Q"},
         {Error("Invalid shuffle pool (Q)", 1, "SHUFFLE Q"), "Script finished: $S"},
         {}},
        {"oversized pool is refused at load",
         {"POOL BIG 1 2000000", "VAR X", "FETCH BIG X"},
         {Error("Pool range too large (BIG)", 1, "POOL BIG 1 2000000"), "Script starting: $S",
          Error("Invalid fetch pool (BIG)", 3, "FETCH BIG X"), "Script finished: $S"},
         {}},
        {"load errors are reported and the rest runs",
         {"VAR", "POOL P 5", "VAR N", "INC N"},
         {Error("Missing variable name", 1, "VAR"),
          Error("Missing pool minimum and/or maximum values", 2, "POOL P 5"), "Script starting: $S",
          "Script increment(N=1): $S", "Script finished: $S"},
         {}},
        {"compare with a negative variable",
         {"VAR N -1", ":L", "COMPARE N 3 JUMPGTE L"},
         {Error("Invalid compare variable (N)", 3, "COMPARE N 3 JUMPGTE L"), "Script finished: $S"},
         {}},
        {"compare with an undeclared variable",
         {":L", "COMPARE U 3 JUMPEQ L"},
         {Error("Invalid compare variable (U)", 2, "COMPARE U 3 JUMPEQ L"), "Script finished: $S"},
         {}},
        {"compare to a missing label",
         {"VAR N -1", "COMPARE N 3 JUMPGTE nope"},
         {Error("Invalid compare jump label (NOPE)", 2, "COMPARE N 3 JUMPGTE nope"),
          "Script finished: $S"},
         {}},
        {"compare with a bad value",
         {"VAR N 3", ":L", "COMPARE N x JUMPEQ L"},
         {Error("Invalid compare value (X)", 3, "COMPARE N x JUMPEQ L"), "Script finished: $S"},
         {}},
        {"compare with a bad action",
         {"VAR N 3", ":L", "COMPARE N 1 JUMPNE L"},
         {Error("Invalid compare action (JUMPNE)", 3, "COMPARE N 1 JUMPNE L"),
          "Script finished: $S"},
         {}},
        {"wait index 0",
         {"WAIT QUEUE 0", "EXIT"},
         {Error("Invalid wait index (0)", 1, "WAIT QUEUE 0"), "Script finished: $S"},
         {}},
        {"wait @ on the system engine",
         {"WAIT VIDEO @", "EXIT"},
         {Error("Invalid wait index (@)", 1, "WAIT VIDEO @"), "Script finished: $S"},
         {}},
        {"wait with a bad index",
         {"WAIT VIDEO x", "EXIT"},
         {Error("Invalid wait index (X)", 1, "WAIT VIDEO x"), "Script finished: $S"},
         {}},
        {"wait for an unknown event",
         {"WAIT bogus 1", "EXIT"},
         {Error("Invalid wait event (BOGUS)", 1, "WAIT bogus 1"), "Script finished: $S"},
         {}},
        {"wait as last statement ends at once",
         {"WAIT video 2"},
         {"Script wait video(2): $S", "Script finished: $S"},
         {}},
        {"recycle keeps variables",
         {"VAR N", "INC N", "COMPARE N 3 JUMPGTE DONE", "RECYCLE", ":DONE"},
         {"Script increment(N=1): $S", "Script recycle: $S", "Script increment(N=2): $S",
          "Script recycle: $S", "Script increment(N=3): $S", "Script compare jump(DONE): $S",
          "Script finished: $S"},
         {"Script increment(N=4): $S"}},
        {"exit stops without the finished line",
         {"VAR N", "EXIT", "INC N"},
         {"Script exit: $S"},
         {"Script finished: $S", "Script increment(N=1): $S"}},
    };
}

// Each statement with fewer tokens than it needs.
std::vector<StatementCase> MissingArgumentCases() {
    // Each text is one token short of its statement, for example "RANDOM N 1" lacks the maximum.
    // The lower-case "set" also checks that the count error does not depend on case.
    std::vector<StatementCase> cases;
    for (const char* text : {"SET N", "JUMP", "SLEEP", "INC", "DEC", "FETCH P", "SHUFFLE",
                             "RANDOM N 1", "COMPARE N 1 JUMPEQ", "WAIT VIDEO", "set"}) {
        // The absent increment shows the argument error ends the run before the following INC N.
        cases.push_back(
            {QStringLiteral("too few tokens: %1").arg(text),
             {"VAR N", text, "INC N"},
             {Error("Invalid number of arguments for command", 2, text), "Script finished: $S"},
             {"Script increment(N=1): $S"}});
    }
    return cases;
}

// WAIT of each kind as the last statement: logged, then the script ends.
std::vector<StatementCase> WaitKindCases() {
    std::vector<StatementCase> cases;
    // The index -4 is logged as written for every kind. Nothing follows the WAIT, so the script
    // finishes at once.
    for (const char* kind : {"queue", "video", "fader", "network", "stick", "input"}) {
        cases.push_back(
            {QStringLiteral("wait %1 as last statement").arg(kind),
             {QStringLiteral("Wait %1 -4").arg(kind)},
             {QStringLiteral("Script wait %1(-4): $S").arg(kind), "Script finished: $S"},
             {}});
    }
    return cases;
}

// Every comparison against values below, equal to and above the variable.
std::vector<StatementCase> CompareCases() {
    // op is the symbol the engine logs between the variable's value and the compared value. jumps
    // mirrors the action, so each row computes whether SKIP is taken.
    struct Action {
        const char* name;
        const char* op;
        bool (*jumps)(int, int);
    };
    const Action actions[] = {
        {"JUMPEQ", "=", [](int a, int b) { return a == b; }},
        {"JUMPGT", ">", [](int a, int b) { return a > b; }},
        {"JUMPGTE", ">=", [](int a, int b) { return a >= b; }},
        {"JUMPLT", "<", [](int a, int b) { return a < b; }},
        {"JUMPLTE", "<=", [](int a, int b) { return a <= b; }},
    };
    std::vector<StatementCase> cases;
    for (const Action& a : actions) {
        for (int value : {2, 3, 4}) {
            QString compare = QStringLiteral("Script compare(N 3%1%2): $S").arg(a.op).arg(value);
            QString jump = "Script compare jump(SKIP): $S";
            QString set = "Script set(N=100): $S";
            // With N = 3, for example JUMPLT against 4 gives 3 < 4, so the jump line is expected
            // and SET N 100 must be absent. JUMPGT against 3 gives false, so the set line is
            // expected and the jump line must be absent.
            bool jumps = a.jumps(3, value);
            cases.push_back(
                {QStringLiteral("compare 3 %1 %2").arg(a.name).arg(value),
                 {"VAR N 3", QStringLiteral("compare n %1 %2 skip").arg(value).arg(a.name),
                  "SET N 100", ":SKIP"},
                 {compare, jumps ? jump : set, "Script finished: $S"},
                 {jumps ? set : jump}});
        }
    }
    return cases;
}

class StatementTest : public EngineTest {
  protected:
    // Each case gets a fresh script name and remembers the log size, so it only inspects lines
    // written after its own start. The test waits for the last expected line, then calls Sync on
    // the engine before checking order and absence.
    void RunCases(const std::vector<StatementCase>& cases) {
        for (const StatementCase& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            QString name = FreshName("case");
            QStringList expected = Fill(c.expected, name);
            int from = log->entries.size();
            ASSERT_TRUE(system->StartFromLines(c.lines, name, false));
            // On timeout this prints every log line the case produced.
            ASSERT_GE(WaitForLine(expected.last(), from), 0)
                << log->Texts().mid(from).join("\n").toStdString();
            Sync(system);
            EXPECT_TRUE(InOrder(expected, from));
            for (const QString& line : Fill(c.absent, name))
                EXPECT_TRUE(Absent(line, from)) << "unexpected: " << line.toStdString();
        }
    }
};
}  // namespace

TEST_F(StatementTest, BasicStatements) {
    RunCases(BasicCases());
}
TEST_F(StatementTest, MissingArguments) {
    RunCases(MissingArgumentCases());
}
TEST_F(StatementTest, CompareActions) {
    RunCases(CompareCases());
}
TEST_F(StatementTest, WaitKinds) {
    RunCases(WaitKindCases());
}

// RANDOM stays within its range, covers it, and survives the full 32-bit range.
TEST_F(StatementTest, RandomValuesStayInRange) {
    QString name = FreshName("random");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines(
        {"VAR R", "VAR I", ":L", "RANDOM R 1 6", "INC I", "COMPARE I 300 JUMPLT L",
         "RANDOM R -2147483648 2147483647", "RANDOM R 2147483646 2147483647"},
        name, false));
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    QRegularExpression re("^Script random\\(R=(-?\\d+)\\): " + QRegularExpression::escape(name) +
                          "$");
    std::vector<qint64> values;
    for (const QString& t : log->Texts().mid(from)) {
        auto m = re.match(t);
        if (m.hasMatch())
            values.push_back(m.captured(1).toLongLong());
    }
    ASSERT_EQ(values.size(), 302u);
    // The last two values are left out, and the 300 small-range draws must form exactly the set 1
    // to 6: every value at least once and nothing outside.
    std::set<qint64> seen(values.begin(), values.end() - 2);
    EXPECT_EQ(seen, (std::set<qint64>{1, 2, 3, 4, 5, 6}));
    // The test expects the full 32-bit range draw to land between INT32_MIN and INT32_MIN + 32767.
    EXPECT_GE(values[300], qint64{INT32_MIN});
    EXPECT_LE(values[300], qint64{INT32_MIN} + 32767);
    EXPECT_GE(values[301], 2147483646);
    EXPECT_LE(values[301], 2147483647);
}

// After SHUFFLE the three draws of a pass are 1, 2 and 3 in some order.
TEST_F(StatementTest, ShuffledPoolFetchesEachNumberOncePerPass) {
    QString name = FreshName("shuffle");
    int from = log->entries.size();
    ASSERT_TRUE(system->StartFromLines(
        {"POOL P 1 3", "VAR X", "FETCH P X", "SHUFFLE P", "FETCH P X", "FETCH P X", "FETCH P X"},
        name, false));
    ASSERT_GE(WaitForLine("Script finished: " + name, from), 0);
    // The first FETCH comes from the unshuffled pool, so it must be 1, and it must come before the
    // shuffle line.
    EXPECT_TRUE(InOrder({"Script fetch(P=1): " + name, "Script shuffle(P): " + name}, from));
    QRegularExpression re("^Script fetch\\(P=(\\d+)\\): " + QRegularExpression::escape(name) + "$");
    std::vector<int> values;
    // IndexOf finds the shuffle line at or after this run's start, and only fetches from there on
    // are collected.
    for (const QString& t : log->Texts().mid(log->IndexOf("Script shuffle(P): " + name, from))) {
        auto m = re.match(t);
        if (m.hasMatch())
            values.push_back(m.captured(1).toInt());
    }
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NE(values[0], 1);  // the number drawn before the shuffle does not lead
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}
