// Reading and writing timecodes (100-ns units, 30 frames a second).

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <climits>

#include "command/TaskEngine.h"
#include "tests/command/QtPrinters.h"

namespace {
constexpr Timecode kSecond = 10000000;

TEST(ParseTimecode, Table) {
    const struct {
        QByteArray text;
        Timecode expected;
    } cases[] = {
        {"90", 3 * kSecond},         // one number counts frames
        {"3:0", 3 * kSecond},        // seconds and frames
        {"0:0:3:0", 3 * kSecond},    // hours, minutes, seconds, frames
        {"0.0.3.0", 3 * kSecond},    // points read like colons
        {"1:15", 15000000},          // 1.5 seconds
        {"00:01:05.15", 655000000},  // 65.5 seconds
        {"1:0:0:0", 3600 * kSecond},
        {"1.5", 11666666},  // 1 s + 5 frames, truncated
        {"1", 333333},      // a third of a tenth, truncated
        {"-1", -333333},    // negative stays negative
        {"1:x", 333333},    // reading stops: one number
        {"1::2", 333333},
        {" 5", 1666666},             // white space before a number
        {"2: 3", 21000000},          // ... also after a separator
        {"1:2:3:4:5", 37231333333},  // a fifth number is ignored
        {"abc", -1},
        {"", -1},
        {"   ", -1},
        {":5", -1},
        {"2147483647:0:0:0", -1},  // beyond 64 bits: no time
        {QByteArray("9\0"
                    "0",
                    3),
         3000000},  // ends at the zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskEngine::ParseTimecode(c.text), c.expected) << c.text.constData();
}

TEST(FormatTimecode, Table) {
    const struct {
        Timecode t;
        const char* text;
    } cases[] = {
        {655000000, "00:01:05.15"},
        {0, "00:00:00.00"},
        {9999999, "00:00:00.29"},
        {3 * kSecond, "00:00:03.00"},
        {(12 * 3600 + 34 * 60 + 56) * kSecond + 9 * kSecond / 30, "12:34:56.09"},
        {(99 * 3600 + 59 * 60 + 59) * kSecond, "99:59:59.00"},
        {100LL * 3600 * kSecond, "99:59:59.29"},  // saturates beyond two digits of hours
        {LLONG_MAX, "99:59:59.29"},
        {-1, "00:00:00.00"},  // no time
        {LLONG_MIN, "00:00:00.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskEngine::FormatTimecode(c.t), c.text) << c.t;
}

TEST(FormatTimecode, AlwaysElevenCharactersOfTheFixedShape) {
    const QRegularExpression shape("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$");
    for (Timecode t = 1; t > 0 && t < LLONG_MAX / 3; t = t * 3 + 17) {
        const QString text = TaskEngine::FormatTimecode(t);
        EXPECT_TRUE(shape.match(text).hasMatch()) << t << " " << text.toStdString();
    }
}

TEST(Timecode, WrittenFormReadsBackWithinOneFrame) {
    // Both directions truncate, so a time written out and read back is never
    // later than the original and at most one frame earlier; times on a
    // tenth of a second are exact.
    for (int frames : {0, 1, 2, 3, 29, 30, 899, 1800, 107999, 108000, 2591999}) {
        const Timecode t = TaskEngine::ParseTimecode(QByteArray::number(frames));
        const QString text = TaskEngine::FormatTimecode(t);
        const Timecode back = TaskEngine::ParseTimecode(text.toLatin1());
        EXPECT_LE(back, t) << text.toStdString();
        EXPECT_GE(back, t - kSecond / 30) << text.toStdString();
        if (frames % 3 == 0) {
            EXPECT_EQ(back, t) << text.toStdString();
        }
    }
}
}  // namespace
