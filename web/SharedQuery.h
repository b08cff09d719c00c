#pragma once
// One answer for everyone who asks the same question at the same time. The
// state routes ask the main thread, one blocking round trip per request; a
// request that arrives while the same question is already on its way waits
// for that answer instead of queueing another round trip, so the main
// thread answers each question once however many browsers poll at once.
// The answer a joiner gets was asked for at most one round trip before its
// own request: nothing a poller can tell from a fresh one.

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace web {
template <typename Key, typename Value>
class SharedQuery {
  public:
    // Any thread: the answer of `ask(key)`, asked by this caller or by one
    // already asking it. An exception of `ask` reaches every caller.
    Value Ask(const Key& key, const std::function<Value(const Key&)>& ask) {
        std::promise<Value> promise;
        std::shared_future<Value> answer;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto found = m_asking.find(key);
            if (found != m_asking.end()) {
                answer = found->second.answer;
                ++found->second.joined;
            } else {
                m_asking.emplace(key, Asking{promise.get_future().share(), 0});
            }
        }
        if (answer.valid())
            return answer.get();
        try {
            Value value = ask(key);
            Done(key);
            promise.set_value(value);
            return value;
        } catch (...) {
            Done(key);
            promise.set_exception(std::current_exception());
            throw;
        }
    }

    // Any thread: how many callers joined the question on `key` that is on
    // its way now (0 when none is).
    int Joined(const Key& key) {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_asking.find(key);
        return found == m_asking.end() ? 0 : found->second.joined;
    }

  private:
    struct Asking {
        std::shared_future<Value> answer;
        int joined = 0;
    };

    void Done(const Key& key) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_asking.erase(key);
    }

    std::mutex m_lock;
    std::map<Key, Asking> m_asking;  // guarded by m_lock
};
}  // namespace web
