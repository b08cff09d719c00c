// The script loader: line grammar, labels, declarations, load-time errors,
// file decoding and the limits that keep broken files from exhausting memory.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptLoader.h"

namespace {
using Statements = std::vector<std::pair<int, QString>>;
using Errors = std::vector<std::pair<QString, int>>;

// One table row: the source lines and everything the loader must produce from them. Statements are
// pairs of 1-based source line and untrimmed text. Each label maps its upper-cased name to the
// number of statements loaded before it. For example, ":Loop", "a", ":LOOP", "b" gives LOOP = 1,
// and a label after the last statement equals the statement count. Errors are pairs of message and
// 1-based line.
struct LoaderCase {
    const char* name;
    QStringList lines;
    Statements statements;
    std::map<QString, int> labels;
    std::map<QString, int32_t> variables;
    std::map<QString, std::pair<int32_t, int32_t>> pools;  // min, max
    Errors errors;
};

// Holds the parsed script, every error report in arrival order, and the load status. The texts
// handed to the sink are kept in a separate list, parallel to errors, so table rows compare only
// message and line.
struct Loaded {
    LoadedScript script;
    Errors errors;
    std::vector<QString> errorTexts;
    // Starts as Ok and is overwritten by LoadLines or LoadFile with whatever the parser returns.
    scriptload::LoadStatus status = scriptload::LoadStatus::Ok;
};

// The sink captures out by reference, so out must outlive it. Here it is used only during the
// ParseLines or ParseFile call that receives it.
scriptload::ErrorSink Collect(Loaded& out) {
    return [&out](const QString& message, int line, const QString& text) {
        out.errors.push_back({message, line});
        out.errorTexts.push_back(text);
    };
}

void LoadLines(const QStringList& lines, Loaded& out) {
    // The script is named before parsing, and the parser fills the rest of the same object.
    out.script.name = "T";
    out.status = scriptload::ParseLines(lines, out.script, Collect(out));
}

void LoadFile(const QString& path, Loaded& out) {
    out.script.name = "T";
    out.status = scriptload::ParseFile(path, out.script, Collect(out));
}

// QFile closes when it leaves scope at the end of this function, so the bytes are on disk before
// the returned path is read. WriteOnly truncates the file, so reusing a name replaces the earlier
// contents.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Converts the Qt containers into std containers so gtest compares and prints whole contents.
// Every table row expects status Ok, even rows with errors, because load errors are reported
// without failing the load.
void ExpectMatches(const LoaderCase& c, const Loaded& got) {
    EXPECT_EQ(got.status, scriptload::LoadStatus::Ok);
    Statements statements;
    for (const ScriptStatement& s : got.script.statements) statements.push_back({s.line, s.text});
    EXPECT_EQ(statements, c.statements);
    // Copying into std::map orders the entries by key, so the comparison does not depend on how
    // the script's container iterates.
    std::map<QString, int> labels(got.script.labels.keyValueBegin(),
                                  got.script.labels.keyValueEnd());
    EXPECT_EQ(labels, c.labels);
    std::map<QString, int32_t> variables(got.script.variables.keyValueBegin(),
                                         got.script.variables.keyValueEnd());
    EXPECT_EQ(variables, c.variables);
    // Pools are compared by their bounds only, not by draw position or shuffle state.
    std::map<QString, std::pair<int32_t, int32_t>> pools;
    for (const auto& [name, pool] : got.script.pools)
        pools[name] = {pool.Minimum(), pool.Maximum()};
    EXPECT_EQ(pools, c.pools);
    EXPECT_EQ(got.errors, c.errors);
}

// Built once as a static and shared by the line test and both file-ending runs. Worked limits:
// "VAR BIG 99999999999" does not fit 32 bits and becomes 0. Pools A to D hold 999,999 numbers
// each, 3,999,996 in all. E would add another 999,999 and is refused. F adds 2, reaching
// 3,999,998, and G's 3 more is refused. So the script-wide total stops somewhere between 3,999,998
// and 4,000,000. "VARX" and "POOLS" are not whole keywords and stay statements. "::double" is the
// label ":DOUBLE".
const std::vector<LoaderCase>& Cases() {
    static const std::vector<LoaderCase> cases = {
        {"comment only at line start",
         {"  # comment", "PLAY X # note", "#"},
         {{2, "PLAY X # note"}},
         {},
         {},
         {},
         {}},
        {"statements keep case and spaces, blank lines count",
         {"", "   ", "\t", "  play Intro.mp4  "},
         {{4, "  play Intro.mp4  "}},
         {},
         {},
         {},
         {}},
        {"labels are upper case and the later one wins",
         {":Loop", "a", ":LOOP rest ignored", "b"},
         {{2, "a"}, {4, "b"}},
         {{"LOOP", 1}},
         {},
         {},
         {}},
        {"label after the last statement is the end",
         {"a", "b", ":End"},
         {{1, "a"}, {2, "b"}},
         {{"END", 2}},
         {},
         {},
         {}},
        {"variables: missing or bad value is 0, redeclaration sets it",
         {"VAR COUNT", "var other abc", "VAR COUNT 5", "Var Count 7 extra", "VAR NEG -12",
          "VAR\tTAB\t3", "VAR BIG 99999999999"},
         {},
         {},
         {{"COUNT", 7}, {"OTHER", 0}, {"NEG", -12}, {"TAB", 3}, {"BIG", 0}},
         {},
         {}},
        {"VAR without a name is reported and skipped",
         {"a", "VAR", "b"},
         {{1, "a"}, {3, "b"}},
         {},
         {},
         {},
         {{"Missing variable name", 2}}},
        {"pools: the first declaration stays, bad numbers are 0",
         {"POOL P 1 10", "POOL P 20 30", "pool q 3 x extra"},
         {},
         {},
         {},
         {{"P", {1, 10}}, {"Q", {3, 0}}},
         {}},
        {"POOL without maximum is reported, the rest loads",
         {"POOL P 5", "VAR N 1", "go"},
         {{3, "go"}},
         {},
         {{"N", 1}},
         {},
         {{"Missing pool minimum and/or maximum values", 1}}},
        {"a pool beyond a million numbers is refused",
         {"POOL BIG 0 1000000", "POOL ALL -2147483648 2147483647", "POOL OK 0 999999", "go"},
         {{4, "go"}},
         {},
         {},
         {{"OK", {0, 999999}}},
         {{"Pool range too large (BIG)", 1}, {"Pool range too large (ALL)", 2}}},
        {"all pools of a script together are limited",
         {"POOL A 0 999998", "POOL B 0 999998", "POOL C 0 999998", "POOL D 0 999998",
          "POOL E 0 999998", "POOL F 1 2", "POOL G 1 3"},
         {},
         {},
         {},
         {{"A", {0, 999998}},
          {"B", {0, 999998}},
          {"C", {0, 999998}},
          {"D", {0, 999998}},
          {"F", {1, 2}}},
         {{"Pool range too large (E)", 5}, {"Pool range too large (G)", 7}}},
        {"keywords must be whole tokens",
         {"VARX 3", "POOLS A 1 2", "::double"},
         {{1, "VARX 3"}, {2, "POOLS A 1 2"}},
         {{":DOUBLE", 2}},
         {},
         {},
         {}},
        {"declarations only: no statements",
         {"# just", ":A", "VAR N", "POOL P 1 2"},
         {},
         {{"A", 0}},
         {{"N", 0}},
         {{"P", {1, 2}}},
         {}},
    };
    return cases;
}
}  // namespace

// Each table row is parsed straight from its string list, with no file or decoding involved.
TEST(ScriptLoader, LinesFollowTheGrammar) {
    for (const LoaderCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Loaded got;
        LoadLines(c.lines, got);
        ExpectMatches(c, got);
    }
}

// The same cases through a file with LF endings, and with CR LF endings.
TEST(ScriptLoader, FilesLoadLikeLines) {
    QTemporaryDir dir;
    // The lines are joined with no trailing line end. Both endings must give the same line numbers
    // and texts as the plain lines, so a CR must not survive in statement text.
    for (const char* ending : {"\n", "\r\n"}) {
        for (const LoaderCase& c : Cases()) {
            // ending[1] is non-zero only for "\r\n", which labels the trace CRLF.
            SCOPED_TRACE(testing::Message() << c.name << (ending[1] ? " CRLF" : " LF"));
            QString path = WriteFile(dir, "case.txt", c.lines.join(ending).toUtf8());
            Loaded got;
            LoadFile(path, got);
            ExpectMatches(c, got);
        }
    }
}

// The sink receives the raw line, with leading spaces or tabs and trailing spaces kept, even
// though parsing works on tokens.
TEST(ScriptLoader, ErrorReportsCarryTheLineAsWritten) {
    Loaded got;
    LoadLines({"  pool  p 5 ", "\tVAR"}, got);
    ASSERT_EQ(got.errorTexts.size(), 2u);
    EXPECT_EQ(got.errorTexts[0], "  pool  p 5 ");
    EXPECT_EQ(got.errorTexts[1], "\tVAR");
}

TEST(ScriptLoader, ByteOrderMarkIsSkipped) {
    QTemporaryDir dir;
    Loaded got;
    LoadFile(WriteFile(dir, "bom.txt", "\xEF\xBB\xBFVAR N 4\r\nplay A\r\n"), got);
    EXPECT_EQ(got.script.variables.value("N", -1), 4);
    ASSERT_EQ(got.script.statements.size(), 1);
    EXPECT_EQ(got.script.statements[0].text, "play A");
    EXPECT_EQ(got.script.statements[0].line, 2);
}

TEST(ScriptLoader, OddBytesLoadWithoutHarm) {
    QTemporaryDir dir;
    static const char raw[] = "pl\0ay A\n\xff\xfe junk\nVAR \xc3\x28 2\n\0\n";
    QByteArray bytes(raw, sizeof raw - 1);
    Loaded got;
    LoadFile(WriteFile(dir, "odd.txt", bytes), got);
    EXPECT_EQ(got.status, scriptload::LoadStatus::Ok);
    ASSERT_EQ(got.script.statements.size(), 3);
    EXPECT_EQ(got.script.statements[0].text, QString::fromUtf8("pl\0ay A", 7));
    EXPECT_EQ(got.script.statements[1].line, 2);
    EXPECT_EQ(got.script.statements[2].line, 4);
    EXPECT_EQ(got.script.variables.size(), 1);
}

TEST(ScriptLoader, MegabyteLineIsOneStatement) {
    QTemporaryDir dir;
    QByteArray bytes = "play " + QByteArray(1 << 20, 'x') + "\nEXIT\n";
    Loaded got;
    LoadFile(WriteFile(dir, "long.txt", bytes), got);
    ASSERT_EQ(got.script.statements.size(), 2);
    EXPECT_EQ(got.script.statements[0].text.size(), 5 + (1 << 20));
    EXPECT_EQ(got.script.statements[1].line, 2);
}

TEST(ScriptLoader, OversizedScriptsAreRefused) {
    QTemporaryDir dir;
    {
        SCOPED_TRACE("file larger than the byte limit");
        Loaded got;
        // One byte over kMaxScriptBytes is refused as a whole, so no statements are kept.
        QByteArray bytes(scriptload::kMaxScriptBytes + 1, '#');
        LoadFile(WriteFile(dir, "big.txt", bytes), got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::TooLarge);
        EXPECT_TRUE(got.script.statements.isEmpty());
    }
    {
        // The same label a million times is still TooLarge, so this limit applies even though
        // every line names the same label.
        SCOPED_TRACE("a million labels from lines");
        QStringList lines;
        lines.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) lines << QStringLiteral(":A");
        Loaded got;
        LoadLines(lines, got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::TooLarge);
    }
    {
        SCOPED_TRACE("a million distinct labels in a file");
        QByteArray bytes;
        for (int i = 0; i < 1000000; ++i) bytes += ":L" + QByteArray::number(i) + "\n";
        Loaded got;
        LoadFile(WriteFile(dir, "labels.txt", bytes), got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::TooLarge);
    }
    {
        SCOPED_TRACE("more entries than allowed within the byte limit");
        QByteArray bytes;
        // The loop runs kMaxScriptEntries + 1 times, one entry over the limit. The asserted size
        // keeps the file under the byte limit, so only the entry limit can refuse it. The check on
        // labels shows loading stops at the limit instead of storing every entry.
        for (int i = 0; i <= scriptload::kMaxScriptEntries; ++i)
            bytes += ":L" + QByteArray::number(i) + "\n";
        ASSERT_LT(bytes.size(), scriptload::kMaxScriptBytes);
        Loaded got;
        LoadFile(WriteFile(dir, "many.txt", bytes), got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::TooLarge);
        EXPECT_LE(got.script.labels.size(), scriptload::kMaxScriptEntries);
    }
    {
        SCOPED_TRACE("exactly at the entry limit still loads");
        QStringList lines;
        // Exactly kMaxScriptEntries statements still load, which pins the limit from both sides
        // together with the case above.
        for (int i = 0; i < scriptload::kMaxScriptEntries; ++i) lines << QStringLiteral("x");
        Loaded got;
        LoadLines(lines, got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::Ok);
        EXPECT_EQ(got.script.statements.size(), scriptload::kMaxScriptEntries);
    }
}

TEST(ScriptLoader, UnreadableSources) {
    QTemporaryDir dir;
    // A directory named like a script file is unreadable, just like a path that does not exist.
    QDir(dir.path()).mkdir("folder.txt");
    for (const QString& path : {dir.filePath("missing.txt"), dir.filePath("folder.txt")}) {
        SCOPED_TRACE(path.toStdString());
        Loaded got;
        LoadFile(path, got);
        EXPECT_EQ(got.status, scriptload::LoadStatus::Unreadable);
    }
}

TEST(ScriptLoader, EditorTextSplitsAtEveryLineEnd) {
    // "\r\n", a lone "\r" and a lone "\n" each end one line. In "a\r\r\nb" the first CR ends "a"
    // and the CR LF ends an empty line.
    EXPECT_EQ(scriptload::SplitScriptText("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(scriptload::SplitScriptText("a\r\r\nb"), (QStringList{"a", "", "b"}));
}

TEST(ScriptLoader, TokensAndIntegers) {
    // Tokens are split on spaces and tabs, empty pieces are dropped and the rest are upper-cased,
    // so "  wait\tVideo  @ " gives three tokens.
    EXPECT_EQ(scriptload::Tokenize("  wait\tVideo  @ "), (QStringList{"WAIT", "VIDEO", "@"}));
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // A leading + or - is accepted, while trailing letters or 2147483648 (one past INT32_MAX) are
    // rejected. Because v starts at 0, the failing rows only show it ends at 0.
    for (Case c : {Case{"12", true, 12}, Case{"-7", true, -7}, Case{"+3", true, 3},
                   Case{"2X", false, 0}, Case{"ABC", false, 0}, Case{"2147483647", true, INT32_MAX},
                   Case{"2147483648", false, 0}, Case{"-2147483648", true, INT32_MIN}}) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        EXPECT_EQ(scriptload::ReadInteger(c.text, v), c.ok);
        EXPECT_EQ(v, c.value);
    }
}
