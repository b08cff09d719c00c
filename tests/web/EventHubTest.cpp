// The event streams' hub in-process: the exact framing, notices in order,
// nothing kept for streams opened later, the bounded queue, the cap on open
// streams and the end of every stream at shutdown. The producer never waits
// for a stream's writer.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <future>
#include <thread>

#include "web/EventStreams.h"

using web::EventHub;
using web::EventStream;

namespace {
// Long enough never to be reached by a stream that is woken as it should
// be: a step that returns by its limit instead shows a missing wake-up.
constexpr std::chrono::milliseconds kNever{60000};

// The actions of the framed notices in `text`, in order.
std::vector<std::string> Actions(const std::string& text) {
    std::vector<std::string> actions;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\n\n", at);
        if (end == std::string::npos || text.compare(at, 6, "data: ") != 0)
            return {"(bad framing)"};
        const QByteArray json = QByteArray::fromStdString(text.substr(at + 6, end - at - 6));
        actions.push_back(
            QJsonDocument::fromJson(json).object()["action"].toString().toStdString());
        at = end + 2;
    }
    return actions;
}
}  // namespace

TEST(EventHub, ANoticeIsFramedAsOneDataLineOfCompactJsonAndAnEmptyLine) {
    EXPECT_EQ(EventHub::Frame("screen", 1765630800123),
              "data: {\"action\":\"screen\",\"timestamp\":1765630800123}\n\n");
    EXPECT_EQ(EventHub::Frame("clock", 0), "data: {\"action\":\"clock\",\"timestamp\":0}\n\n");
}

TEST(EventHub, EveryOpenStreamGetsEachNoticeInOrderAndNothingFromBeforeItOpened) {
    EventHub hub;
    hub.Post("screen");  // no stream yet: goes nowhere
    auto a = hub.Open("127.0.0.1:1");
    auto b = hub.Open("127.0.0.1:2");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(hub.OpenCount(), 2);
    hub.Post("local");
    hub.Post("clock");
    for (auto& stream : {a, b}) {
        const EventStream::Step step = stream->Next(kNever);
        EXPECT_FALSE(step.end);
        EXPECT_EQ(Actions(step.text), (std::vector<std::string>{"local", "clock"}));
    }
    auto c = hub.Open("127.0.0.1:3");
    hub.Post("script");
    EXPECT_EQ(Actions(c->Next(kNever).text), std::vector<std::string>{"script"});
    EXPECT_EQ(Actions(a->Next(kNever).text), std::vector<std::string>{"script"});
    hub.Close(a);
    EXPECT_EQ(hub.OpenCount(), 2);
}

TEST(EventHub, AStreamThatDoesNotTakeItsNoticesKeepsOnlyTheNewest) {
    EventHub hub;
    auto stream = hub.Open("127.0.0.1:1");
    for (int i = 0; i < 1000; ++i) hub.Post(QString::number(i));
    EXPECT_EQ(stream->Pending(), EventHub::kQueueLimit);
    const std::vector<std::string> actions = Actions(stream->Next(kNever).text);
    ASSERT_EQ(actions.size(), EventHub::kQueueLimit);
    EXPECT_EQ(actions.front(), std::to_string(1000 - EventHub::kQueueLimit));
    EXPECT_EQ(actions.back(), "999");
    EXPECT_EQ(stream->Pending(), 0u);
}

TEST(EventHub, AtMostThirtyTwoStreamsAreOpenAtOnce) {
    EventHub hub;
    std::vector<std::shared_ptr<EventStream>> open;
    for (int i = 0; i < EventHub::kMaxStreams; ++i) {
        open.push_back(hub.Open("127.0.0.1:" + std::to_string(i)));
        ASSERT_TRUE(open.back()) << i;
    }
    EventHub::Refusal refusal = EventHub::Refusal::None;
    EXPECT_FALSE(hub.Open("127.0.0.1:99", &refusal));
    EXPECT_EQ(refusal, EventHub::Refusal::Full);
    hub.Close(open.front());
    EXPECT_TRUE(hub.Open("127.0.0.1:99", &refusal));
    EXPECT_EQ(refusal, EventHub::Refusal::None);
}

// A stream waiting for notices ends as soon as the hub shuts down, and no
// stream opens afterwards.
TEST(EventHub, ShutdownWakesEveryWaitingStreamAndRefusesNewOnes) {
    EventHub hub;
    std::vector<std::future<EventStream::Step>> waiting;
    for (int i = 0; i < 3; ++i) {
        auto stream = hub.Open("127.0.0.1:" + std::to_string(i));
        waiting.push_back(
            std::async(std::launch::async, [stream] { return stream->Next(kNever); }));
    }
    hub.Shutdown();
    for (auto& step : waiting) EXPECT_TRUE(step.get().end);
    EventHub::Refusal refusal = EventHub::Refusal::None;
    EXPECT_FALSE(hub.Open("127.0.0.1:9", &refusal));
    EXPECT_EQ(refusal, EventHub::Refusal::ShutDown);
    EXPECT_TRUE(hub.IsShutDown());
}

// A writer that is stuck (a browser that stopped reading) holds no lock:
// the producer queues for it and the other streams all the same.
TEST(EventHub, TheProducerNeverWaitsForAStreamThatIsWriting) {
    EventHub hub;
    auto stuck = hub.Open("127.0.0.1:1");
    auto other = hub.Open("127.0.0.1:2");
    hub.Post("screen");
    std::promise<void> release;
    std::promise<std::string> took;
    std::thread writer([&] {
        took.set_value(stuck->Next(kNever).text);
        release.get_future().wait();  // the network write that does not return
    });
    EXPECT_EQ(Actions(took.get_future().get()), std::vector<std::string>{"screen"});
    for (int i = 0; i < 200; ++i) hub.Post("local");
    EXPECT_EQ(Actions(other->Next(kNever).text).back(), "local");
    EXPECT_EQ(stuck->Pending(), EventHub::kQueueLimit);
    release.set_value();
    writer.join();
}
