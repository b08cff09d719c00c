// Sync groups: two screens playing looping clips of different lengths in
// one group start together, wait for each other at every end and are
// released when a member leaves.
#include "StationFixture.h"

namespace {
const QColor kRed = clips::Red2s().colour;
const QColor kGreen = clips::Green1s().colour;
const QColor kBlue = clips::Blue3s().colour;

int Restarts(const LogCapture& log, int screen) {
    return log.Count(QString("Restart screen %1 group 3").arg(screen));
}
}  // namespace

TEST_F(StationTest, GroupStartsTogetherAndRestartsAfterTheLongerFile) {
    const QString green = Clip(clips::Green1s());
    const QString red = Clip(clips::Red2s());
    PlayStation* one = AddStation();
    PlayStation* two = AddStation();
    PlayNow(one, green, 0, 0, 100, true, 3);
    PlayNow(two, red, 0, 0, 100, true, 3);
    EXPECT_EQ(PlayStation::SyncMembers(3), 0b11u);
    // Each member logs its own restart on its own thread: wait for both.
    ASSERT_TRUE(WaitUntil([&] { return Restarts(*log, 1) == 1 && Restarts(*log, 2) == 1; }, 5000));
    // Each member's ready check is logged on its own thread too.
    EXPECT_TRUE(WaitUntil([&] { return log->Count("SYNC:3 STATION:") == 2; }, 5000))
        << log->Count("SYNC:3 STATION:");
    EXPECT_EQ(log->Count("READY:00000000000000000000000000000011"), 1);

    // Started together: both show their early frames at once.
    ASSERT_TRUE(WaitUntil([&] { return Shown(one).valid && Shown(two).valid; }, 2000));
    ASSERT_TRUE(WaitForFrame(one, kGreen, 5, 20));
    const FrameMark a = Shown(one), b = Shown(two);
    EXPECT_TRUE(clips::Near(b.colour, kRed));
    EXPECT_LE(std::abs(a.number - b.number), 2) << a.number << " vs " << b.number;

    // The shorter clip ends first and holds its last frame while the other plays on.
    ASSERT_TRUE(WaitForFrame(two, kRed, 40, 50, 3000))
        << Shown(two).number << " " << Shown(one).number << "\n"
        << log->Texts().join('\n').toStdString();
    EXPECT_TRUE(clips::Near(Shown(one).colour, kGreen));
    EXPECT_GE(Shown(one).number, 27) << "the shorter member did not wait at its end";
    EXPECT_EQ(log->Count("Restart screen 1 group 3"), 1);
    EXPECT_EQ(one->Status().activeState, player::Ready);

    // Both restart together once the longer one has ended.
    ASSERT_TRUE(WaitUntil([&] { return Restarts(*log, 1) == 2 && Restarts(*log, 2) == 2; }, 3000));
    ASSERT_TRUE(WaitForFrame(two, kRed, 3, 12, 2000));
    EXPECT_LE(std::abs(Shown(one).number - Shown(two).number), 2);
    EXPECT_EQ(log->Count("EVENT 2"), 0);
}

TEST_F(StationTest, StoppingAMemberReleasesTheWaitingOnes) {
    const QString green = Clip(clips::Green1s());
    const QString blue = Clip(clips::Blue3s());
    PlayStation* one = AddStation();
    PlayStation* two = AddStation();
    PlayNow(one, green, 0, 0, 100, true, 3);
    PlayNow(two, blue, 0, 0, 100, true, 3);
    ASSERT_TRUE(log->WaitFor("Restart screen 2 group 3", 5000));
    // Screen 1 reaches its end and waits for screen 2.
    ASSERT_TRUE(WaitUntil([&] { return PlayStation::SyncReady(3) == 0b01u; }, 3000));
    ASSERT_TRUE(WaitForFrame(two, kBlue, 35, 80));
    two->Stop();
    // Screen 2 left: screen 1 is all the group has, and it is ready.
    ASSERT_TRUE(
        log->WaitFor("SYNC:3 STATION:1 GROUP:00000000000000000000000000000001 "
                     "READY:00000000000000000000000000000001",
                     1000));
    ASSERT_TRUE(WaitUntil([&] { return Restarts(*log, 1) == 2; }, 1000));
    EXPECT_EQ(log->Count("Restart screen 2 group 3"), 1);
    EXPECT_TRUE(WaitForFrame(one, kGreen, 0, 10, 1000));
    EXPECT_EQ(PlayStation::SyncMembers(3), 0b01u);
    EXPECT_EQ(two->SyncGroup(), 0);
    EXPECT_TRUE(WaitUntil([&] { return two->Status().isClosed; }));
}

TEST_F(StationTest, GroupOutOfRangePlaysWithoutAGroup) {
    PlayStation* s = AddStation();
    PlayNow(s, Clip(clips::Green1s()), 0, 0, 100, false, 40);
    EXPECT_EQ(s->SyncGroup(), 0);
    ASSERT_TRUE(WaitForFrame(s, kGreen, 0, 29));
    EXPECT_EQ(log->Count("SYNC:"), 0);
    EXPECT_EQ(log->Count("MODE:0"), 1);
}

// A member whose file fails, or ends without looping, leaves the group: the
// others never wait for a file that will not come again.
struct LeavingCase {
    const char* name;
    bool broken;  // the file fails; else it plays once and ends
};

class LeavingMemberTest : public StationTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingMemberTest, TheOthersGoOnWithoutIt) {
    const LeavingCase& c = GetParam();
    const QString once = c.broken ? clips::BrokenFile("corrupt.mp4") : Clip(clips::Green1s());
    const QString red = Clip(clips::Red2s());
    PlayStation* one = AddStation();
    PlayStation* two = AddStation();
    PlayNow(one, once, 0, 0, 100, false, 3);
    PlayNow(two, red, 0, 0, 100, true, 3);
    // Screen 2 plays, reaches its end and starts again on its own.
    ASSERT_TRUE(WaitForFrame(two, kRed, 50, 59, 5000)) << log->Texts().join('\n').toStdString();
    ASSERT_TRUE(WaitForFrame(two, kRed, 0, 10, 3000)) << log->Texts().join('\n').toStdString();
    EXPECT_EQ(PlayStation::SyncMembers(3), 0b10u);
    EXPECT_EQ(one->SyncGroup(), 0);
    EXPECT_EQ(two->SyncGroup(), 3);
}

INSTANTIATE_TEST_SUITE_P(Members, LeavingMemberTest,
                         ::testing::Values(LeavingCase{"FileFails", true},
                                           LeavingCase{"FileEnds", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A station that closes takes no new file, and leaves its group, so a play
// that raced the close neither starts a file nor leaves the group waiting
// for a screen that is gone.
TEST_F(StationTest, AClosingStationStartsNothingAndLeavesItsGroup) {
    const QString green = Clip(clips::Green1s());
    PlayStation* closing = AddStation();
    PlayStation* other = AddStation();
    closing->Post(msg::Close);
    closing->Play(green, 0, 0, 100, false, 5);
    ASSERT_TRUE(closing->Stop(10000, msg::Close));
    EXPECT_FALSE(closing->IsAbandoned());
    EXPECT_EQ(log->Count("PlayVideoFile()<Screen 1 Video 1>"), 0);
    EXPECT_EQ(PlayStation::SyncMembers(5), 0u);
    // The group's next member does not wait for the closed screen.
    PlayNow(other, green, 0, 0, 100, false, 5);
    EXPECT_TRUE(WaitForFrame(other, kGreen, 3, 29));
}
