// The loop point of a seamless loop: the last frame of a round stays for a
// frame period and the first frame of the next round follows it one period
// later, measured from the times the frames reach the screen.
#include <vector>

#include "StationFixture.h"
#include "support/FrameRecorder.h"

namespace {

struct LoopCase {
    const char* what;
    ClipSpec clip;
    player::Time start, end;
    int first, last;  // frame numbers of the round's first and last frame
};
}  // namespace

TEST_F(StationTest, LoopPointKeepsTheFramePeriod) {
    const LoopCase cases[] = {
        {"whole file", clips::Green1s(), 0, 0, 0, 29},
        {"start and end", clips::Red2s(), kSecond / 2, 3 * kSecond / 2, 15, 44},
    };
    const double periodMs = 1000.0 / 30;
    PlayStation* s = AddStation();
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Clip(c.clip);
        std::vector<int> numbers;
        std::vector<uint64_t> times;
        {
            FrameRecorder frames(s->Surface(), FrameRecorder::Mode::DistinctFrames);
            PlayNow(s, file, c.start, c.end, 100, true);
            // Two loop points or more, however long the file takes to open.
            WaitUntil(
                [&] {
                    const std::vector<FrameMark> marks = frames.Marks();
                    int points = 0;
                    for (size_t i = 1; i < marks.size(); ++i)
                        points += marks[i].number == c.first && marks[i - 1].number == c.last;
                    return points >= 2;
                },
                10000);
            times = frames.Times();
            for (const FrameMark& m : frames.Marks()) numbers.push_back(m.number);
        }
        int loops = 0;
        for (size_t i = 2; i < numbers.size(); ++i) {
            if (numbers[i] != c.first || numbers[i - 1] != c.last)
                continue;
            ++loops;
            const double into = (times[i - 1] - times[i - 2]) / 1e6;
            const double shown = (times[i] - times[i - 1]) / 1e6;
            EXPECT_GT(shown, periodMs / 2) << "last frame shown for " << shown << " ms";
            EXPECT_LT(shown, 2 * periodMs) << "last frame shown for " << shown << " ms";
            EXPECT_LT(into, 2 * periodMs) << "interval into the last frame " << into << " ms";
        }
        EXPECT_GE(loops, 2) << "loop points seen: " << loops;
        s->Stop();
        ASSERT_TRUE(WaitUntil([&] { return s->Status().isClosed; }, 3000));
    }
}
