// ThreadSanitizer builds only (compiled into every program of the build):
// the run-time options, and the rule that a suppression never hides a
// report about our own code.
//
// tests/tsan.supp names the libraries whose own races and lock orders are
// not ours to fix (GStreamer, GLib, FFmpeg, Qt...). A suppression matches
// when any frame of any stack of a report lies in a named library, the
// stacks of the threads involved included, so on its own it would also hide
// a race between our code and a thread that GStreamer started. Here a
// report that a suppression matched is printed all the same when one of its
// conflicting accesses (a data race's plain reads and writes, a lock-order
// cycle's lock acquisitions) is made by our own code: the first frame of
// its stack outside the ThreadSanitizer runtime and the system headers
// (libstdc++ and Qt inline code) lies in this source or build tree. Atomic
// accesses do not count: our half of a reference count whose other half
// runs inside an uninstrumented library is not a data race of ours.
//
// An entry of the file that names a function of ours (a plain name, as
// "race:PushFrames") is a reviewed decision about our own
// code: such a report stays suppressed when every access of ours in it lies
// in a function so named.
//
// The hook is the runtime's own extension point (__tsan::OnReport, weak in
// libtsan, called for every report with whether a suppression matched). It
// runs while the runtime builds the report, so it is not instrumented and
// calls nothing that is intercepted.

#if defined(__SANITIZE_THREAD__)
#include <cstddef>
#include <cstdio>

#include "TsanPaths.h"

extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stackCount,
                           int* mopCount, int* locCount, int* mutexCount, int* threadCount,
                           int* uniqueTidCount, void** sleepTrace, unsigned long traceSize);
int __tsan_get_report_stack(void* report, unsigned long index, void** trace,
                            unsigned long traceSize);
int __tsan_get_report_mop(void* report, unsigned long index, int* tid, void** address, int* size,
                          int* write, int* atomic, void** trace, unsigned long traceSize);
void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, size_t size);

// Suppressions for every program of the build, wherever it is started
// from; TSAN_OPTIONS in the environment adds to these or overrides them.
__attribute__((no_sanitize_thread)) const char* __tsan_default_options() {
    return "suppressions=" QV_TSAN_SUPPRESSIONS " second_deadlock_stack=1";
}
}

namespace {

constexpr unsigned long kFrames = 64;

// The names of the suppression file's entries ("race:NAME", "deadlock:NAME"),
// each ended by a zero, read once before main().
char g_names[16384];

__attribute__((no_sanitize_thread)) bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

__attribute__((no_sanitize_thread)) bool Contains(const char* text, const char* part) {
    for (; *text; ++text) {
        if (StartsWith(text, part))
            return true;
    }
    return false;
}

__attribute__((constructor, no_sanitize_thread)) void ReadEntryNames() {
    std::FILE* file = std::fopen(QV_TSAN_SUPPRESSIONS, "r");
    if (!file)
        return;
    char line[512];
    size_t used = 0;
    while (std::fgets(line, sizeof line, file)) {
        const char* name = StartsWith(line, "race:")       ? line + 5
                           : StartsWith(line, "deadlock:") ? line + 9
                                                           : nullptr;
        if (!name)
            continue;
        size_t length = 0;
        while (name[length] && name[length] != '\n' && name[length] != ' ' && name[length] != '#')
            ++length;
        if (length == 0 || used + length + 2 > sizeof g_names)
            continue;
        for (size_t i = 0; i < length; ++i) g_names[used++] = name[i];
        g_names[used++] = 0;
    }
    std::fclose(file);
}

__attribute__((no_sanitize_thread)) bool NamedByAnEntry(const char* function) {
    for (const char* name = g_names; *name;) {
        if (Contains(function, name))
            return true;
        while (*name) ++name;
        ++name;
    }
    return false;
}

enum class Maker { Library, NamedCodeOfOurs, CodeOfOurs };

// Who made the access or took the lock whose stack `trace` is: the first
// frame that is neither the runtime nor a system header. A return address
// stands for the chain of functions inlined at it, innermost first: the
// symbolizer writes one "file|function" per element, each ended by a zero,
// and an empty one after the last.
__attribute__((no_sanitize_thread)) Maker MakerOf(void* const* trace) {
    char text[4096];
    for (unsigned long i = 0; i < kFrames && trace[i]; ++i) {
        if (i > 0 && trace[i] == trace[i - 1])
            continue;  // the report lists inlined functions as frames of their own
        __sanitizer_symbolize_pc(trace[i], "%m", text, sizeof text);
        if (Contains(text, "libtsan"))
            continue;
        __sanitizer_symbolize_pc(trace[i], "%s|%f", text, sizeof text);
        for (const char* element = text; *element;) {
            if (StartsWith(element, "|") || StartsWith(element, "<null>"))
                return Maker::Library;  // no source known: a library's own code
            if (!StartsWith(element, "/usr/")) {
                if (!StartsWith(element, QV_TSAN_SOURCE_DIR "/") &&
                    !StartsWith(element, QV_TSAN_BINARY_DIR "/"))
                    return Maker::Library;
                return NamedByAnEntry(element) ? Maker::NamedCodeOfOurs : Maker::CodeOfOurs;
            }
            // Inline code of libstdc++, Qt, GLib... headers: look further out.
            while (*element) ++element;
            ++element;
        }
    }
    return Maker::Library;
}

}  // namespace

namespace __tsan {
struct ReportDesc;

// True: the report is not printed.
__attribute__((no_sanitize_thread)) bool OnReport(const ReportDesc* report, bool suppressed) {
    if (!suppressed)
        return false;
    void* rep = const_cast<ReportDesc*>(report);
    const char* description = nullptr;
    int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
    void* sleep[1] = {};
    if (!__tsan_get_report_data(rep, &description, &count, &stacks, &mops, &locs, &mutexes,
                                &threads, &tids, sleep, 1))
        return true;
    void* trace[kFrames + 1];
    for (int i = 0; i < mops; ++i) {
        int tid = 0, size = 0, write = 0, atomic = 0;
        void* address = nullptr;
        for (void*& pc : trace) pc = nullptr;
        if (__tsan_get_report_mop(rep, i, &tid, &address, &size, &write, &atomic, trace, kFrames) &&
            !atomic && MakerOf(trace) == Maker::CodeOfOurs)
            return false;
    }
    // Lock-order cycles: the stacks are where each lock was taken.
    if (description && StartsWith(description, "lock-order-inversion")) {
        for (int i = 0; i < stacks; ++i) {
            for (void*& pc : trace) pc = nullptr;
            if (__tsan_get_report_stack(rep, i, trace, kFrames) &&
                MakerOf(trace) == Maker::CodeOfOurs)
                return false;
        }
    }
    return true;
}
}  // namespace __tsan
#endif
