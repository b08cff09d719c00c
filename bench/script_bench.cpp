// A script loop without SLEEP (":A" / "JUMP A") in the real program: how
// many statements a second it runs on the system engine, on a screen's
// engine and on both at once, and what it costs the command port meanwhile.
// The baseline is the same program with no script running, measured in the
// same run: rounds alternate idle, system loop, screen loop, both loops, so
// that a change of machine load hits every case alike.
//
// Statements are counted from the program's own log: each JUMP logs
// "Script logical jump(A): <script>" with the time it ran (debug logging off,
// the default, so one line per statement). Lines the log window could not
// keep up with are dropped by the program and counted in a warning; a phase's
// dropped lines are counted in by the share of loop lines among the lines of
// that phase that were written, and their number is printed beside the rate.
// Nothing is pinned to a processor: the question is whether the loop, left
// to the scheduler, starves the rest. Printed for each case: "status" round
// trips (median, p99 over all rounds and p99 of each round, rate), the
// processor share of the program, its main thread (which writes the log)
// and the engine threads during the quiet spell, statements per second, and
// whether "terminate" stopped the loop (no statement logged once the log has
// settled, and how many were logged after "Handling Terminate").
//
//   script_bench [path/to/quilvane] [rounds]

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "udp_bench_client.h"
#include "udp_bench_peers.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kRoundTrips = 2000;     // status round trips per round
constexpr double kRateSeconds = 1.0;  // status commands kept in flight, per round
constexpr int kWindow = 16;           // ... this many at a time
constexpr int kQuietMs = 1000;        // loop running, no commands sent
constexpr int kSettleMs = 500;        // log unchanged this long: all written
constexpr const char* kJump = "Script logical jump(A): ";

// Milliseconds since local midnight, the clock of the log's "[hh:mm:ss.zzz]".
long NowMsOfDay() {
    const auto now = std::chrono::system_clock::now();
    const time_t seconds = std::chrono::system_clock::to_time_t(now);
    tm local{};
    localtime_r(&seconds, &local);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + ms;
}

struct LogLine {
    long ms = 0;  // when it was logged, milliseconds since local midnight
    std::string text;
};

// "[hh:mm:ss.zzz] LEVEL: text"; false for anything else.
bool ParseLine(const std::string& line, LogLine& out) {
    if (line.size() < 16 || line[0] != '[' || line[3] != ':' || line[6] != ':' || line[9] != '.' ||
        line[13] != ']')
        return false;
    const auto num = [&](size_t at, size_t n) { return std::atol(line.substr(at, n).c_str()); };
    out.ms = ((num(1, 2) * 60 + num(4, 2)) * 60 + num(7, 2)) * 1000 + num(10, 3);
    const size_t colon = line.find(": ", 15);
    if (colon == std::string::npos)
        return false;
    out.text = line.substr(colon + 2);
    return true;
}

// Everything the benchmark needs from the log, read as the program writes it.
class LogWatch {
  public:
    explicit LogWatch(std::string path) : m_path(std::move(path)) {}

    // Takes in the lines written since the last call; true when there were any.
    bool Poll() {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(m_offset);
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (chunk.empty())
            return false;
        m_offset += static_cast<std::streamoff>(chunk.size());
        m_partial += chunk;
        size_t begin = 0;
        for (size_t end; (end = m_partial.find('\n', begin)) != std::string::npos; begin = end + 1)
            Take(m_partial.substr(begin, end - begin));
        m_partial.erase(0, begin);
        return true;
    }
    // Polls until the log has not grown for kSettleMs.
    void Settle() {
        auto quietSince = Clock::now();
        while (Clock::now() - quietSince < std::chrono::milliseconds(kSettleMs)) {
            if (Poll())
                quietSince = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    const std::vector<long>& Jumps(const std::string& script) { return m_jumps[script]; }
    // Stamps of the "Handling Terminate" lines so far.
    const std::vector<long>& Terminates() const { return m_terminates; }
    // Stamps of the lines that are none of the above.
    const std::vector<long>& Others() const { return m_other; }
    // Log lines the program dropped, by the time of the warning that counts them.
    long DroppedBetween(long from, long to) const {
        long n = 0;
        for (const auto& [ms, count] : m_dropped) n += ms >= from && ms <= to ? count : 0;
        return n;
    }

  private:
    void Take(const std::string& raw) {
        LogLine line;
        if (!ParseLine(raw, line))
            return;
        if (line.text.rfind(kJump, 0) == 0) {
            m_jumps[line.text.substr(std::char_traits<char>::length(kJump))].push_back(line.ms);
        } else if (line.text == "Handling Terminate") {
            m_terminates.push_back(line.ms);
        } else if (line.text.find(" log lines dropped") != std::string::npos) {
            m_dropped.emplace_back(line.ms, std::atol(line.text.c_str()));
        } else {
            m_other.push_back(line.ms);
        }
    }

    std::string m_path;
    std::streamoff m_offset = 0;
    std::string m_partial;
    std::map<std::string, std::vector<long>> m_jumps;  // script -> stamps of its JUMPs
    std::vector<long> m_terminates;
    std::vector<std::pair<long, long>> m_dropped;  // (stamp, lines)
    std::vector<long> m_other;                     // stamps of all other lines
};

long CountBetween(const std::vector<long>& stamps, long from, long to) {
    return std::count_if(stamps.begin(), stamps.end(),
                         [&](long ms) { return ms >= from && ms <= to; });
}

// CPU time of a thread of the program, or of the whole program when tid is
// 0, in clock ticks; -1 when it cannot be read.
long CpuTicks(pid_t pid, pid_t tid) {
    const std::string process = "/proc/" + std::to_string(pid);
    const std::string path =
        tid == 0 ? process + "/stat" : process + "/task/" + std::to_string(tid) + "/stat";
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The fields after the command name in parentheses, from the 3rd (state)
    // on; utime and stime are the 14th and 15th.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        fields.push_back(line.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1;
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// Share of one processor used by the threads of `tids` over a spell.
struct CpuUse {
    std::vector<double> share;  // per tid, 0..1 of one processor
};

// Sleeps `ms` and returns the processor share each thread used meanwhile.
CpuUse MeasureCpu(pid_t pid, const std::vector<pid_t>& tids, int ms) {
    std::vector<long> before;
    for (pid_t t : tids) before.push_back(CpuTicks(pid, t));
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    CpuUse use;
    for (size_t i = 0; i < tids.size(); ++i) {
        const long after = CpuTicks(pid, tids[i]);
        use.share.push_back(after < 0 || before[i] < 0 ? 0.0 : (after - before[i]) / hz / seconds);
    }
    return use;
}

// One case (idle, or a kind of loop) and what was measured for it over all rounds.
struct Case {
    Case(std::string l, std::vector<int> e) : label(std::move(l)), engines(std::move(e)) {}
    std::string label;
    std::vector<int> engines;  // empty: idle; 0: system engine, 1: screen 1's engine
    Samples udp;
    std::vector<double> roundP99;           // status p99 of each round, microseconds
    long quietStatements = 0, quietMs = 0;  // loop alone
    long busyStatements = 0, busyMs = 0;    // loop while the commands were measured
    long dropped = 0;                       // log lines dropped in those phases
    long afterTerminate = 0;                // statements logged after "Handling Terminate"
    long stopMs = 0;                        // longest: last statement after it
    bool stopped = true;
    // Processor share while the loop ran alone: whole program, main thread
    // (it writes the log), each engine's thread; summed over the rounds.
    double cpuProgram = 0, cpuMain = 0, cpuEngines = 0;
    int rounds = 0;
};

std::string ScriptName(int engine, int round) {
    return (engine == 0 ? "sys" : "scr") + std::to_string(round);
}

bool WriteLoop(const std::string& home, const std::string& name) {
    std::ofstream f(home + "/" + name + ".TXT");
    f << ":A\nJUMP A\n";
    return static_cast<bool>(f);
}

void MeasureUdp(uint16_t port, Case& c) {
    Samples round;
    MeasureLatency(port, "status", kRoundTrips, round);
    MeasureRate(port, "status", kWindow, kRateSeconds, round);
    c.roundP99.push_back(round.Percentile(0.99));
    c.udp.roundTripUs.insert(c.udp.roundTripUs.end(), round.roundTripUs.begin(),
                             round.roundTripUs.end());
    c.udp.lost += round.lost;
    c.udp.sent += round.sent;
    c.udp.answered += round.answered;
    c.udp.seconds += round.seconds;
}

// The program's threads the benchmark watches.
struct Threads {
    pid_t pid = -1;  // also the main thread
    pid_t engine[2] = {-1, -1};
};

// One round of one case: start the loops, a quiet spell, the commands,
// terminate. The idle case only has the quiet spell and the commands.
bool Round(ProgramPeer& peer, LogWatch& log, const Threads& threads, Case& c, int round) {
    std::vector<std::string> names;
    for (int engine : c.engines) {
        const std::string name = ScriptName(engine, round);
        names.push_back(name);
        const std::string line = "script " + name + (engine ? " " + std::to_string(engine) : "");
        const std::string reply = AskOnce(peer.Port(), line);
        if (reply.rfind("[OK]", 0) != 0) {
            std::fprintf(stderr, "%s: %s", line.c_str(), reply.c_str());
            return false;
        }
    }
    const bool running = log.WaitFor(
        [&] {
            for (const std::string& n : names)
                if (log.Jumps(n).empty())
                    return false;
            return true;
        },
        10000);
    if (!running) {
        std::fprintf(stderr, "the loop did not start (%s)\n", c.label.c_str());
        return false;
    }
    std::vector<pid_t> watched = {0, threads.pid};  // the program, its main thread
    for (int engine : c.engines) watched.push_back(threads.engine[engine]);
    const long quietFrom = NowMsOfDay();
    const CpuUse cpu = MeasureCpu(threads.pid, watched, kQuietMs);
    const long quietTo = NowMsOfDay();
    MeasureUdp(peer.Port(), c);
    const long busyTo = NowMsOfDay();
    ++c.rounds;
    c.cpuProgram += cpu.share[0];
    c.cpuMain += cpu.share[1];
    for (size_t i = 2; i < cpu.share.size(); ++i) c.cpuEngines += cpu.share[i];
    if (c.engines.empty())
        return true;

    const size_t terminatesBefore = log.Terminates().size();
    if (AskOnce(peer.Port(), "terminate").rfind("[OK] terminate", 0) != 0) {
        std::fprintf(stderr, "terminate was not answered\n");
        return false;
    }
    log.WaitFor([&] { return log.Terminates().size() > terminatesBefore; }, 10000);
    log.Settle();
    if (log.Terminates().size() <= terminatesBefore) {
        std::fprintf(stderr, "no \"Handling Terminate\" in the log\n");
        return false;
    }
    const long terminated = log.Terminates().back();
    std::vector<size_t> counts;
    for (const std::string& n : names) counts.push_back(log.Jumps(n).size());
    // Still running, it would go on logging.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    log.Settle();
    // Statements of a phase: the loop lines written, plus the phase's dropped
    // lines in the proportion of loop lines among the lines written.
    const auto statements = [&](long from, long to) {
        long shown = 0;
        for (const std::string& n : names) shown += CountBetween(log.Jumps(n), from, to);
        const long others = CountBetween(log.Others(), from, to);
        const long dropped = log.DroppedBetween(from, to);
        c.dropped += dropped;
        return shown + (shown + others > 0 ? dropped * shown / (shown + others) : 0);
    };
    c.quietStatements += statements(quietFrom, quietTo);
    c.busyStatements += statements(quietTo + 1, busyTo);
    c.quietMs += quietTo - quietFrom;
    c.busyMs += busyTo - quietTo;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<long>& jumps = log.Jumps(names[i]);
        c.stopped = c.stopped && jumps.size() == counts[i];
        c.afterTerminate += CountBetween(jumps, terminated + 1, 24L * 3600 * 1000);
        if (!jumps.empty())
            c.stopMs = std::max(c.stopMs, std::max(0L, jumps.back() - terminated));
    }
    return true;
}

void Print(const Case& c, const Case* idle) {
    const Samples& s = c.udp;
    std::printf("%-20s status median %6.1f us  p99 %7.1f us  %6.0f commands/s  lost %ld",
                c.label.c_str(), s.Percentile(0.5), s.Percentile(0.99), s.PerSecond(), s.lost);
    if (idle) {
        const Samples& b = idle->udp;
        std::printf("   median x%.2f  p99 x%.2f  rate x%.2f", s.Percentile(0.5) / b.Percentile(0.5),
                    s.Percentile(0.99) / b.Percentile(0.99), s.PerSecond() / b.PerSecond());
    }
    std::printf("\n%-20s p99 by round:", "");
    for (double p : c.roundP99) std::printf(" %.1f", p);
    const double n = c.rounds ? c.rounds : 1;
    std::printf(" us; CPU in the quiet spell: program %.0f%% of a processor, main thread %.0f%%",
                100 * c.cpuProgram / n, 100 * c.cpuMain / n);
    if (!c.engines.empty())
        std::printf(", engine threads %.0f%%", 100 * c.cpuEngines / n);
    std::printf("\n");
    if (c.engines.empty())
        return;
    const double perEngine = static_cast<double>(c.engines.size());
    std::printf("%-20s statements/s per engine: %.0f alone, %.0f while commands were measured", "",
                c.quietMs ? c.quietStatements * 1000.0 / c.quietMs / perEngine : 0.0,
                c.busyMs ? c.busyStatements * 1000.0 / c.busyMs / perEngine : 0.0);
    std::printf("; log lines dropped: %ld\n", c.dropped);
    std::printf(
        "%-20s terminate: %s, %ld statements logged after \"Handling Terminate\", "
        "the last %ld ms after it\n",
        "", c.stopped ? "loop stopped" : "LOOP STILL RUNNING", c.afterTerminate, c.stopMs);
}
}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : QUILVANE_BUILD_DIR "/quilvane";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    ProgramPeer peer(program, false, 1);
    if (!peer.WaitReady(20000)) {
        std::fprintf(stderr, "program did not answer on its command port: %s\n", program.c_str());
        return 1;
    }
    LogWatch log(peer.LogPath());
    // Screen 1's engine exists once its station runs.
    const bool screenReady = log.WaitFor(
        [&] { return AskOnce(peer.Port(), "status").find("SCREEN=1") != std::string::npos; },
        20000);
    Threads threads;
    threads.pid = peer.ThreadNamed("quilvane");
    threads.engine[0] = peer.ThreadNamed("Script");
    threads.engine[1] = peer.ThreadNamed("Screen 1 Script");
    if (!screenReady || threads.pid < 0 || threads.engine[0] < 0 || threads.engine[1] < 0) {
        std::fprintf(stderr, "screen 1 or the program's threads did not come up\n");
        return 1;
    }
    std::printf("processors: %u, nothing pinned; reply: %s", std::thread::hardware_concurrency(),
                AskOnce(peer.Port(), "status").c_str());

    std::vector<Case> cases = {{"idle (baseline)", {}},
                               {"system engine loop", {0}},
                               {"screen engine loop", {1}},
                               {"both engines loop", {0, 1}}};
    for (int round = 0; round < rounds; ++round) {
        for (int engine : {0, 1})
            if (!WriteLoop(peer.Home(), ScriptName(engine, round)))
                return 1;
        for (Case& c : cases)
            if (!Round(peer, log, threads, c, round))
                return 1;
    }
    std::printf(
        "%d rounds, each: %.1f s quiet spell, %d status round trips, %.1f s with %d in flight\n",
        rounds, kQuietMs / 1000.0, kRoundTrips, kRateSeconds, kWindow);
    bool allStopped = true;
    for (const Case& c : cases) {
        Print(c, c.engines.empty() ? nullptr : &cases.front());
        allStopped = allStopped && c.stopped;
    }
    std::printf("log lines dropped by the program in the whole run: %ld\n",
                log.DroppedBetween(0, 24L * 3600 * 1000));
    return allStopped ? 0 : 2;
}
