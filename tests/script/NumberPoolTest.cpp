// Number pools: ascending draws, shuffled passes without repetition, the
// repeat guard and its exception for negative numbers, empty and oversized
// ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "script/NumberPool.h"

namespace {
std::vector<int32_t> DrawN(NumberPool& pool, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
        int32_t v = 0;
        EXPECT_TRUE(pool.Draw(v));
        out.push_back(v);
    }
    return out;
}

std::vector<int32_t> Range(int32_t lo, int32_t hi) {
    std::vector<int32_t> v;
    for (int32_t i = lo; i <= hi; ++i) v.push_back(i);
    return v;
}
}  // namespace

TEST(NumberPool, NeverShuffledCyclesInAscendingOrder) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(1, 3));
    EXPECT_EQ(DrawN(pool, 7), (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_FALSE(pool.Shuffled());
    EXPECT_EQ(pool.Last(), 1);
}

TEST(NumberPool, SingleNumberAlwaysDrawnShuffledOrNot) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(5, 5));
    EXPECT_EQ(DrawN(pool, 3), (std::vector<int32_t>{5, 5, 5}));
    pool.Shuffle();
    EXPECT_EQ(DrawN(pool, 4), (std::vector<int32_t>{5, 5, 5, 5}));
}

TEST(NumberPool, ShuffleMidPassStartsANewPass) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(1, 6));
    DrawN(pool, 4);
    EXPECT_EQ(pool.Position(), 4);
    pool.Shuffle();
    EXPECT_EQ(pool.Position(), 0);
    EXPECT_TRUE(pool.Shuffled());
    std::vector<int32_t> pass = DrawN(pool, 6);
    std::sort(pass.begin(), pass.end());
    EXPECT_EQ(pass, Range(1, 6));
}

// Every pass of a shuffled pool is a permutation and, for pools of
// non-negative numbers, never starts with the number that ended the previous
// pass (including the pass cut short by the SHUFFLE itself).
TEST(NumberPool, ShuffledPassesArePermutationsWithoutRepeatAcrossPasses) {
    struct Case {
        int32_t lo, hi;
    };
    for (Case c : {Case{1, 2}, Case{1, 3}, Case{0, 4}, Case{7, 16}}) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        NumberPool pool;
        ASSERT_TRUE(pool.Create(c.lo, c.hi));
        const int count = c.hi - c.lo + 1;
        int32_t previousLast = DrawN(pool, 1)[0];
        pool.Shuffle();
        for (int pass = 0; pass < 1500; ++pass) {
            std::vector<int32_t> drawn = DrawN(pool, count);
            ASSERT_NE(drawn.front(), previousLast) << "pass " << pass;
            previousLast = drawn.back();
            std::sort(drawn.begin(), drawn.end());
            ASSERT_EQ(drawn, Range(c.lo, c.hi)) << "pass " << pass;
        }
    }
}

// The order is random: over many passes each number leads a pass about
// equally often, and consecutive passes differ.
TEST(NumberPool, ShuffledOrderIsSpreadOverAllNumbers) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(1, 4));
    pool.Shuffle();
    std::map<int32_t, int> firsts;
    std::vector<int32_t> before;
    int changed = 0;
    const int passes = 4000;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<int32_t> drawn = DrawN(pool, 4);
        ++firsts[drawn.front()];
        changed += drawn != before ? 1 : 0;
        before = drawn;
    }
    for (int32_t n = 1; n <= 4; ++n) {
        EXPECT_GT(firsts[n], passes * 15 / 100) << n;
        EXPECT_LT(firsts[n], passes * 35 / 100) << n;
    }
    EXPECT_GT(changed, passes * 80 / 100);  // about 1 pass in 20 repeats the one before
}

// -1 doubles as "nothing drawn": negative pools are not guarded and do repeat.
TEST(NumberPool, NegativePoolsMayRepeatAcrossReshuffle) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(-2, -1));
    pool.Shuffle();
    int32_t previousLast = DrawN(pool, 2)[1];
    int repeats = 0;
    for (int pass = 0; pass < 400; ++pass) {
        std::vector<int32_t> drawn = DrawN(pool, 2);
        repeats += drawn.front() == previousLast ? 1 : 0;
        previousLast = drawn.back();
    }
    EXPECT_GT(repeats, 0);
}

TEST(NumberPool, EmptyRangeDrawsNothing) {
    NumberPool pool;
    ASSERT_TRUE(pool.Create(5, 1));
    EXPECT_EQ(pool.Count(), -3);  // maximum - minimum + 1
    EXPECT_TRUE(pool.Numbers().empty());
    int32_t v = 1234;
    EXPECT_FALSE(pool.Draw(v));
    pool.Shuffle();
    EXPECT_FALSE(pool.Draw(v));
    EXPECT_EQ(v, 1234);
}

TEST(NumberPool, RangeSizesAndLimit) {
    // size: entries the range holds; count: what the pool reports, which
    // for an empty range is maximum - minimum + 1 (never below the lowest
    // 32-bit value) and for a refused one 0.
    struct Case {
        int32_t lo, hi;
        int64_t size;
        bool accepted;
        int32_t count;
    };
    const Case cases[] = {
        {1, 10, 10, true, 10},
        {10, 1, 0, true, -8},
        {7, 6, 0, true, 0},
        {0, 999999, 1000000, true, 1000000},
        {0, 1000000, 1000001, false, 0},
        {INT_MIN, INT_MAX, 4294967296LL, false, 0},
        {INT_MAX, INT_MIN, 0, true, INT_MIN},
        {0, INT_MIN, 0, true, INT_MIN + 1},
        {INT_MAX - 2, INT_MAX, 3, true, 3},
        {INT_MIN, INT_MIN + 1, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        EXPECT_EQ(NumberPool::RangeSize(c.lo, c.hi), c.size);
        NumberPool pool;
        EXPECT_EQ(pool.Create(c.lo, c.hi), c.accepted);
        EXPECT_EQ(pool.Count(), c.count);
        EXPECT_EQ(static_cast<int64_t>(pool.Numbers().size()), c.accepted ? c.size : 0);
        if (c.accepted && c.size > 0) {
            EXPECT_EQ(pool.Numbers().front(), c.lo);
            EXPECT_EQ(pool.Numbers().back(), c.hi);
        }
    }
}
