// ThreadSanitizer builds only (compiled into every program of the build):
// a process started with Qt's QProcess must not stop ThreadSanitizer from
// seeing the synchronisation of the thread that started it.
//
// QProcess starts its child with glibc's clone() and CLONE_VM|CLONE_VFORK:
// the child runs in the parent's memory, on the parent's thread-local
// storage, until it calls execve. ThreadSanitizer intercepts clone() and
// does its fork bookkeeping for the child inside the child, and after a fork
// of a multi-threaded process that bookkeeping switches the child's thread
// state to ignoring synchronisation. With shared memory that state is the
// parent thread's own: from then on ThreadSanitizer no longer sees that
// thread lock or unlock a mutex, and reports data races on every variable it
// hands over under a lock (a test's main thread after it started Xvfb,
// PulseAudio or the program, for instance).
//
// Here such a clone is made an ordinary fork (the same flags without
// CLONE_VM and CLONE_VFORK), so the child has a copy of the memory and the
// bookkeeping stays in it. QProcess does not depend on the shared memory:
// the child reports a failed start through a pipe.

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    // ThreadSanitizer's own clone(), which calls glibc's.
    static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    constexpr int kSharedChild = CLONE_VM | CLONE_VFORK;
    if ((flags & kSharedChild) == kSharedChild && !(flags & CLONE_THREAD))
        flags &= ~kSharedChild;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
