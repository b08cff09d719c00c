// A kiosk's day, shortened: the real program with two screens on two sinks
// of a private sound server, driven over UDP with a mix of files (H.264 +
// AAC, VP8 + Vorbis, picture only, sound only), first stopped a moment
// after they start, then played to their ends. Prints resident memory, open
// descriptors and threads against the program's own figures after warm-up
// in the same run, and whether the goal holds: memory after warm-up grows
// by less than 20 MB, descriptors come back to their count (within 2).
//
//   soak_bench [play/stop rounds = 500] [play-to-end rounds = 100]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/AudioDevices.h"
#include "support/SoakRig.h"

namespace {
void Print(const char* what, int round, const SoakRig::Sample& s, const SoakRig::Sample& base) {
    std::printf("%-22s %6d  %8.1f MB (%+6.1f)  %5d fds (%+4d)  %4d threads\n", what, round,
                s.rssKb / 1024.0, (s.rssKb - base.rssKb) / 1024.0, s.descriptors,
                s.descriptors - base.descriptors, s.threads);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InitMediaFramework();
    const int stopRounds = argc > 1 ? std::atoi(argv[1]) : 500;
    const int endRounds = argc > 2 ? std::atoi(argv[2]) : 100;
    SoakRig rig;
    QString error;
    if (!rig.Start(&error)) {
        std::fprintf(stderr, "soak_bench: %s\n", qPrintable(error));
        return 1;
    }
    const SoakRig::Sample start = rig.Measure();
    std::printf("files: %s\n", qPrintable(rig.Files().join(", ")));
    std::printf("%-22s %6s  %-20s  %-15s  %s\n", "", "round", "resident", "descriptors", "");
    Print("started", 0, start, start);
    // Warm-up: every kind of file once, played to its end and stopped.
    for (int i = 0; i < rig.Files().size() * 2; ++i) {
        if (!(i % 2 ? rig.PlayStopRound(i / 2) : rig.PlayToEndRound(i / 2))) {
            std::fprintf(stderr, "soak_bench: warm-up round %d failed\n", i);
            return 1;
        }
    }
    rig.Settle();
    const SoakRig::Sample base = rig.Measure();
    Print("after warm-up", 0, base, base);

    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= stopRounds; ++i) {
        if (!rig.PlayStopRound(i)) {
            std::fprintf(stderr, "soak_bench: play/stop round %d failed\n", i);
            return 1;
        }
        if (i % 100 == 0 || i == stopRounds)
            Print("play/stop", i, rig.Measure(), base);
    }
    for (int i = 1; i <= endRounds; ++i) {
        if (!rig.PlayToEndRound(i)) {
            std::fprintf(stderr, "soak_bench: play-to-end round %d failed\n", i);
            return 1;
        }
        if (i % 25 == 0 || i == endRounds)
            Print("play to end", i, rig.Measure(), base);
    }
    rig.Settle();
    const SoakRig::Sample end = rig.Measure();
    Print("settled", stopRounds + endRounds, end, base);
    const double growthMb = (end.rssKb - base.rssKb) / 1024.0;
    const int fdDelta = end.descriptors - base.descriptors;
    const bool failed = rig.Output().contains("FAIL STATE");
    std::printf("\n%d files played on each of 2 screens in %.0f s\n", stopRounds + endRounds,
                t.elapsed() / 1000.0);
    std::printf("memory after warm-up: %+.1f MB (goal < 20 MB): %s\n", growthMb,
                growthMb < 20 ? "met" : "NOT MET");
    std::printf("descriptors: %+d (goal within 2): %s\n", fdDelta,
                std::abs(fdDelta) <= 2 ? "met" : "NOT MET");
    std::printf("files that failed: %s\n", failed ? "some (see the program's log)" : "none");
    rig.Terminate();
    return growthMb < 20 && std::abs(fdDelta) <= 2 && !failed ? 0 : 2;
}
