// The script editor's text routines and its editor widget on their own: the
// name sanitiser and the line splitter as tables, the highlighter's formats
// on real document lines, the colours from the style sheet, the gutter and
// the current-line mark.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "UiFixture.h"
#include "ui/CodeEditor.h"
#include "ui/ScriptHighlighter.h"
#include "ui/ScriptNames.h"

// Each row pairs a raw name with its expected result: "/", ":" and the other reserved characters
// become "-", control characters and line breaks vanish, and dots and blanks are trimmed from both
// ends. For example, "..\\..\\etc" becomes "..-..-etc" and loses its leading dots, giving
// "-..-etc". The "00PS_" prefix is added only when the whole name, or the part before ".",
// matches, so "LPT1.txt" gets it while "console" and "COM0" do not.
TEST(ScriptNames, SanitizeTable) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"a/b:c", "a-b-c"},
        {"  ..hello.. ", "hello"},
        {"con", "00PS_con"},
        {"LPT1.txt", "00PS_LPT1.txt"},
        {"Com9", "00PS_Com9"},
        {"COM0", "COM0"},        // not a device name
        {"console", "console"},  // only the whole name or name + "."
        {"...", ""},
        {"", ""},
        {"   ", ""},
        {". .", ""},
        {"<>|?*\"\\", "-------"},
        {QString("tab\there\x01\x7f"), "tabhere"},
        {QString("line\nbreak"), "linebreak"},
        {QString::fromUtf8("Caf\xc3\xa9"), QString::fromUtf8("Cafe\xcc\x81")},  // form D
        {"..\\..\\etc", "-..-etc"},
        {"../x", "-x"},
        {"Show 2", "Show 2"},
    };
    // The input is streamed into the message so a failure names its row, not just the two
    // differing outputs.
    for (const auto& c : cases) EXPECT_EQ(SanitizeScriptName(c.in), c.out) << c.in.toStdString();
}

// The rows show the rules. An empty entry is added after the last line unless that line is already
// empty, and count leaves it out: "X" gives {"X", ""} with count 1. Compact mode trims each line,
// drops leading blank lines, collapses runs of blanks to one, and turns all-blank text into no
// lines at all. "\r", "\r\n" and "\n" each end a line.
TEST(ScriptNames, SplitTable) {
    const struct {
        QString text;
        bool compact;
        QStringList lines;
        int count;
    } cases[] = {
        {"\n\nPLAY a\n\n\n\nSTOP\n", true, {"PLAY a", "", "STOP", ""}, 4},
        {"\n\nPLAY a\n\n\n\nSTOP\n", false, {"", "", "PLAY a", "", "", "", "STOP", ""}, 8},
        {"  PLAY a  \r\nSTOP", true, {"PLAY a", "STOP", ""}, 2},
        {"A\rB\r\n\r\nC", true, {"A", "B", "", "C", ""}, 4},
        {"  \n \t\n", true, {}, 0},
        {"", true, {}, 0},
        {"", false, {""}, 1},
        {"X", false, {"X", ""}, 1},
    };
    // Lines and count are both checked for every row, with the text and the mode in the message.
    for (const auto& c : cases) {
        const ScriptLines got = SplitScriptLines(c.text, c.compact);
        EXPECT_EQ(got.lines, c.lines) << c.text.toStdString() << " compact=" << c.compact;
        EXPECT_EQ(got.count, c.count) << c.text.toStdString() << " compact=" << c.compact;
    }
}

namespace {
// One expected format range on a line: its start column, its length, and the category whose format
// it must carry.
struct Span {
    int start;
    int length;
    ScriptCategory category;
};

// The format ranges the highlighter put on each line of `text`.
QList<QList<QTextLayout::FormatRange>> Highlight(const QString& text, CodeHighlighter** out,
                                                 QTextDocument& doc) {
    doc.setPlainText(text);
    // Passing true with no sheet selects the fixed colours, as the colour test below confirms.
    // Formats are therefore compared with h->Format rather than with literal colours.
    auto* h = new CodeHighlighter(&doc, HighlightColors(true, QString()));
    // This forces formatting now, so the block layouts hold their ranges before they are read.
    h->rehighlight();
    *out = h;
    QList<QList<QTextLayout::FormatRange>> lines;
    // There is one entry per block, in document order, so entry i belongs to the i-th line of
    // text.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) lines << b.layout()->formats();
    return lines;
}
}  // namespace

// Only the first word gets a range, sized to that word. A "#" line is covered whole, but "#" after
// a command adds nothing. A label needs ":" in column 0 and covers only its first word. An unknown
// first word is Invalid even when it merely extends a keyword, as "PLAYS" does.
TEST(ScriptHighlighter, FormatsTheFirstWordCommentsAndLabels) {
    const struct {
        QString line;
        QList<Span> spans;
    } cases[] = {
        {"  play x", {{2, 4, ScriptCategory::Screen}}},
        {"  #", {}},
        {":Start here", {{0, 6, ScriptCategory::Label}}},
        {":Loop", {{0, 5, ScriptCategory::Label}}},
        {"# comment text", {{0, 14, ScriptCategory::Comment}}},
        {"PLAY X # note", {{0, 4, ScriptCategory::Screen}}},
        {"jump loop", {{0, 4, ScriptCategory::Script}}},
        {"Script show 2", {{0, 6, ScriptCategory::System}}},
        {"VAR COUNT 5", {{0, 3, ScriptCategory::Object}}},
        {"POOL P 1 10", {{0, 4, ScriptCategory::Object}}},
        {"PLAYS x", {{0, 5, ScriptCategory::Invalid}}},
        {QString::fromUtf8("PLAY\xc3\xa9 x"), {{0, 5, ScriptCategory::Invalid}}},
        {QString::fromUtf8("\xc3\x9c"
                           "ber"),
         {{0, 4, ScriptCategory::Invalid}}},
        {"\t  :x", {}},  // a ":" after white space starts no label
        {"", {}},
        {"\"quoted\"", {}},
    };
    QString text;
    // Every row ends with "\n", so row i is block i. The empty block this leaves at the end is
    // never checked.
    for (const auto& c : cases) text += c.line + "\n";
    QTextDocument doc;
    CodeHighlighter* h = nullptr;
    const auto lines = Highlight(text, &h, doc);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].line.toStdString());
        // A wrong range count ends the whole test here, before spans[s] could index past the
        // ranges actually present.
        ASSERT_EQ(lines[i].size(), cases[i].spans.size());
        for (int s = 0; s < cases[i].spans.size(); ++s) {
            const Span& want = cases[i].spans[s];
            EXPECT_EQ(lines[i][s].start, want.start);
            EXPECT_EQ(lines[i][s].length, want.length);
            EXPECT_EQ(lines[i][s].format, h->Format(want.category));
        }
    }
    // These rows check traits beyond colour: comments are italic, labels are underlined, and
    // commands are not italic.
    EXPECT_TRUE(h->Format(ScriptCategory::Comment).fontItalic());
    EXPECT_TRUE(h->Format(ScriptCategory::Label).fontUnderline());
    EXPECT_FALSE(h->Format(ScriptCategory::Screen).fontItalic());
}

// Every word is checked in upper and lower case, so the lookup must ignore case. The last row
// holds words outside the table, including the near miss "PLAYX", and each must come back Invalid.
TEST(ScriptHighlighter, KeywordTableCoversEveryCategory) {
    const struct {
        const char* words;
        ScriptCategory category;
    } rows[] = {
        {"RECYCLE SLEEP EXIT JUMP SET INC DEC FETCH SHUFFLE RANDOM COMPARE WAIT",
         ScriptCategory::Script},
        {"SCRIPT TRIGGER SHOWCON HIDECON TERMINATE TRANSMIT PROBLEM", ScriptCategory::System},
        {"STATUS PLAY QUEUE SEEK STOP PAUSE RESUME RESTART WIPE VOLUME TEXT COLOR IMAGE ALPHA "
         "CLEAR FADEOUT FADEIN FADETO",
         ScriptCategory::Screen},
        {"POOL VAR", ScriptCategory::Object},
        {"LABEL GOTO COLOUR DESTROY PLAYX", ScriptCategory::Invalid},
    };
    for (const auto& r : rows)
        for (const QString& w : QString(r.words).split(' ')) {
            EXPECT_EQ(KeywordCategory(w), r.category) << w.toStdString();
            EXPECT_EQ(KeywordCategory(w.toLower()), r.category) << w.toStdString();
        }
}

TEST(ScriptHighlighter, ColoursComeFromTheStyleSheetOrAreFixed) {
    QFile qss(":/style/Quilvane.qss");
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(qss.readAll());
    const QList<QColor> fixed = {QColor(0, 0, 255),   QColor(0, 128, 128), QColor(128, 0, 128),
                                 QColor(255, 136, 0), QColor(255, 0, 0),   QColor(160, 160, 160),
                                 QColor(0, 0, 0)};
    const QList<QColor> styled = {QColor("#6496FF"), QColor("#50C8C8"), QColor("#C864FF"),
                                  QColor("#FFFF8C"), QColor("#FF6E6E"), QColor("#A0A0A0"),
                                  QColor("#F0F0F0")};
    // True ignores the sheet and gives the fixed list. False takes each category's colour from the
    // sheet. Index i follows the ScriptCategory order up to kScriptCategories.
    const auto clean = HighlightColors(true, sheet);
    const auto themed = HighlightColors(false, sheet);
    // A rule that lacks a key or holds no colour keeps the fixed one.
    const auto partial = HighlightColors(
        false, "QWidget { color: red; }\nScriptEditor {\n  screen : #010203;\n  label: nonsense }");
    for (int i = 0; i < kScriptCategories; ++i) {
        EXPECT_EQ(clean[i], fixed[i]) << i;
        EXPECT_EQ(themed[i], styled[i]) << i;
        const bool screen = i == static_cast<int>(ScriptCategory::Screen);
        EXPECT_EQ(partial[i], screen ? QColor(1, 2, 3) : fixed[i]) << i;
    }
}

// The expected width is 16 plus the advance of '9' for each digit of the line count. Nine lines
// need one digit and ten need two. The viewport's left offset must match, so the text starts just
// past the gutter.
TEST(CodeEditor, GutterWidensAtTheTenthLineAndMatchesTheMargin) {
    QPlainCodeEdit editor;
    editor.resize(400, 300);
    editor.show();
    editor.setPlainText(QString("PLAY a\n").repeated(8) + "PLAY a");  // 9 lines
    // Pending events are processed so the margin and gutter resize before they are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(editor.document()->blockCount(), 9);
    const QFont gutterFont = editor.Gutter()->font();
    EXPECT_EQ(gutterFont.pointSize(), 9);
    EXPECT_EQ(gutterFont.weight(), QFont::Medium);
    EXPECT_EQ(gutterFont.styleHint(), QFont::TypeWriter);
    const int nine = QFontMetrics(gutterFont).horizontalAdvance('9');
    const int oneDigit = editor.GutterWidth();
    EXPECT_EQ(oneDigit, 16 + nine);
    EXPECT_EQ(editor.Gutter()->width(), oneDigit);
    EXPECT_EQ(editor.viewport()->x() - editor.contentsRect().x(), oneDigit);
    editor.moveCursor(QTextCursor::End);
    // This adds the tenth line, which moves the count to two digits.
    editor.insertPlainText("\nSTOP");
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.GutterWidth(), oneDigit + nine);
    EXPECT_EQ(editor.Gutter()->width(), oneDigit + nine);
    EXPECT_EQ(editor.viewport()->x() - editor.contentsRect().x(), oneDigit + nine);
    // Back to nine lines: one digit again.
    editor.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.document()->blockCount(), 9);
    EXPECT_EQ(editor.GutterWidth(), oneDigit);
}

TEST(CodeEditor, GutterPaintsOneNumberPerVisibleLine) {
    QPlainCodeEdit editor;
    editor.resize(300, 200);
    editor.setPlainText("A\nB\nC");
    editor.show();
    QCoreApplication::processEvents();
    const QImage gutter = editor.Gutter()->grab().toImage();
    // The gutter background is the editor's Base colour made lighter by a factor of 150.
    const QColor base = editor.palette().color(QPalette::Base).lighter(150);
    const QColor text = editor.palette().color(QPalette::Text);
    // A pixel near the bottom left is expected to be bare background, with no number drawn there.
    EXPECT_EQ(gutter.pixelColor(1, gutter.height() - 2), base);
    // Rows with ink of the text colour: three bands, one per line number.
    int bands = 0;
    bool inBand = false;
    // Any pixel differing from the background counts as ink. A band starts at each row with ink
    // after a row without, so three numbers give three bands.
    for (int y = 0; y < gutter.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < gutter.width(); ++x)
            if (gutter.pixelColor(x, y) != base)
                ink = true;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    EXPECT_EQ(bands, 3);
    EXPECT_NE(text, base);
}

TEST(CodeEditor, MarksTheCurrentLineUnlessReadOnlyOrEmpty) {
    QPlainCodeEdit editor;
    editor.setPlainText("A\nB");
    editor.moveCursor(QTextCursor::End);
    // Moving the cursor leaves exactly one extra selection, the current-line mark, on block 1.
    ASSERT_EQ(editor.extraSelections().size(), 1);
    const QTextEdit::ExtraSelection mark = editor.extraSelections().first();
    EXPECT_EQ(mark.cursor.blockNumber(), 1);
    EXPECT_TRUE(mark.format.property(QTextFormat::FullWidthSelection).toBool());
    QColor want = editor.palette().color(QPalette::Highlight);
    // The mark is the palette's Highlight colour at alpha 50, spread across the full width.
    want.setAlpha(50);
    EXPECT_EQ(mark.format.background().color(), want);
    // An empty document must show no mark.
    editor.clear();
    EXPECT_TRUE(editor.extraSelections().isEmpty());
    editor.setPlainText("A\nB");
    editor.setReadOnly(true);
    editor.moveCursor(QTextCursor::End);  // the cursor moves in a read-only editor
    // A read-only editor shows no mark even after the cursor moves. The last two checks require no
    // line wrapping, and that Tab moves focus instead of inserting a tab.
    EXPECT_TRUE(editor.extraSelections().isEmpty());
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(editor.tabChangesFocus());
}
