// ThreadSanitizer builds: a suppression of a library never hides a data race
// of our own code (platform/tsan/ReportGuard.cpp). The race is made in a
// child run of this test program, since a report ends a run with exit code
// 66; other builds skip the test.

#include <glib.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
namespace {

constexpr char kProbeVariable[] = "QUILVANE_TSAN_PROBE";

// Written by both threads without a lock: the race (volatile, so that the
// compiler keeps both stores).
volatile int g_shared = 0;

gpointer WriteShared(gpointer) {
    g_shared = 1;
    return nullptr;
}

// A thread that GLib creates: the stack that made it lies in libglib, which
// tests/tsan.supp names, so the suppression matches the race.
void RaceWithAGLibThread() {
    GThread* thread = g_thread_new("probe", &WriteShared, nullptr);
    g_usleep(100 * 1000);
    g_shared = 2;
    g_thread_join(thread);
}

}  // namespace
#endif

TEST(ThreadSanitizerGuard, ARaceOfOurCodeIsReportedEvenWhenALibrarySuppressionMatches) {
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a ThreadSanitizer build only";
#else
    if (std::getenv(kProbeVariable)) {
        RaceWithAGLibThread();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kProbeVariable, "1");
    env.insert("TSAN_OPTIONS", "print_suppressions=1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ThreadSanitizerGuard.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 66) << output.toStdString();
    EXPECT_TRUE(output.contains("WARNING: ThreadSanitizer: data race")) << output.toStdString();
    EXPECT_TRUE(output.contains("RaceWithAGLibThread")) << output.toStdString();
    // The library entry did match: the guard is what printed the report.
    EXPECT_TRUE(output.contains("race:libglib-2.0.so")) << output.toStdString();
#endif
}
