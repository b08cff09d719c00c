/*
 * Runs scripts on a worker thread that owns a ScriptRunner and a TaskEngine. Starters on other
 * threads queue a StartRequest under m_lock and post a start message. The worker loads one request
 * per message and publishes the script's name and size for CurrentScript. The runner keeps itself
 * going by asking for Step messages tagged with m_generation. Each load and each stop moves that
 * tag on, so steps left for an earlier script are dropped.
 */
#include "script/ScriptThread.h"

#include "command/TaskEngine.h"
#include "platform/Log.h"
#include "platform/MainHub.h"

ScriptThread::ScriptThread(const QString& name, int engineNumber)
    : SystemThread(name, kInfinite),
      m_engineNumber(engineNumber),
      m_engine(std::make_unique<TaskEngine>(engineNumber)) {}

ScriptThread::~ScriptThread() = default;

void ScriptThread::SetScreenNumber(int number) {
    m_engineNumber.store(number);
    m_engine->SetFixedScreen(number);
}

bool ScriptThread::Hand(StartRequest&& request, uint32_t message) {
    std::lock_guard<std::mutex> g(m_lock);
    // With eight requests waiting, the oldest is dropped but its start message still arrives. For
    // example, with nine starts before the worker runs, requests two to nine load in order and the
    // ninth message finds the queue empty.
    if (m_requests.size() >= kMaxPendingStarts) {
        // A newer start would replace it anyway; keep memory bounded under a flood.
        SystemLog(QtWarningMsg, "Script start replaced before it ran: %1", m_requests.front().name);
        m_requests.pop_front();
    }
    m_requests.push_back(std::move(request));
    // Posted under the lock, so requests and messages are queued in the same order.
    if (Post(message))
        return true;
    // Post failed, so the request just added is taken back under the same lock; no later start
    // message can load it.
    m_requests.pop_back();
    return false;
}

bool ScriptThread::StartFromFile(const QString& path, const QString& scriptName, bool popup) {
    StartRequest r;
    r.fromFile = true;
    r.path = path;
    r.name = scriptName;
    r.popup = popup;
    return Hand(std::move(r), scriptmsg::StartFile);
}

bool ScriptThread::StartFromLines(const QStringList& lines, const QString& scriptName, bool popup) {
    StartRequest r;
    r.lines = lines;
    r.name = scriptName;
    r.popup = popup;
    return Hand(std::move(r), scriptmsg::StartLines);
}

ScriptThread::Activity ScriptThread::CurrentScript() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_published;
}

void ScriptThread::Publish() {
    // The runner's script is read outside the lock, since only the worker touches it; the lock
    // covers just the assignment.
    Activity now{m_runner.Script().name, static_cast<int>(m_runner.Script().statements.size())};
    std::lock_guard<std::mutex> g(m_lock);
    m_published = std::move(now);
}

void ScriptThread::LoadNext() {
    StartRequest r;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_requests.empty())
            return;  // dropped as replaced
        // The request is moved out under the lock and loaded after the lock is released, so
        // starters are not held up while a file loads.
        r = std::move(m_requests.front());
        m_requests.pop_front();
    }
    // An empty source loads nothing and leaves the running script alone.
    if (r.fromFile ? r.path.isEmpty() : r.lines.isEmpty())
        return;
    ++m_generation;
    if (r.fromFile)
        m_runner.LoadFile(r.path, r.name, r.popup);
    else
        m_runner.LoadLines(r.lines, r.name, r.popup);
    Publish();
}

void ScriptThread::OnMessage(const ThreadMessage& message) {
    switch (message.message) {
        case scriptmsg::StartLines:
        case scriptmsg::StartFile:
            LoadNext();
            break;
        case scriptmsg::Stop:
            m_runner.Stop();
            break;
        case scriptmsg::Step:
            // For example, a Step posted with generation 3 that arrives after a load moved the
            // generation to 4 is ignored.
            if (message.wParam != m_generation)
                break;  // queued for an earlier script
            m_statementsRun.fetch_add(1, std::memory_order_relaxed);
            m_runner.Step();
            break;
        case scriptmsg::Event:
            m_runner.Event(static_cast<int>(message.wParam), static_cast<int>(message.lParam));
            break;
        default:
            break;
    }
}

void ScriptThread::OnPulse(uint64_t) {
    m_runner.Pulse();
}

void ScriptThread::RequestStep() {
    // Once the owner has begun stopping the thread, the chain of steps ends
    // so the queue drains and the quit message can take effect.
    if (IsRunning())
        m_sawRunning = true;
    else if (m_sawRunning)
        return;
    Post(scriptmsg::Step, m_generation);
}

bool ScriptThread::ExecuteCommand(const QString& scriptName, const QString& text) {
    return m_engine->ExecuteCommand(0, scriptName.toUtf8(), 0, text.toUtf8());
}

void ScriptThread::ScriptStarted() {
    Publish();
    // Publishing first means a window reacting to this message already reads the new script.
    PostMainWindow(code::ScriptStarted, static_cast<uintptr_t>(m_engineNumber.load()));
}

void ScriptThread::ScriptStopped() {
    // Moving the generation here means a Step left from the stopped script never runs.
    ++m_generation;
    Publish();
    PostMainWindow(code::ScriptStopped, static_cast<uintptr_t>(m_engineNumber.load()));
}
