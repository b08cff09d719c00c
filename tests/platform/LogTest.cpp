// Log core: the error-code form, placeholder filling and the displayed line.

#include <gtest/gtest.h>

#include "platform/Log.h"

TEST(Log, HexCodeIsEightUpperCaseDigitsOfTheUnsigned32BitValue) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0x00000000"},          {0x1A2b, "0x00001A2B"},       {0x80004003, "0x80004003"},
        {-1, "0xFFFFFFFF"},         {-2147467259, "0x80004005"},  {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexCode(static_cast<uint32_t>(c.value)), QString(c.text)) << c.value;
}

TEST(Log, PlaceholdersAreFilledInOrderAndNotRescanned) {
    EXPECT_EQ(FormatText("A %1 B %2 C", "x", 5), "A x B 5 C");
    EXPECT_EQ(FormatText("%2-%1", "first", "second"), "second-first");
    // An argument that contains a placeholder is taken as it is.
    EXPECT_EQ(FormatText("%1 and %2", "%2", "y"), "%2 and y");
    EXPECT_EQ(FormatText("no placeholders"), "no placeholders");
}

TEST(Log, DisplayedLineHasTimeLabelAndText) {
    struct Case {
        QtMsgType type;
        const char* line;
    } cases[] = {
        {QtDebugMsg, "[09:15:02.517] DEBUG: hello\n"},
        {QtWarningMsg, "[09:15:02.517]  WARN: hello\n"},
        {QtCriticalMsg, "[09:15:02.517] ERROR: hello\n"},
        {QtFatalMsg, "[09:15:02.517] FATAL: hello\n"},
        {QtInfoMsg, "[09:15:02.517]  INFO: hello\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logcore::FormatLine(c.type, "hello", "09:15:02.517"), QString(c.line));
}
