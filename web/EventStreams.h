#pragma once
// The open event streams of one web server and the notices queued for them.
//
// The main thread posts a notice (Post); every open stream gets a copy in a
// queue of its own. Each stream's worker takes its whole queue out under the
// stream's lock (Next) and writes it to the network with no lock held, so a
// browser that stops reading stalls only its own worker, never the main
// thread nor the other streams. A queue keeps at most kQueueLimit notices and
// drops the oldest: each notice only asks the browser to reload a section,
// so the newest ones say all there is to say.
//
// At most kMaxStreams streams are open at once (each holds a pool worker of
// the server for its whole life). Shutdown ends every stream at its next
// wake-up, which comes at once, and refuses new ones for good.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace web {
class EventStream {
  public:
    explicit EventStream(std::string clientId) : m_clientId(std::move(clientId)) {}
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // What one wake-up of the stream's worker found.
    struct Step {
        bool end = false;  // the stream must end (shutdown)
        std::string text;  // the queued notices, oldest first, framed; may be empty
    };

    // The stream's worker: waits at most `limit` for a notice or the end,
    // then takes out everything queued so far.
    Step Next(std::chrono::milliseconds limit);
    // Any thread: "%1:%2" of the client's address and port.
    const std::string& ClientId() const { return m_clientId; }
    // Any thread: the notices waiting for the worker.
    size_t Pending() const;

  private:
    friend class EventHub;
    // Appends `framed`, dropping the oldest beyond the limit, and wakes the worker.
    void Queue(const std::string& framed, size_t limit);
    // Ends the stream at its next wake-up, which comes at once.
    void End();

    const std::string m_clientId;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;   // signalled under m_lock by Queue and End
    std::deque<std::string> m_queue;  // guarded by m_lock
    bool m_ended = false;             // guarded by m_lock
};

class EventHub {
  public:
    static constexpr int kMaxStreams = 32;
    static constexpr size_t kQueueLimit = 64;

    enum class Refusal { None, Full, ShutDown };

    // A worker: registers a stream for `clientId`. Null, with the reason,
    // when kMaxStreams are open or the hub has shut down.
    std::shared_ptr<EventStream> Open(std::string clientId, Refusal* refusal = nullptr);
    // The stream's worker, once its stream has ended: forgets it, with
    // whatever it had not written.
    void Close(const std::shared_ptr<EventStream>& stream);

    // The main thread: one notice of `action` for every open stream. With no
    // stream open it builds nothing.
    void Post(const QString& action);
    // Any thread: every open stream ends, and no stream opens from now on.
    void Shutdown();
    bool IsShutDown() const;
    // Any thread.
    int OpenCount() const { return m_count.load(); }

    // "data: " and the compact JSON of `action` and the time in milliseconds
    // since 1970 UTC ({"action":..,"timestamp":..}), then an empty line.
    static std::string Frame(const QString& action, qint64 msSinceEpoch);

  private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<EventStream>> m_streams;  // guarded by m_lock
    bool m_shutDown = false;                              // guarded by m_lock
    // The size of m_streams, written under m_lock, read without it by Post.
    std::atomic<int> m_count{0};
};
}  // namespace web
