/*
 * Implements the station's operations and its thread hooks. Operations called from any thread
 * store their parameters under m_requestLock, adjust the sync group, and post a message that the
 * station thread handles in OnMessage. OnStart builds the surface, both players, the overlay, the
 * fader and the script engine, publishing the shared parts under their locks. OnFinish takes those
 * parts back out under the same locks and only then stops and frees them. Overlay edits run inside
 * WithOverlay and post RenderOverlay, so the drawing itself happens on the station thread.
 */
#include "playback/PlayStation.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/ScreenSurface.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "script/ScriptThread.h"

// Any number outside 1..32, 0 included, gives "None": 5 gives "Group 5", 33 gives "None".
QString SyncGroupText(int group) {
    if (group <= 0 || group > 32)
        return QStringLiteral("None");
    return QStringLiteral("Group %1").arg(group);
}

PlayStation::PlayStation(const QString& name, int index)
    : SystemThread(name, kInfinite), m_index(index) {
    m_record.name = name;
}

PlayStation::~PlayStation() = default;

// ---- Operations (any thread) ----

void PlayStation::ApplyScreen(const ScreenRecord& record) {
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        m_record = record;
        m_recordApplied = true;
    }
    SetName(record.name);
    // Resize is posted before Wipe because Wipe with wParam 0 fills with m_wipeColor, which Resize
    // takes from the new record, as long as messages are handled in posting order.
    Post(stationmsg::Resize);
    Post(stationmsg::Wipe, 0);
}

void PlayStation::Play(const QString& file, player::Time start, player::Time end, uint32_t volume,
                       bool loop, int sync) {
    // An empty file or a closing station returns before anything is stored, so no sync group is
    // joined.
    if (file.isEmpty() || m_closing.load())
        return;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        // This overwrites a request the station thread has not yet taken.
        m_playRequest = {file, start, end, volume, loop};
    }
    // The group is joined before posting, so PlayMode on the station thread already sees it when
    // the file launches.
    SetSyncGroup(sync);
    Post(stationmsg::Play);
}

void PlayStation::Queue(const QString& file, player::Time start, player::Time end, uint32_t volume,
                        bool loop) {
    if (file.isEmpty() || m_closing.load())
        return;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        m_queueRequest = {file, start, end, volume, loop};
    }
    Post(stationmsg::Queue);
}

void PlayStation::FadeTo(const QString& file, player::Time start, player::Time end, uint32_t volume,
                         bool loop, int sync, int step, uint32_t delay) {
    if (file.isEmpty() || m_closing.load())
        return;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        m_fadeRequest = {file, start, end, volume, loop};
    }
    SetSyncGroup(sync);
    // The raw step and delay travel in the message, and OnFadeRequest clamps them.
    Post(stationmsg::FadeTo, static_cast<uintptr_t>(step), static_cast<intptr_t>(delay));
}

void PlayStation::Stop() {
    // The group is left at once, so other members stop waiting for this screen before the stop is
    // handled.
    LeaveSyncGroup();
    Post(stationmsg::Stop);
}

bool PlayStation::ShowImage(const QString& path) {
    QImage image = ImageWindow::LoadImageFile(path);
    if (image.isNull())
        return false;
    if (!WithOverlay([&](ImageWindow* overlay) { overlay->SetImageLayer(image); }))
        return false;
    Post(stationmsg::RenderOverlay);
    return true;
}

void PlayStation::SetOverlayColor(int alpha, int red, int green, int blue) {
    WithOverlay([&](ImageWindow* overlay) {
        overlay->SetColorLayer(ImageWindow::kColorAlpha, alpha, red, green, blue);
    });
    Post(stationmsg::RenderOverlay);
}

void PlayStation::ClearOverlayColor() {
    WithOverlay([](ImageWindow* overlay) { overlay->ClearLayers(); });
    Post(stationmsg::RenderOverlay);
}

void PlayStation::SetOverlayText(const QString& text) {
    WithOverlay([&](ImageWindow* overlay) { overlay->SetText(text); });
    Post(stationmsg::RenderOverlay);
}

void PlayStation::FadeOut(const QColor& colour, int step, uint32_t delay) {
    WithFader([&](FaderThread* fader) {
        fader->StartColorFade(colour, FaderThread::ClampStep(step), FaderThread::ClampDelay(delay),
                              FaderThread::kModeOut);
    });
}

void PlayStation::FadeIn(const QColor& colour, int step, uint32_t delay) {
    WithFader([&](FaderThread* fader) {
        fader->StartColorFade(colour, FaderThread::ClampStep(step), FaderThread::ClampDelay(delay),
                              FaderThread::kModeIn);
    });
}

ScreenRecord PlayStation::Record() const {
    std::lock_guard<std::mutex> g(m_requestLock);
    return m_record;
}

void PlayStation::Renumber(int index) {
    {
        // Raising m_syncJoins makes LeaveSyncGroupOf ignore files launched under earlier joins.
        std::lock_guard<std::mutex> g(m_syncLock);
        // The masks are cleared whole by the table's writer: only the
        // station's own membership is dropped here.
        m_syncGroup.store(0);
        ++m_syncJoins;
        m_index.store(index);
    }
    // The thread then lets a file held at its start for the dropped group play alone.
    Post(stationmsg::GroupDropped);
    WithFader([index](FaderThread* fader) { fader->SetScreenNumber(index + 1); });
    WithScriptEngine([index](ScriptThread* engine) { engine->SetScreenNumber(index + 1); });
}

void PlayStation::Retire() {
    // m_closing is set first, so a Play arriving during the leave returns without joining.
    m_closing.store(true);
    LeaveSyncGroup();
}

// ---- Thread hooks ----

void PlayStation::OnStart() {
    const QString name = Name();
    const int screen = m_index.load() + 1;
    m_surface = new ScreenSurface(name);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        m_players[slot] = new VideoPlayer(this, m_surface,
                                          name + QStringLiteral(" Video %1").arg(slot + 1), slot);
        // A finished slot starts the queued file on the shared clock at the instant it ended.
        m_players[slot]->SetEndNotice([this](uint32_t ended, uint64_t clockNs) {
            StartQueuedAt(static_cast<int>(ended), clockNs);
        });
    }
    auto* overlay = new ImageWindow(m_surface, m_width, m_height);
    auto* fader = new FaderThread(name + " Fader", this, overlay, m_surface, screen);
    // The fader is started before it is published, so WithFader never reaches one that has not
    // started.
    fader->Start();
    {
        std::lock_guard<std::mutex> g(m_partsLock);
        m_overlay = overlay;
        m_fader = fader;
    }
    auto* script = new ScriptThread(name + " Script", screen);
    script->Start();
    {
        std::lock_guard<std::mutex> g(m_scriptLock);
        m_script = script;
    }
    PublishStatus();
}

void PlayStation::OnFinish() {
    // A play that raced the close may have joined a group after OnClose left it.
    LeaveSyncGroup();
    // The players are closed and deleted first, and PublishStatus then reports them as gone.
    for (VideoPlayer*& p : m_players) {
        p->CloseSession(player::Closed);
        delete p;
        p = nullptr;
    }
    PublishStatus();
    ScriptThread* script;
    {
        std::lock_guard<std::mutex> g(m_scriptLock);
        // Each part is nulled under its lock, so WithScriptEngine and WithFader skip it, and the
        // up to 5000 ms stop then waits outside the lock.
        script = std::exchange(m_script, nullptr);
    }
    script->Stop(5000, msg::Quit);
    SystemThread::Dispose(script);
    FaderThread* fader;
    ImageWindow* overlay;
    {
        std::lock_guard<std::mutex> g(m_partsLock);
        fader = std::exchange(m_fader, nullptr);
        overlay = std::exchange(m_overlay, nullptr);
    }
    fader->SetRunning(false);
    fader->Stop(5000);
    SystemThread::Dispose(fader);
    delete overlay;
    delete m_surface;  // the window goes on the GUI thread later; nothing waits for it
    m_surface = nullptr;
}

void PlayStation::OnMessage(const ThreadMessage& message) {
    // A message is treated as a player report only when it is not a request, and status is
    // republished after either kind.
    if (!HandleRequest(message))
        HandleReport(message);
    PublishStatus();
}
