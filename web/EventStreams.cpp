/*
 * Keeps a bounded queue of framed notices for each open event stream, and a hub that copies each
 * notice to all of them. The hub's lock guards the stream list and the shutdown flag, and each
 * stream's lock guards its own queue and end flag. The hub takes a stream's lock only while it
 * holds its own, and stream code never takes the hub's lock. Producers push with Queue or End and
 * signal the stream, and the stream's worker drains everything in Next.
 */
#include "web/EventStreams.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace web {
EventStream::Step EventStream::Next(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_lock);
    // This wakes early for a notice or End; otherwise, after `limit`, it returns an empty text
    // with end false and the caller loops.
    m_wake.wait_for(hold, limit, [this] { return m_ended || !m_queue.empty(); });
    Step step;
    step.end = m_ended;
    std::deque<std::string> taken;
    // Swapping empties the queue in one step, so a notice queued after the unlock goes to the next
    // call.
    taken.swap(m_queue);
    hold.unlock();
    // Framed outside the lock: the producer never waits for this.
    for (const std::string& notice : taken) step.text += notice;
    return step;
}

size_t EventStream::Pending() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queue.size();
}

void EventStream::Queue(const std::string& framed, size_t limit) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Once a stream has ended, later notices are dropped because no worker will write them.
        if (m_ended)
            return;
        m_queue.push_back(framed);
        while (m_queue.size() > limit) m_queue.pop_front();
    }
    // The worker is notified after the lock is released, so it does not wake only to block on the
    // lock.
    m_wake.notify_one();
}

void EventStream::End() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ended = true;
    }
    m_wake.notify_one();
}

std::shared_ptr<EventStream> EventHub::Open(std::string clientId, Refusal* refusal) {
    Refusal why = Refusal::None;
    std::shared_ptr<EventStream> stream;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shutDown) {
            why = Refusal::ShutDown;
        } else if (static_cast<int>(m_streams.size()) >= kMaxStreams) {
            why = Refusal::Full;
        } else {
            stream = std::make_shared<EventStream>(std::move(clientId));
            m_streams.push_back(stream);
            // m_count mirrors the list size so that Post can skip all work without taking the
            // lock.
            m_count.store(static_cast<int>(m_streams.size()));
        }
    }
    if (refusal)
        *refusal = why;
    return stream;
}

void EventHub::Close(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
    m_count.store(static_cast<int>(m_streams.size()));
}

void EventHub::Post(const QString& action) {
    // This read is unlocked, so a stream opened at the same moment may miss only this one notice.
    if (m_count.load() == 0)
        return;
    // The notice is framed once, and each queue receives its own copy.
    const std::string framed = Frame(action, QDateTime::currentMSecsSinceEpoch());
    std::lock_guard<std::mutex> hold(m_lock);
    for (const std::shared_ptr<EventStream>& stream : m_streams) stream->Queue(framed, kQueueLimit);
}

void EventHub::Shutdown() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_shutDown = true;
    // m_shutDown refuses any later Open, and End wakes each open worker so that its next step
    // ends.
    for (const std::shared_ptr<EventStream>& stream : m_streams) stream->End();
}

bool EventHub::IsShutDown() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shutDown;
}

std::string EventHub::Frame(const QString& action, qint64 msSinceEpoch) {
    QJsonObject notice;
    notice["action"] = action;
    notice["timestamp"] = msSinceEpoch;
    // For example, Frame("reload", 1000) gives data: {"action":"reload","timestamp":1000} followed
    // by two newlines.
    return "data: " + QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}
}  // namespace web
