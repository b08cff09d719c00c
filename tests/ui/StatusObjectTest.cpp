// The screen status members of the web's status document, filled through
// the main window's status query for screens that play, pause, have a file
// queued or are closed; the four-part times and the contrast colour.

#include <QJsonObject>
#include <QStringList>

#include "TabFixture.h"
#include "app/Documents.h"
#include "ui/FileTable.h"
#include "ui/StatusObject.h"

namespace {
// The members a present screen adds to the status document. ClosedScreen compares the document's
// key count with this list's size, so a member added to the document must be added here as well.
const QStringList kMembers = {"midi_clock", "play_file",  "play_next", "play_length",
                              "play_clock", "clock_hh",   "clock_mm",  "clock_ss",
                              "clock_ff",   "play_group", "play_loop", "screen_volume",
                              "is_playing", "is_paused",  "is_closed"};
}  // namespace

class StatusObject : public TabTest {
  protected:
    // Empties the shared status document before asking the window, so the returned object holds
    // only what this query wrote. Without the reset, members left by an earlier query would pass
    // the key checks for a screen that adds nothing.
    QJsonObject Query(int screen) {
        app::StatusDocument() = QJsonObject();
        window->handle_QueryStatus(screen);
        return app::StatusDocument();
    }
};

// A station that was added but never given a file reports idle values: zero clocks, no file, no
// group, full volume, and is_closed set.
TEST_F(StatusObject, ClosedScreen) {
    AddStation();
    Complete();
    const QJsonObject d = Query(0);
    EXPECT_EQ(QStringList(d.keys()).size(), kMembers.size());
    for (const QString& m : kMembers) EXPECT_TRUE(d.contains(m)) << m.toStdString();
    EXPECT_EQ(d["midi_clock"].toString(), "00:00:00.00");
    EXPECT_EQ(d["play_file"].toString(), "Idle");
    EXPECT_EQ(d["play_next"].toString(), "None");
    EXPECT_EQ(d["play_length"].toString(), "00:00:00.00");
    EXPECT_EQ(d["play_clock"].toString(), "00:00:00.00");
    // The fallbacks -1 and true (or false for is_closed) make a missing or wrongly typed member
    // fail, where a fallback of 0 or false would pass.
    for (const char* m : {"clock_hh", "clock_mm", "clock_ss", "clock_ff"})
        EXPECT_EQ(d[m].toInt(-1), 0) << m;
    EXPECT_EQ(d["play_group"].toString(), "None");
    EXPECT_FALSE(d["play_loop"].toBool(true));
    EXPECT_EQ(d["screen_volume"].toInt(-1), 100);
    EXPECT_FALSE(d["is_playing"].toBool(true));
    EXPECT_FALSE(d["is_paused"].toBool(true));
    EXPECT_TRUE(d["is_closed"].toBool(false));
    // A screen that does not exist adds nothing.
    const QJsonObject none = Query(1);
    EXPECT_EQ(none.keys(), QStringList({"midi_clock"}));
    EXPECT_EQ(Query(-1).keys(), QStringList({"midi_clock"}));
}

TEST_F(StatusObject, PlayingPausedAndQueuedScreens) {
    PlayStation* s = AddStation();
    const QString blue = AddVideo(TenSeconds(), "blue.mp4");
    const QString next = AddVideo(TenSeconds(), "next.mp4");
    Complete();
    // Volume 65, looping on, group 3: the values that screen_volume, play_loop and play_group
    // report back below.
    s->Play(blue, 0, 0, 65, true, 3);
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isPlaying; }));
    QJsonObject d = Query(0);
    EXPECT_EQ(d["play_file"].toString(), "blue.mp4");
    EXPECT_EQ(d["play_next"].toString(), "None");
    EXPECT_EQ(d["play_length"].toString(), "00:00:10.00");
    EXPECT_EQ(d["play_group"].toString(), "Group 3");
    EXPECT_TRUE(d["play_loop"].toBool(false));
    EXPECT_EQ(d["screen_volume"].toInt(), 65);
    EXPECT_TRUE(d["is_playing"].toBool(false));
    EXPECT_FALSE(d["is_paused"].toBool(true));
    EXPECT_FALSE(d["is_closed"].toBool(true));

    // Paused at 00:00:05.15: the clock and its parts agree.
    s->Post(stationmsg::Seek, static_cast<uintptr_t>(55 * kSecond / 10), 0);
    // 55 * kSecond / 10 is 5.5 s. Waiting until the position passes it means the pause lands after
    // the seek, not before it.
    ASSERT_TRUE(WaitUntil([&] { return s->GetPosition() >= 55 * kSecond / 10; }));
    s->Post(stationmsg::Pause);
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.isPaused; }));
    const player::Time at = s->GetPosition();
    d = Query(0);
    const TimeParts parts = SplitTime(at);
    EXPECT_EQ(d["play_clock"].toString(), QStringLiteral("00:00:%1.%2")
                                              .arg(parts.seconds, 2, 10, QChar('0'))
                                              .arg(parts.frames, 2, 10, QChar('0')));
    EXPECT_EQ(d["clock_hh"].toInt(-1), 0);
    EXPECT_EQ(d["clock_mm"].toInt(-1), 0);
    EXPECT_EQ(d["clock_ss"].toInt(), parts.seconds);
    EXPECT_EQ(d["clock_ff"].toInt(), parts.frames);
    EXPECT_GE(parts.seconds * 30 + parts.frames, 5 * 30 + 15);
    EXPECT_EQ(d["play_file"].toString(), "blue.mp4");
    EXPECT_TRUE(d["is_paused"].toBool(false));
    EXPECT_FALSE(d["is_playing"].toBool(true));
    EXPECT_FALSE(d["is_closed"].toBool(true));

    // A queued file is the next one.
    s->Post(stationmsg::Resume);
    // Queued at volume 40 while the current file plays at 65. play_next names the queued file, but
    // screen_volume stays 65.
    s->Queue(next, 0, 0, 40, false);
    ASSERT_TRUE(WaitStatus(s, [](const StationStatus& st) { return st.playNext == "next.mp4"; }));
    d = Query(0);
    EXPECT_EQ(d["play_next"].toString(), "next.mp4");
    EXPECT_EQ(d["play_file"].toString(), "blue.mp4");
    EXPECT_EQ(d["screen_volume"].toInt(), 65);  // the current player's
}

TEST(TimeParts, SplitAndJoinAsTheTimecodeWritesThem) {
    const struct {
        player::Time t;
        TimeParts parts;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {-5, {0, 0, 0, 0}},
        {37235000000LL, {1, 2, 3, 15}},  // 1 h 2 min 3.5 s
        {6000000000LL, {0, 10, 0, 0}},   // a skip of 600 s
        {333333, {0, 0, 0, 0}},          // a frame is 333,333.3 units: not yet one
        {333334, {0, 0, 0, 1}},
        {24 * 3600 * 10000000LL, {24, 0, 0, 0}},
    };
    // Worked example: 37235000000 units at 10,000,000 per second is 3723.5 s, which is 1 h 2 min 3
    // s plus half a second, or 15 of 30 frames. A negative time splits to all zeros. Frame 1
    // starts at 333334 because 333334 * 30 reaches 10,000,000, and 333333 * 30 does not.
    for (const auto& c : cases) {
        const TimeParts p = SplitTime(c.t);
        EXPECT_EQ(p.hours, c.parts.hours) << c.t;
        EXPECT_EQ(p.minutes, c.parts.minutes) << c.t;
        EXPECT_EQ(p.seconds, c.parts.seconds) << c.t;
        EXPECT_EQ(p.frames, c.parts.frames) << c.t;
    }
    // JoinTime is the inverse, and it drops the fraction of a unit. One frame joins to 333333.
    // 24:59:59.29 is 89999 s * 10^7 plus 29 * 333333.3, giving 899999666666.
    EXPECT_EQ(JoinTime({1, 2, 3, 15}), 37235000000LL);
    EXPECT_EQ(JoinTime({0, 0, 0, 1}), 333333);  // truncated
    EXPECT_EQ(JoinTime({0, 0, 2, 15}), 25000000);
    EXPECT_EQ(JoinTime({24, 59, 59, 29}), 899999666666LL);
}

TEST(ContrastColor, BlackOnLightWhiteOnDark) {
    const struct {
        QColor colour;
        QColor expected;
    } cases[] = {
        {QColor(255, 255, 0), Qt::black},                                    // yellow
        {QColor(0, 0, 128), Qt::white},                                      // dark blue
        {QColor(255, 255, 255), Qt::black},                                  // white
        {QColor(0, 0, 0), Qt::white},       {QColor(0, 255, 0), Qt::black},  // luminance 0.7152
        {QColor(255, 0, 0), Qt::white},                                      // 0.2126
        {QColor(188, 188, 188), Qt::black},                                  // just above 0.5
        {QColor(187, 187, 187), Qt::white},                                  // just below
    };
    // A colour gets black text when its luminance is above one half and white text otherwise. For
    // equal-channel greys the switch falls between 187 and 188.
    for (const auto& c : cases)
        EXPECT_EQ(ContrastColor(c.colour), c.expected) << c.colour.name().toStdString();
}
