#pragma once
// The interpreter of one script engine: loads a script, runs it one
// statement per step and reacts to events, stops and pulses. It never blocks:
// every statement ends by asking its host for the next step, by changing the
// host's pulse interval, or by waiting for an event. All of it runs on the
// owning script thread only (no lock).

#include <QString>
#include <QStringList>
#include <cstdint>

#include "script/ScriptLoader.h"

// Event kinds carried by the event message (kind, value).
namespace scriptevent {
constexpr int None = 0;
constexpr int Queue = 1;
constexpr int Video = 2;
constexpr int Fader = 3;
constexpr int Network = 4;
constexpr int Stick = 5;
constexpr int Input = 6;

// "NONE", "QUEUE", ... "INPUT", else "UNKNOWN".
QString Name(int kind);
// Kind of an upper-case name accepted by WAIT (QUEUE..INPUT), else None.
int KindOf(const QString& name);
}  // namespace scriptevent

// What the interpreter needs from the thread that runs it.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual int EngineNumber() const = 0;
    // Queue the next step behind whatever the thread has already received.
    virtual void RequestStep() = 0;
    virtual uint32_t PulseInterval() const = 0;
    // Sets the idle interval; a change is announced by the diagnostic message.
    virtual void ChangePulseInterval(uint32_t ms) = 0;
    // Runs a command line; false when no command of that name exists.
    virtual bool ExecuteCommand(const QString& scriptName, const QString& text) = 0;
    virtual void ScriptStarted() = 0;
    virtual void ScriptStopped() = 0;
};

class ScriptRunner {
  public:
    explicit ScriptRunner(ScriptHost& host) : m_host(host) {}

    // Replace the current script. Nothing happens for an empty path or list.
    void LoadFile(const QString& path, const QString& name, bool popup);
    void LoadLines(const QStringList& lines, const QString& name, bool popup);

    void Step();
    // An event: continues the script when it waits for exactly this one.
    void Event(int kind, int value);
    // The pulse interval passed: a sleep is over.
    void Pulse();
    // Stop without the "finished" line (variables, labels, pools stay).
    void Stop();
    // Stop, then "Script finished: %1".
    void Finish();

    const LoadedScript& Script() const { return m_script; }
    bool Loaded() const { return !m_script.statements.isEmpty(); }
    int WaitKind() const { return m_waitKind; }
    int WaitValue() const { return m_waitValue; }

  private:
    bool BeginLoad(const QString& name, bool popup);
    void EndLoad(scriptload::LoadStatus status, bool wasLoaded);
    void ClearPending();
    void Continue();
    // Error report for the running statement, then finish.
    void Fail(const QString& message);
    void RunCommand();

    // Statement handlers; tokens are upper case, keyword first.
    void DoRecycle(const QStringList& t);
    void DoExit(const QStringList& t);
    void DoSleep(const QStringList& t);
    void DoJump(const QStringList& t);
    void DoSet(const QStringList& t);
    void DoInc(const QStringList& t);
    void DoDec(const QStringList& t);
    void DoFetch(const QStringList& t);
    void DoShuffle(const QStringList& t);
    void DoRandom(const QStringList& t);
    void DoCompare(const QStringList& t);
    void DoWait(const QStringList& t);
    void LogVariable(const char* format, const QString& name, bool declared, int32_t value);

    struct StatementKind {
        const char* keyword;
        int minTokens;
        void (ScriptRunner::*handler)(const QStringList&);
    };
    static const StatementKind kStatements[];

    ScriptHost& m_host;
    LoadedScript m_script;
    ScriptStatement m_current;  // the statement being run
    bool m_moreToRun = false;   // a statement follows the current one
    int m_waitKind = scriptevent::None;
    int m_waitValue = 0;
};

// 0..32767 from a generator seeded once from the clock; any thread.
int ScriptRandom();
