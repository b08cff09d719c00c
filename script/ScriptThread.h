#pragma once
// A script engine: a worker thread that runs one script at a time. The
// system engine ("Script", number 0) runs scripts started without a screen;
// each screen has an engine of its own numbered after the screen. Other
// threads start scripts through StartFromFile/StartFromLines, which hand the
// request over under a lock and then post the start message, and read the
// running script's name and size for the "Active Scripts" list.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/SystemThread.h"
#include "script/ScriptRunner.h"

class TaskEngine;

// Messages a script engine accepts.
namespace scriptmsg {
constexpr uint32_t StartLines = 0x8191;  // load the lines handed over
constexpr uint32_t StartFile = 0x8192;   // load the file handed over
constexpr uint32_t Stop = 0x8193;        // stop the script
constexpr uint32_t Step = 0x8194;        // run one statement (wParam: script generation)
constexpr uint32_t Event = 0x8195;       // wParam: event kind, lParam: value
}  // namespace scriptmsg

class ScriptThread : public SystemThread, private ScriptHost {
  public:
    // Requests handed over but not yet loaded; older ones are dropped beyond this.
    static constexpr size_t kMaxPendingStarts = 8;

    ScriptThread(const QString& name, int engineNumber);
    ~ScriptThread() override;

    // Any thread. False when the engine is not running.
    bool StartFromFile(const QString& path, const QString& scriptName, bool popup);
    bool StartFromLines(const QStringList& lines, const QString& scriptName, bool popup);
    bool StopScript() { return Post(scriptmsg::Stop); }
    bool PostEvent(int kind, int value) {
        return Post(scriptmsg::Event, static_cast<uintptr_t>(kind), value);
    }

    int EngineNumber() const override { return m_engineNumber.load(); }
    // Any thread: the screen this engine belongs to was renumbered; commands
    // without a screen of their own go to the new number from now on.
    void SetScreenNumber(int number);
    // The thread's own pulse, also what the interpreter sleeps with.
    uint32_t PulseInterval() const override { return SystemThread::PulseInterval(); }
    void ChangePulseInterval(uint32_t ms) override { SystemThread::ChangePulseInterval(ms); }

    // Any thread: the script as last published by the engine (name, and the
    // number of statements loaded; 0 = idle).
    struct Activity {
        QString name;
        int statements = 0;
    };
    Activity CurrentScript() const;
    QString ScriptName() const { return CurrentScript().name; }
    int StatementCount() const { return CurrentScript().statements; }
    // Statements run since the engine started (diagnostics and benchmarks).
    uint64_t StatementsRun() const { return m_statementsRun.load(std::memory_order_relaxed); }

  protected:
    void OnMessage(const ThreadMessage& message) override;
    void OnPulse(uint64_t count) override;

  private:
    struct StartRequest {
        bool fromFile = false;
        QString path;
        QStringList lines;
        QString name;
        bool popup = false;
    };

    bool Hand(StartRequest&& request, uint32_t message);
    void LoadNext();
    void Publish();

    // ScriptHost, called by the runner on this thread.
    void RequestStep() override;
    bool ExecuteCommand(const QString& scriptName, const QString& text) override;
    void ScriptStarted() override;
    void ScriptStopped() override;

    std::atomic<int> m_engineNumber;  // written by SetScreenNumber, read by any thread

    // Worker thread only.
    std::unique_ptr<TaskEngine> m_engine;
    ScriptRunner m_runner{*this};
    // Tags each step message; a load or stop moves it on, so steps queued for
    // an earlier script are dropped instead of running a second chain.
    uintptr_t m_generation = 0;
    bool m_sawRunning = false;
    std::atomic<uint64_t> m_statementsRun{0};  // written by the worker, read by any thread

    // Hand-over from starters and the published state, guarded by m_lock.
    mutable std::mutex m_lock;
    std::deque<StartRequest> m_requests;
    Activity m_published;
};

// Posts the stop message to the system engine and to every screen engine.
void StopAllScripts();
// Posts the event (kind, value) to the system engine and to every screen engine.
void BroadcastEvent(int kind, int value);

// One script engine as the "Active Scripts" lists show it: "System" or
// "Screen n", and the name of its script while it has statements loaded,
// else "Idle".
struct EngineScript {
    QString engine;
    QString script;
};
// Any thread: the system engine first, then every screen's engine in screen order.
QList<EngineScript> ActiveScripts();
