// Reading integers, reals, colours and rectangles out of tokens, and the
// option accessors over a tokenized line.

#include <gtest/gtest.h>

#include <climits>

#include "command/TaskEngine.h"
#include "tests/command/QtPrinters.h"

namespace {

struct IntCase {
    QByteArray text;
    bool ok;
    int value;
};

// ReadInt skips leading white space and takes one sign, which must touch a digit. It reads decimal
// digits only, so 0x10 gives 0, and stops at any other byte or a zero byte. Out-of-range values
// saturate to INT_MAX or INT_MIN, and on failure the output keeps its old value.
TEST(ReadInt, ScanfSemantics) {
    const IntCase cases[] = {
        {"2x", true, 2},
        {" 7", true, 7},
        {"\t\n 12", true, 12},
        {"x", false, 0},
        {"", false, 0},
        {"-5", true, -5},
        {"+3", true, 3},
        {"-", false, 0},
        {"- 5", false, 0},
        {"0x10", true, 0},
        {"1 2", true, 1},
        {"007", true, 7},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"99999999999", true, INT_MAX},
        {"-99999999999", true, INT_MIN},
        {"99999999999999999999999999", true, INT_MAX},
        {QByteArray("4\0"
                    "5",
                    3),
         true, 4},
    };
    for (const IntCase& c : cases) {
        // -12345 is a sentinel no case returns, so a failing read that wrote anything would show.
        int v = -12345;
        EXPECT_EQ(TaskEngine::ReadInt(c.text, v), c.ok) << c.text.constData();
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text.constData();
        }
        if (!c.ok) {
            EXPECT_EQ(v, -12345) << "untouched on failure: " << c.text.constData();
        }
    }
}

TEST(ReadDouble, ScanfSemantics) {
    // A comma is no decimal point, so "1,5" stops after 1; an exponent is read.
    const struct {
        QByteArray text;
        bool ok;
        double value;
    } cases[] = {{"1.5", true, 1.5},     {"2x", true, 2.0}, {" 3e2", true, 300.0},
                 {"-0.25", true, -0.25}, {"x", false, 0},   {"", false, 0},
                 {"1,5", true, 1.0}};
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(TaskEngine::ReadDouble(c.text, v), c.ok) << c.text.constData();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text.constData();
        }
    }
}

TEST(ReadRect, CommaSeparatedParts) {
    // Parts are x, y, width and height; parts past the fourth are ignored and missing or
    // unreadable parts become 0. Each part keeps ReadInt's leading-space and trailing-text rules,
    // and negatives stay. The last row expects 2147483647 for x and width to come back as 1 << 24,
    // which is 16777216.
    const struct {
        QByteArray text;
        QRect rect;
    } cases[] = {
        {"1,2,3,4", QRect(1, 2, 3, 4)},
        {"10,20,300,400,99", QRect(10, 20, 300, 400)},
        {"1,,3", QRect(1, 0, 3, 0)},
        {"a,2,b,4", QRect(0, 2, 0, 4)},
        {"", QRect(0, 0, 0, 0)},
        {" 5, 6x,-7,8", QRect(5, 6, -7, 8)},
        {"2147483647,0,2147483647,1", QRect(1 << 24, 0, 1 << 24, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskEngine::ReadRect(c.text), c.rect) << c.text.constData();
}

TEST(ReadColor, ToolkitColourNames) {
    // Names match in any case, #abc doubles each digit, and eight digits put alpha first; bad
    // inputs give an invalid QColor.
    EXPECT_EQ(TaskEngine::ReadColor("red"), QColor(255, 0, 0));
    EXPECT_EQ(TaskEngine::ReadColor("RED"), QColor(255, 0, 0));
    EXPECT_EQ(TaskEngine::ReadColor("#00ff00"), QColor(0, 255, 0));
    EXPECT_EQ(TaskEngine::ReadColor("#abc"), QColor(0xaa, 0xbb, 0xcc));
    const QColor argb = TaskEngine::ReadColor("#80FF0000");
    EXPECT_EQ(argb.name(QColor::HexArgb), "#80ff0000");
    for (const char* bad : {"nonsense", "#12", "#ggg", "", "#1234567"})
        EXPECT_FALSE(TaskEngine::ReadColor(bad).isValid()) << bad;
}

// The accessors work on the tokens of the last line, whatever it was.
class Options : public ::testing::Test {
  protected:
    // The result is ignored: "zzz" matches no command, yet its tokens stay in the engine for the
    // accessors.
    void Load(const QByteArray& line) { engine.ExecuteCommand(0, "test", 0, line); }
    TaskEngine engine;
};

TEST_F(Options, FindOptionIsCaseInsensitiveAndFindsAnyToken) {
    // Keys are compared whole and without regard to case, and the first token in line order wins,
    // so Screen=2 beats screen=3.
    Load("zzz clip.mp4 Screen=2 volume=80 screen=3");
    EXPECT_EQ(engine.FindOption("SCREEN").value, "2") << "the first match wins";
    EXPECT_EQ(engine.FindOption("zzz").key, "zzz") << "the command word is a token too";
    EXPECT_EQ(engine.FindOption("CLIP.MP4").key, "clip.mp4");
    EXPECT_TRUE(engine.FindOption("screen2").key.isEmpty()) << "equal lengths only";
    EXPECT_TRUE(engine.FindOption("scree").key.isEmpty());
}

TEST_F(Options, MissingOptionIsOneSharedEmptyToken) {
    Load("zzz a=1");
    // A missing option is a reference to one empty token shared by all engines, as the address
    // comparison with a second engine shows.
    const CommandToken& none = engine.FindOption("missing");
    EXPECT_TRUE(none.key.isEmpty());
    EXPECT_TRUE(none.value.isEmpty());
    TaskEngine other;
    other.ExecuteCommand(0, "other", 0, "yyy");
    EXPECT_EQ(&none, &other.FindOption("absent"));
}

TEST_F(Options, GetIntOption) {
    // The default 42 comes back when the key is missing, bare, empty or unreadable. Otherwise the
    // value is read like ReadInt: 2x gives 2, " 7" gives 7, the overflow saturates, and key A
    // finds a.
    Load("zzz a=2x b=x c= d e=-4 f=\" 7\" g=99999999999");
    const struct {
        QByteArray key;
        int expected;
    } cases[] = {{"a", 2}, {"b", 42},       {"c", 42},      {"d", 42}, {"e", -4},
                 {"f", 7}, {"missing", 42}, {"g", INT_MAX}, {"A", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(engine.GetIntOption(c.key, 42), c.expected) << c.key.constData();
}

TEST_F(Options, GetStringOption) {
    // Values lose their quotes, and a bare key, an empty value and a missing key all give an empty
    // string.
    Load(R"(zzz font="Arial Black,24" empty= bare)");
    EXPECT_EQ(engine.GetStringOption("FONT"), "Arial Black,24");
    EXPECT_EQ(engine.GetStringOption("empty"), "");
    EXPECT_EQ(engine.GetStringOption("bare"), "");
    EXPECT_EQ(engine.GetStringOption("missing"), "");
}

TEST_F(Options, GetColorOption) {
    // GetColorOption returns true for a non-empty value and then overwrites out even with an
    // invalid colour. For a missing, bare or empty key it returns false and leaves out unchanged.
    const QColor untouched(1, 2, 3);
    const struct {
        QByteArray line;
        bool found;
        bool valid;
        QColor color;
    } cases[] = {
        {"zzz color=red", true, true, QColor(255, 0, 0)},
        {"zzz COLOR=#80ff0000", true, true, QColor(255, 0, 0, 0x80)},
        {"zzz color=nonsense", true, false, QColor()},
        {"zzz color=", false, true, untouched},
        {"zzz color", false, true, untouched},
        {"zzz", false, true, untouched},
    };
    for (const auto& c : cases) {
        Load(c.line);
        QColor out = untouched;
        EXPECT_EQ(engine.GetColorOption("color", out), c.found) << c.line.constData();
        EXPECT_EQ(out.isValid(), c.valid) << c.line.constData();
        if (c.valid) {
            EXPECT_EQ(out, c.color) << c.line.constData();
        }
    }
}
}  // namespace
