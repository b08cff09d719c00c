// The tokenizer: every rule of cutting a line, as a table of lines and the
// tokens (key, value) they must give, or the unbalanced-quote rejection.

#include <gtest/gtest.h>

#include "command/TaskEngine.h"

namespace {
using Tokens = std::vector<std::pair<QByteArray, QByteArray>>;

// The name becomes the test's suffix. When ok is false the tokens are not compared, since a
// rejection must leave the output empty.
struct TokenCase {
    const char* name;
    QByteArray line;
    bool ok;
    Tokens tokens;
};

// Only spaces separate tokens. A quote toggles a state in which spaces are text, and a backslash
// before a quote stops it toggling but stays in the token. When a whole token starts and ends with
// a quote, only that outer pair goes. The rest is split at the first '=', and a quoted value loses
// its quotes, so "key"="value" gives key" and "value, while a"k"="v" gives a"k" and v. A zero byte
// ends the line.
std::vector<TokenCase> Cases() {
    return {
        {"DocumentedExample",
         R"(text "Hello world" font=Arial,24)",
         true,
         {{"text", ""}, {"Hello world", ""}, {"font", "Arial,24"}}},
        {"QuotesDoNotProtectEquals", R"("a=b")", true, {{"a", "b"}}},
        {"RunsOfSpaces",
         "  play   clip.mp4    screen=2  ",
         true,
         {{"play", ""}, {"clip.mp4", ""}, {"screen", "2"}}},
        {"TabIsNoSeparator", "stop\tscreen=1", true, {{"stop\tscreen", "1"}}},
        {"EmptyLine", "", true, {}},
        {"OnlySpaces", "     ", true, {}},
        {"EscapedQuotesKeepBackslash",
         R"(text "He said \"hi\"")",
         true,
         {{"text", ""}, {R"(He said \"hi\")", ""}}},
        {"EscapedQuoteAtEndOfBareWord", R"(text abc\")", true, {{"text", ""}, {R"(abc\")", ""}}},
        {"BackslashQuoteOpeningLine", R"(\"abc)", true, {{R"(\"abc)", ""}}},
        {"QuoteOpeningLineToggles", R"("abc)", false, {}},
        {"LoneQuote", R"(")", false, {}},
        {"UnclosedArgument", R"(text "unclosed words)", false, {}},
        {"ClosingQuoteEscaped", R"(text "a\")", false, {}},
        {"EscapedAfterOpeningQuote", R"("\")", false, {}},
        {"EmptyQuotedArgument", R"(text "")", true, {{"text", ""}, {"", ""}}},
        {"QuotedValue", R"(key="quoted value")", true, {{"key", "quoted value"}}},
        {"QuotedKeyAndValue", R"("key"="value")", true, {{R"(key")", R"("value)"}}},
        {"SeparatelyQuotedKeyValue", R"(x "k"="v w")", true, {{"x", ""}, {R"(k")", R"("v w)"}}},
        {"QuotedKeyAndValueInside", R"(a"k"="v")", true, {{R"(a"k")", "v"}}},
        {"FirstEqualsSplits", "a=b=c", true, {{"a", "b=c"}}},
        {"EmptyKey", "=x", true, {{"", "x"}}},
        {"EmptyValue", "x=", true, {{"x", ""}}},
        {"QuoteInsideWordJoinsSpaces", R"(a"b c"d e)", true, {{R"(a"b c"d)", ""}, {"e", ""}}},
        {"DoubleQuotedOnlyOnce", R"("""")", true, {{R"("")", ""}}},
        {"ZeroByteEndsLine", QByteArray("play a\0screen=2", 15), true, {{"play", ""}, {"a", ""}}},
        {"ZeroByteFirst", QByteArray("\0play", 5), true, {}},
        {"CarriageReturnIsText", "stop\r\n", true, {{"stop\r\n", ""}}},
        {"EightBitBytesKept",
         "text \xff\xfe=\xc3\xa9",
         true,
         {{"text", ""}, {"\xff\xfe", "\xc3\xa9"}}},
    };
}

class Tokenizer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, Table) {
    const TokenCase& c = GetParam();
    // The output starts with a stale token, proving that Tokenize clears it on success and on
    // rejection alike.
    QList<CommandToken> out{{"stale", "token"}};
    QString error;
    const bool ok = TaskEngine::Tokenize(c.line, out, &error);
    ASSERT_EQ(ok, c.ok);
    if (!ok) {
        EXPECT_EQ(error, "Unbalanced quotes in command");
        EXPECT_TRUE(out.isEmpty());
        return;
    }
    EXPECT_TRUE(error.isEmpty());
    Tokens got;
    for (const CommandToken& t : out) got.emplace_back(t.key, t.value);
    EXPECT_EQ(got, c.tokens);
}

// Each case name becomes the parameter name, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, Tokenizer, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole datagram of quotes: an odd count is unbalanced, an even count is
// one token that loses only its outer pair.
TEST(TokenizerLimits, LongRunsOfQuotes) {
    QList<CommandToken> out;
    // 1023 quotes leave the quoted state open, so the line is refused; this call uses the form
    // without an error pointer.
    EXPECT_FALSE(TaskEngine::Tokenize(QByteArray(1023, '"'), out));
    // 1022 quotes close evenly into one token that loses only its outer pair, leaving 1022 - 2 =
    // 1020.
    ASSERT_TRUE(TaskEngine::Tokenize(QByteArray(1022, '"'), out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].key, QByteArray(1020, '"'));
}
}  // namespace
