// MIDI timecode in the real program: 1,000 clock triggers loaded (one every
// three seconds of timecode, so a minute passes twenty of them), full
// messages sent at 30 a second to its timecode port. Prints the CPU time of
// the network thread and of the main thread, as a share of one core, while
// timecode arrives against the same threads idle for as long in the same run,
// and whether the goal holds: the two together cost under 1 % of one core
// more than idle.
//
//   timecode_bench [seconds per phase = 60] [kiosk]
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// CPU ticks of thread `tid` of this process.
long OwnThreadTicks(pid_t tid) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? f[11].toLong() + f[12].toLong() : -1;
}

// Sends `count` datagrams made by `make(i)` to `port`, `kPerSecond` a second.
template <typename Make>
void SendPaced(uint16_t port, int count, Make make, const std::function<void()>& between = {}) {
    UdpClient client;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(1000000LL * i / kPerSecond));
        client.Send(port, make(i));
        if (between && i % kPerSecond == 0)
            between();
    }
}

// The floor of the mechanism alone, in this process: a thread that waits
// for datagrams, receives each and hands it to the main thread as a queued
// call that does nothing. Its CPU and the main thread's, in ticks.
Cost MeasureFloor(int seconds) {
    UdpClient receiver;
    QObject target;
    std::atomic<bool> stop{false};
    std::atomic<pid_t> tid{0};
    std::thread worker([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        char buffer[256];
        while (!stop.load()) {
            if (::recv(receiver.Fd(), buffer, sizeof buffer, 0) >= 10)
                QMetaObject::invokeMethod(
                    &target, [] {}, Qt::QueuedConnection);
        }
    });
    while (tid.load() == 0) std::this_thread::yield();
    const long worker0 = OwnThreadTicks(tid), main0 = OwnThreadTicks(::getpid());
    std::thread sender([&] {
        SendPaced(receiver.Port(), seconds * kPerSecond, [](int i) { return FullMessage(30 + i); });
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000 + 200, &loop, &QEventLoop::quit);
    loop.exec();
    sender.join();
    const Cost cost{OwnThreadTicks(tid) - worker0, OwnThreadTicks(::getpid()) - main0};
    stop = true;
    UdpClient().Send(receiver.Port(), "x");
    worker.join();
    return cost;
}

double Percent(long ticks, int seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // "kiosk": the console stays hidden, as on a kiosk, so the clock is never drawn.
    const bool kiosk = argc > 2 && QByteArray(argv[2]) == "kiosk";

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
    if (kiosk)
        options.args << "-kiosk";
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

    std::printf("%d clock triggers, %d datagrams a second, %d s per phase, console %s\n", kTriggers,
                kPerSecond, seconds, kiosk ? "hidden (kiosk)" : "shown");
    const uint16_t port = static_cast<uint16_t>(program.MidiPort());
    auto keepReading = [&] { program.Wait(0); };
    // Phase 1: idle. Phase 2: quarter-frame messages, which the network
    // thread receives and drops. Phase 3: full messages, one frame each from
    // 00:00:01.00 on.
    const Cost idle0 = Measure(program.Pid(), mainComm);
    program.Wait(seconds * 1000);
    const Cost idle1 = Measure(program.Pid(), mainComm);
    SendPaced(
        port, seconds * kPerSecond, [](int) { return QByteArray("\xF1\x21", 2); }, keepReading);
    const Cost dropped1 = Measure(program.Pid(), mainComm);
    const int fired0 = program.CountLines("MIDI TRIGGER");
    constexpr uint32_t kFirstFrame = 30;
    SendPaced(
        port, seconds * kPerSecond, [](int i) { return FullMessage(kFirstFrame + i); },
        keepReading);
    const Cost busy1 = Measure(program.Pid(), mainComm);
    program.Wait(500);
    const int fired = program.CountLines("MIDI TRIGGER") - fired0;
    // Phase 4: the floor of the mechanism in this process.
    const Cost floor = MeasureFloor(seconds);

    std::printf("%-16s %10s %12s %12s %12s\n", "% of one core", "idle", "dropped", "timecode",
                "floor");
    auto row = [&](const char* what, long idle, long dropped, long busy, long bare) {
        std::printf("%-16s %10.3f %12.3f %12.3f %12.3f\n", what, Percent(idle, seconds),
                    Percent(dropped, seconds), Percent(busy, seconds), Percent(bare, seconds));
    };
    const Cost idle{idle1.network - idle0.network, idle1.main - idle0.main};
    const Cost dropped{dropped1.network - idle1.network, dropped1.main - idle1.main};
    const Cost busy{busy1.network - dropped1.network, busy1.main - dropped1.main};
    row("network thread", idle.network, dropped.network, busy.network, floor.network);
    row("main thread", idle.main, dropped.main, busy.main, floor.main);
    row("both", idle.network + idle.main, dropped.network + dropped.main, busy.network + busy.main,
        floor.network + floor.main);
    std::printf(
        "(floor: a thread of this benchmark receiving the same datagrams and handing each\n"
        " to its main thread as a queued call that does nothing)\n");
    std::printf("triggers fired: %d (frames %u to %u)\n", fired, kFirstFrame,
                kFirstFrame + seconds * kPerSecond - 1);
    const double cost = Percent(busy.network + busy.main, seconds);
    std::printf(
        "goal: network and main thread together under 1 %% of one core: %s (%.3f %%; "
        "the floor alone %.3f %%)\n",
        cost < 1.0 ? "met" : "MISSED", cost, Percent(floor.network + floor.main, seconds));
    program.Terminate(10000);
    return cost < 1.0 ? 0 : 2;
}
