// Log core: the error-code form, placeholder filling and the displayed line.

#include <gtest/gtest.h>

#include "platform/Log.h"

// Values are cast to uint32_t first, so negatives wrap: -1 gives 0xFFFFFFFF, and -2147467259 gives
// 4294967296 - 2147467259 = 2147500037 = 0x80004005. Lower-case input digits come out upper case.
TEST(Log, HexCodeIsEightUpperCaseDigitsOfTheUnsigned32BitValue) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0x00000000"},  {0x1A2b, "0x00001A2B"},      {0x80004003, "0x80004003"},
        {-1, "0xFFFFFFFF"}, {-2147467259, "0x80004005"}, {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexCode(static_cast<uint32_t>(c.value)), QString(c.text)) << c.value;
}

// %N picks an argument by number, not by position in the text. The substitution runs in one pass,
// so text that an argument inserts is never scanned again.
TEST(Log, PlaceholdersAreFilledInOrderAndNotRescanned) {
    EXPECT_EQ(FormatText("A %1 B %2 C", "x", 5), "A x B 5 C");
    EXPECT_EQ(FormatText("%2-%1", "first", "second"), "second-first");
    // An argument that contains a placeholder is taken as it is.
    EXPECT_EQ(FormatText("%1 and %2", "%2", "y"), "%2 and y");
    EXPECT_EQ(FormatText("no placeholders"), "no placeholders");
}

// Labels are right-aligned to five characters, which gives WARN and INFO an extra leading space.
// The time is passed in, so the output is fixed.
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

// Only a dotted IPv4 address followed by a plain decimal port from 1 to 65535 is accepted. Host
// names, IPv6, signs, spaces, trailing characters and a missing part are all rejected.
TEST(Log, BroadcastTargetIsAnIpv4AddressAndAPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        quint16 port;
    } cases[] = {
        {"127.0.0.1:6767", true, "127.0.0.1", 6767},
        {"255.255.255.255:1", true, "255.255.255.255", 1},
        {"10.0.0.2:65535", true, "10.0.0.2", 65535},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {":6767", false, "", 0},
        {"localhost:6767", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"::1:6767", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        logcore::BroadcastTarget t;
        ASSERT_EQ(logcore::ParseBroadcastTarget(c.text, &t), c.ok) << c.text;
        // After a refused parse, the target's fields are not checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(t.address, QString(c.address)) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
    }
}
