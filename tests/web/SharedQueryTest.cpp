// Questions asked at the same time share one answer: one round trip for all
// who wait on the same key, a fresh one once it is answered, other keys
// apart, and a failure reaching every waiter.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/Wait.h"
#include "web/SharedQuery.h"

namespace {
using namespace std::chrono_literals;

// The first ask on a key waits at the gate, so that others can join it.
struct Asker {
    std::atomic<int> asked{0};
    std::atomic<int> waiting{0};
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool fail = false;

    std::function<int(const int&)> Ask() {
        return [this](const int& key) {
            asked.fetch_add(1);
            waiting.fetch_add(1);
            opened.wait_for(10s);
            waiting.fetch_sub(1);
            if (fail)
                throw std::runtime_error("no answer");
            return key * 100 + asked.load();
        };
    }
};
}  // namespace

TEST(SharedQuery, CallersAskingTogetherShareOneAnswerAndLaterOnesAskAgain) {
    web::SharedQuery<int, int> query;
    Asker asker;
    std::vector<std::future<int>> answers;
    answers.push_back(std::async(std::launch::async, [&] { return query.Ask(3, asker.Ask()); }));
    ASSERT_TRUE(testwait::Until([&] { return asker.waiting.load() == 1; }));
    for (int i = 0; i < 7; ++i)
        answers.push_back(
            std::async(std::launch::async, [&] { return query.Ask(3, asker.Ask()); }));
    ASSERT_TRUE(testwait::Until([&] { return query.Joined(3) == 7; }));
    // Another key is asked on its own, at once.
    std::future<int> other =
        std::async(std::launch::async, [&] { return query.Ask(4, asker.Ask()); });
    ASSERT_TRUE(testwait::Until([&] { return asker.waiting.load() == 2; }));
    EXPECT_EQ(asker.asked.load(), 2);
    asker.gate.set_value();
    const int first = answers.front().get();
    EXPECT_EQ(first / 100, 3);
    for (size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i].get(), first);
    EXPECT_EQ(other.get() / 100, 4);
    EXPECT_EQ(asker.asked.load(), 2);
    // Answered: nobody waits, and the next caller asks afresh.
    EXPECT_EQ(query.Joined(3), 0);
    EXPECT_EQ(query.Ask(3, asker.Ask()), 303);
    EXPECT_EQ(asker.asked.load(), 3);
}

TEST(SharedQuery, AFailureReachesEveryCallerAndTheNextAsksAgain) {
    web::SharedQuery<int, int> query;
    Asker asker;
    asker.fail = true;
    auto first = std::async(std::launch::async, [&] { return query.Ask(1, asker.Ask()); });
    ASSERT_TRUE(testwait::Until([&] { return asker.waiting.load() == 1; }));
    auto joiner = std::async(std::launch::async, [&] { return query.Ask(1, asker.Ask()); });
    ASSERT_TRUE(testwait::Until([&] { return query.Joined(1) == 1; }));
    asker.gate.set_value();
    EXPECT_THROW(first.get(), std::runtime_error);
    EXPECT_THROW(joiner.get(), std::runtime_error);
    EXPECT_EQ(asker.asked.load(), 1);
    asker.fail = false;
    EXPECT_EQ(query.Ask(1, asker.Ask()), 102);
}
