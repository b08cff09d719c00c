// MIDI timecode in the real program: 1,000 clock triggers loaded (one every
// three seconds of timecode, so a minute passes twenty of them), full
// messages sent at 30 a second to its timecode port. Prints the CPU time of
// the network thread and of the main thread, as a share of one core, while
// timecode arrives against the same threads idle for as long in the same run,
// and whether the goal holds: the two together cost under 1 % of one core
// more than idle.
//
//   timecode_bench [seconds per phase = 60]
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "inputs/MidiTimecode.h"
#include "tests/inputs/UdpClient.h"
#include "tests/support/Program.h"

namespace {
constexpr int kTriggers = 1000;
constexpr int kPerSecond = 30;

// CPU time (user + system, in clock ticks) of the program's thread named `comm`.
long ThreadTicks(qint64 pid, const QByteArray& comm) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + "/" + tid + "/comm");
        if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != comm)
            continue;
        QFile stat(tasks + "/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // Fields after the command name's closing parenthesis: utime is the 12th, stime the 13th.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return f.size() > 12 ? f[11].toLong() + f[12].toLong() : -1;
    }
    return -1;
}

struct Cost {
    long network = 0;
    long main = 0;
};

Cost Measure(qint64 pid, const QByteArray& mainComm) {
    return {ThreadTicks(pid, "Network"), ThreadTicks(pid, mainComm)};
}

QByteArray FullMessage(uint32_t frame) {
    const QTime t = midi::FrameTime(frame);
    const char bytes[] = {'\xF0',
                          '\x7F',
                          '\x7F',
                          '\x01',
                          '\x01',
                          static_cast<char>(t.hour()),
                          static_cast<char>(t.minute()),
                          static_cast<char>(t.second()),
                          static_cast<char>(t.msec()),
                          '\xF7'};
    return QByteArray(bytes, sizeof bytes);
}

double Percent(long ticks, int seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    // The triggers as the configuration file holds them, each with a script
    // of one statement.
    QByteArray ini = "[ClockTrigger]\n";
    constexpr uint32_t spacing = 90;  // frames: three seconds
    for (int i = 0; i < kTriggers; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QTime marker = midi::FrameTime(static_cast<uint32_t>(i) * spacing + 15);
        ini += n + "\\Script=cue\n" + n + "\\Marker=" + marker.toString("hh:mm:ss.zzz").toUtf8() +
               "\n";
    }
    ini += "size=" + QByteArray::number(kTriggers) + "\n";
    ProgramInstance::Options options;
    options.extraIni = QString::fromUtf8(ini);
    options.application["LogDebug"] = "false";
    ProgramInstance program(options);
    QFile script(program.Home() + "/Script/cue.TXT");
    if (!script.open(QIODevice::WriteOnly) || script.write("VAR X 1\n") < 0) {
        std::fprintf(stderr, "timecode_bench: cannot write the script\n");
        return 1;
    }
    script.close();
    if (!program.Start(QStringLiteral("Checking clock events"))) {
        std::fprintf(stderr, "timecode_bench: the program did not start\n");
        return 1;
    }
    const QByteArray mainComm =
        QFileInfo(ProgramInstance::ProgramPath()).fileName().left(15).toUtf8();
    program.Wait(2000);  // start-up settles

    std::printf("%d clock triggers, %d full messages a second, %d s per phase\n", kTriggers,
                kPerSecond, seconds);
    const Cost idle0 = Measure(program.Pid(), mainComm);
    program.Wait(seconds * 1000);
    const Cost idle1 = Measure(program.Pid(), mainComm);

    UdpClient client;
    const uint16_t port = static_cast<uint16_t>(program.MidiPort());
    const int fired0 = program.CountLines("MIDI TRIGGER");
    const Cost busy0 = Measure(program.Pid(), mainComm);
    // From 00:00:01.00 on, one frame per message, paced against the clock.
    constexpr uint32_t kFirstFrame = 30;
    uint32_t frame = kFirstFrame;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < seconds * kPerSecond; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(1000000LL * i / kPerSecond));
        client.Send(port, FullMessage(frame++));
        if (i % kPerSecond == 0)
            program.Wait(0);  // keep reading the program's output
    }
    const Cost busy1 = Measure(program.Pid(), mainComm);
    program.Wait(500);
    const int fired = program.CountLines("MIDI TRIGGER") - fired0;

    auto row = [&](const char* what, long idle, long busy) {
        std::printf("%-26s idle %6.3f %%   timecode %6.3f %%   difference %+6.3f %%\n", what,
                    Percent(idle, seconds), Percent(busy, seconds), Percent(busy - idle, seconds));
    };
    row("network thread", idle1.network - idle0.network, busy1.network - busy0.network);
    row("main thread", idle1.main - idle0.main, busy1.main - busy0.main);
    const long idleBoth = idle1.network - idle0.network + idle1.main - idle0.main;
    const long busyBoth = busy1.network - busy0.network + busy1.main - busy0.main;
    row("both", idleBoth, busyBoth);
    std::printf("triggers fired: %d (frames %u to %u)\n", fired, kFirstFrame, frame - 1);
    const double extra = Percent(busyBoth, seconds);
    std::printf("goal: network and main thread together under 1 %% of one core: %s (%.3f %%)\n",
                extra < 1.0 ? "met" : "MISSED", extra);
    program.Terminate(10000);
    return extra < 1.0 ? 0 : 2;
}
