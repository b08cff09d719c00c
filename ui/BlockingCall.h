#pragma once
// Calls into the GUI thread that wait for their result, usable from any
// thread without a deadlock:
//   - called on the context object's own thread, the function runs at once
//     (a blocking queued call to one's own thread would wait for itself);
//   - called from another thread, the function is queued to the context's
//     thread and the caller waits until it has run, until the queued call was
//     dropped (the context was deleted first), or until the GUI thread stopped
//     taking calls (Close(), after the event loop has ended). A caller that
//     was released without the function having run gets an empty result.
//
// A queued function only runs while the call generation it was queued in is
// still open, so a caller that has been released is never written to later.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/QueuedCall.h"

namespace guicall {

// Main thread, after the event loop has ended: releases every waiting caller;
// later calls from other threads return at once without running.
void Close();
// Opens a new call generation (tests that run several windows in turn).
void Reopen();
bool IsClosed();
// Callers waiting for an answer right now (diagnostics and tests).
int WaitingCallers();

namespace detail {
// One waiting caller. `finished` is guarded by the module's lock.
struct Waiter {
    bool finished = false;
};

// Marks its waiter finished when the last copy of the queued function is
// destroyed, whether the function ran or the event was dropped.
class Completion {
  public:
    explicit Completion(std::shared_ptr<Waiter> waiter) : m_waiter(std::move(waiter)) {}
    ~Completion();
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

  private:
    std::shared_ptr<Waiter> m_waiter;
};

uint64_t Generation();                // the open generation; any thread
bool Accepting(uint64_t generation);  // open and still that generation
// Waits until the waiter finished (true) or the calls were closed (false).
bool Wait(const std::shared_ptr<Waiter>& waiter);

template <typename R>
struct Result {
    std::optional<R> value;
};
template <>
struct Result<void> {
    bool ran = false;
};
}  // namespace detail

// Runs `f` on the thread of `context` and waits for it. Returns, for a
// function returning R, std::optional<R> (empty when it did not run), and for
// a void function a bool (false when it did not run).
template <typename F>
auto Call(QObject* context, F f) {
    using R = std::invoke_result_t<F&>;
    using Out = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
    if (!context)
        return Out{};
    if (QThread::currentThread() == context->thread()) {
        if constexpr (std::is_void_v<R>) {
            f();
            return Out{true};
        } else {
            return Out{f()};
        }
    }
    const uint64_t generation = detail::Generation();
    if (!detail::Accepting(generation))
        return Out{};
    std::shared_ptr<detail::Waiter> waiter;
    std::shared_ptr<detail::Result<R>> result;
    {
        // What the queued function shares with this thread is made here too:
        // it reaches the context's thread through Qt's queue.
        QueuedCallScope queued;
        waiter = std::make_shared<detail::Waiter>();
        result = std::make_shared<detail::Result<R>>();
        auto completion = std::make_shared<detail::Completion>(waiter);
        QMetaObject::invokeMethod(
            context,
            [f = std::move(f), result, completion, generation]() mutable {
                if (!detail::Accepting(generation))
                    return;
                if constexpr (std::is_void_v<R>) {
                    f();
                    result->ran = true;
                } else {
                    result->value = f();
                }
                // Finished here, on the context's thread, right after the
                // result was written, whichever thread drops the function.
                completion.reset();
            },
            Qt::QueuedConnection);
        // From here on only the queued function keeps `completion`.
    }
    if (!detail::Wait(waiter))
        return Out{};
    if constexpr (std::is_void_v<R>) {
        return Out{result->ran};
    } else {
        return std::move(result->value);
    }
}

}  // namespace guicall
