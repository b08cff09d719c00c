#pragma once
// Calls queued to another thread through Qt's event queue
// (QMetaObject::invokeMethod with Qt::QueuedConnection), made inside a
// QueuedCallScope.
//
// Qt hands a queued call over under its own mutex and atomic reference
// counts. In ThreadSanitizer builds that hand-over is invisible: Qt is not
// instrumented and its QMutex is a futex of its own. What ThreadSanitizer
// does see is Qt allocating the event, the copies of the arguments and the
// functor on the posting thread, the receiving thread reading them, and the
// posting thread freeing the functor when it drops the last reference after
// the call already ran; whenever the receiving thread was awake it reports
// these as data races. While a QueuedCallScope lives, the memory accesses of
// the posting thread (what Qt allocates, copies and frees for the call) are
// not recorded, so the call carries no history of the posting thread; the
// receiving thread is checked as before, and locks and atomics of the posting
// thread still count. In other builds the scope does nothing.
//
// Only around the queuing itself: nothing that runs the call (a direct or a
// blocking connection) may run inside the scope.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

class QueuedCallScope {
  public:
#if defined(__SANITIZE_THREAD__)
    QueuedCallScope() {
        __tsan_ignore_thread_begin();
    }
    ~QueuedCallScope() {
        __tsan_ignore_thread_end();
    }
#else
    // User-provided, so that a scope that does nothing is not an unused variable.
    QueuedCallScope() {}
    ~QueuedCallScope() {}
#endif
    QueuedCallScope(const QueuedCallScope&) = delete;
    QueuedCallScope& operator=(const QueuedCallScope&) = delete;
};
