// The station's thread messages: requests from other threads and the
// reports of its two players.
#include <malloc.h>

#include <algorithm>

#include "app/Globals.h"
#include "platform/Log.h"
#include "platform/ScreenSurface.h"
#include "playback/Events.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"
#include "script/ScriptThread.h"

namespace sm = stationmsg;

namespace {
bool Prepared(int state) {
    return state == player::Ready || state == player::Paused || state == player::Started;
}
}  // namespace

bool PlayStation::BothClosed() const {
    return m_players[0]->State() == player::Closed && m_players[1]->State() == player::Closed;
}

// A closing station starts nothing new: each file it started would have to
// be stopped again before the thread may end, and the owner waits for that
// end only so long.
bool PlayStation::RefusedWhileClosing(const ThreadMessage& m) {
    if (!m_closing.load())
        return false;
    switch (m.message) {
        case sm::Play:
        case sm::FadeTo:
        case sm::Queue:
        case sm::Seek:
        case sm::Resume:
        case sm::Restart:
            SystemLog(QtInfoMsg, "%1 is closing: request %2 ignored", Name(), HexCode(m.message));
            LeaveSyncGroup();  // a play may have joined one on its way here
            return true;
        default:
            return false;
    }
}

bool PlayStation::HandleRequest(const ThreadMessage& m) {
    if (RefusedWhileClosing(m))
        return true;
    switch (m.message) {
        case sm::Close:
            OnClose();
            return true;
        case sm::RenderOverlay:
            m_overlay->RenderOverlay();
            return true;
        case sm::Resize:
            Resize();
            return true;
        case sm::LeaveKiosk:
            // Only the window band changes: the slot on air stays on top.
            m_surface->SetKiosk(false);
            m_stacking = stacking::Unset;
            Restack(m_activeSlot, true);
            return true;
        case sm::CrossFadeDone:
            OnCrossFadeDone();
            return true;
        case sm::Wipe: {
            QColor colour = m.wParam ? QColor::fromRgba(static_cast<QRgb>(m.lParam)) : m_wipeColor;
            m_surface->FillLayer(m_activeSlot, colour);
            return true;
        }
        case sm::Play: {
            {
                std::lock_guard<std::mutex> g(m_requestLock);
                m_slots[m_activeSlot] = m_playRequest;
            }
            if (Active()->State() == player::Closed)
                Launch(m_activeSlot, PlayMode());
            else
                m_pendingPlay = true;
            return true;
        }
        case sm::FadeTo:
            OnFadeRequest(m);
            return true;
        case sm::Stop:
            OnStopRequest();
            return true;
        case sm::Seek: {
            const int64_t position =
                (static_cast<int64_t>(m.lParam) << 32) | static_cast<uint32_t>(m.wParam);
            if (Prepared(Active()->State()))
                Active()->SeekTo(position);  // at or beyond the duration: ignored
            return true;
        }
        case sm::Pause:
            Active()->Pause();
            return true;
        case sm::Resume:
            Active()->Resume();
            return true;
        case sm::Restart:
            if (Prepared(Active()->State()))
                Active()->Restart(m.wParam == sm::kGroupRelease ? static_cast<uint64_t>(m.lParam)
                                                                : 0);
            return true;
        case sm::Volume:
            Active()->SetVolume(static_cast<uint32_t>(m.wParam));
            return true;
        case sm::GroupDropped:
            ReleaseHeldStart();
            return true;
        case sm::Queue:
            OnQueueRequest();
            return true;
        default:
            return false;
    }
}

namespace {
// A closed file's pipeline has been freed by the time its report arrives
// (its session went with the status published after the close). Decoders
// and demuxers allocate from many short-lived streaming threads, so the
// freed memory lies scattered over the allocator's per-thread arenas; giving
// the free pages back to the system after each file keeps a kiosk that
// plays thousands of files a day at the size it had after its first ones.
void ReleaseFreedMemory() {
    ::malloc_trim(0);
}
}  // namespace

// A group member waits at its start (or at its loop's start) until the
// group releases it. A station whose group was taken away from outside (a
// renumbering empties every group) would wait for ever: it plays on alone.
void PlayStation::ReleaseHeldStart() {
    if (m_syncGroup.load() == 0 && Active()->State() == player::Ready)
        Active()->Restart(0);
}

bool PlayStation::HandleReport(const ThreadMessage& m) {
    const int slot = static_cast<int>(m.wParam & 1);
    switch (m.message) {
        case player::msg::SessionEvent:
            m_players[slot]->HandleSessionEvents(static_cast<uint64_t>(m.lParam));
            return true;
        case player::msg::ReadyReport:
            if (const int group = m_syncGroup.load(); group != 0)
                SyncCheck(group, true);
            else if (slot == m_activeSlot)
                ReleaseHeldStart();
            return true;
        case player::msg::EndedReport:
            OnPlayerEnded(slot);
            ReleaseFreedMemory();
            return true;
        case player::msg::FailedReport:
            SystemLog(QtInfoMsg, "FAIL STATE[0]:%1 STATE[1]:%2", m_players[0]->State(),
                      m_players[1]->State());
            OnPlayerClosed(slot, true);
            ReleaseFreedMemory();
            return true;
        case player::msg::QueueStarted:
            RaiseEvent(event::Queue, m_index.load() + 1);
            return true;
        case player::msg::StoppedReport:
            SystemLog(QtInfoMsg, "STOP STATE[0]:%1 STATE[1]:%2", m_players[0]->State(),
                      m_players[1]->State());
            OnPlayerClosed(slot, false);
            ReleaseFreedMemory();
            return true;
        default:
            return false;
    }
}

void PlayStation::Resize() {
    ScreenRecord r;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        r = m_record;
    }
    const QString name = r.name;
    m_audio = r.audio;
    m_wipeColor = r.color;
    m_wipe = r.wipe;
    m_left = r.left;
    m_top = r.top;
    m_width = r.width;
    m_height = r.height;
    m_fader->SetName(name + " Fader");
    WithScriptEngine([&](ScriptThread* engine) { engine->SetName(name + " Script"); });
    SystemLog(QtDebugMsg, "RESIZE:%1 X:%2 Y:%3 W:%4 H:%5", name, m_left, m_top, m_width, m_height);
    m_surface->SetTitle(name);
    m_surface->SetBlankColor(m_wipeColor);
    m_surface->SetGeometry(QRect(m_left, m_top, m_width, m_height));
    m_surface->Show();
    for (int slot = 0; slot < 2; ++slot) {
        m_players[slot]->SetName(name + QStringLiteral(" Video %1").arg(slot + 1));
        m_players[slot]->SetVideoSize(m_width, m_height);
        InvalidateLayer(slot);
    }
    if (m_overlay->ResizeOverlay(m_width, m_height))
        m_overlay->RenderOverlay();
    // The slot on air stays on air: a new rectangle does not change what plays.
    m_stacking = stacking::Unset;
    Restack(m_activeSlot, true);
}

// Shows `slot` above the other video layer (full: also re-applies kiosk mode).
void PlayStation::Restack(int slot, bool full) {
    const int wanted = slot == 0 ? stacking::SlotZeroOnTop : stacking::SlotOneOnTop;
    if (full || m_stacking != wanted)
        m_surface->SetKiosk(app::kioskMode.load());
    m_surface->SetVideoLayers(wanted, slot == 0 ? 255 : 0, slot == 0 ? 0 : 255);
    m_stacking = wanted;
}

void PlayStation::Launch(int slot, int mode) {
    const SlotRequest& p = m_slots[slot];
    m_slotJoin[slot] = mode == player::Sync ? SyncJoins() : 0;
    m_players[slot]->PlayVideoFile(p.file, m_audio, p.start, p.end, p.volume, p.loop, mode);
    WatchOpening();
}

void PlayStation::SlotFinished(int slot) {
    if (const uint64_t join = std::exchange(m_slotJoin[slot], 0))
        LeaveSyncGroupOf(join);
}

// The cross-fade goes towards the idle slot once that slot is free: one
// still closing (the slot that faded out last time is stopped after its
// fade, so a fadeto right after a FADER event meets it closing) or holding
// another file is stopped first, and the fade starts when it has closed.
// Fading towards a slot that cannot play would fade the screen to nothing.
void PlayStation::OnFadeRequest(const ThreadMessage& m) {
    const int idle = m_activeSlot ^ 1;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        m_slots[idle] = m_fadeRequest;
    }
    m_fadeStep = FaderThread::ClampStep(static_cast<int>(m.wParam));
    m_fadeDelay = FaderThread::ClampDelay(static_cast<uint32_t>(m.lParam));
    // The fade replaces a file queued in the idle slot.
    m_pendingSwap = false;
    m_loadQueuedOnClose = false;
    m_fadeOnClose = true;
    if (Idle()->State() == player::Closed) {
        StartPendingFade();
        return;
    }
    Idle()->Stop();  // refused (and not needed) when it is already closing
}

void PlayStation::StartPendingFade() {
    if (!m_fadeOnClose || Idle()->State() != player::Closed)
        return;
    m_fadeOnClose = false;
    const int idle = m_activeSlot ^ 1;
    Launch(idle, PlayMode());
    m_fader->StartCrossFade(m_activeSlot == 0 ? 1 : 0, m_fadeStep, m_fadeDelay);
}

void PlayStation::WatchOpening() {
    ChangePulseInterval(static_cast<uint32_t>(std::clamp<int64_t>(OpenLimit() / 4, 1, 1000)));
}

void PlayStation::OnPulse(uint64_t /*count*/) {
    const int64_t now = player::SteadyMs();
    bool opening = false;
    for (VideoPlayer* p : m_players) opening |= p->CheckOpening(now, OpenLimit());
    if (!opening)
        ChangePulseInterval(kInfinite);
}

// An idle layer shows the wipe colour when the screen wipes.
void PlayStation::InvalidateLayer(int slot) {
    if (m_players[slot]->State() != player::Started && m_wipe)
        m_surface->FillLayer(slot, m_wipeColor);
}

void PlayStation::OnStopRequest() {
    m_fader->AbortFade();
    m_pendingPlay = false;
    m_pendingSwap = false;
    m_loadQueuedOnClose = false;
    m_fadeOnClose = false;
    m_players[0]->Stop();  // an idle player refuses
    m_players[1]->Stop();
    m_activeSlot = 0;
    m_stacking = stacking::Unset;
    Restack(0, true);
}

void PlayStation::OnQueueRequest() {
    const int idle = m_activeSlot ^ 1;
    {
        std::lock_guard<std::mutex> g(m_requestLock);
        m_slots[idle] = m_queueRequest;
    }
    m_pendingSwap = true;
    if (Idle()->State() == player::Closed) {
        Launch(idle, player::Queued);
        m_loadQueuedOnClose = false;
    } else {
        // Loaded once the idle player has closed; it still follows the current file.
        Idle()->Stop();
        m_loadQueuedOnClose = true;
    }
}

void PlayStation::OnCrossFadeDone() {
    Active()->Stop();
    m_activeSlot ^= 1;
    m_stacking = m_activeSlot == 0 ? stacking::SlotZeroOnTop : stacking::SlotOneOnTop;
    RaiseEvent(event::Fader, m_index.load() + 1);
}

// The active file has reached its end (its session still open): a queued
// file takes over on the shared clock exactly where this one ended, and its
// layer goes on air with its first frame, so no blank or stale frame shows.
void PlayStation::StartQueuedAt(int endedSlot, uint64_t clockNs) {
    const int next = endedSlot ^ 1;
    if (endedSlot != m_activeSlot || !m_pendingSwap || m_loadQueuedOnClose ||
        m_players[next]->State() != player::Ready)
        return;
    ScreenSurface* surface = m_surface;
    m_players[next]->ArmReveal([surface, next](uint64_t) {
        surface->SetVideoLayers(next == 0 ? stacking::SlotZeroOnTop : stacking::SlotOneOnTop,
                                next == 0 ? 255 : 0, next == 0 ? 0 : 255);
    });
    m_players[next]->Resume(clockNs);
}

void PlayStation::OnPlayerEnded(int slot) {
    SlotFinished(slot);
    if (slot != m_activeSlot && m_fadeOnClose) {
        // The idle file ended by itself while a fade waited for its slot.
        InvalidateLayer(slot);
        StartPendingFade();
        return;
    }
    if (m_pendingSwap && !m_loadQueuedOnClose) {
        m_activeSlot ^= 1;
        Active()->Resume();  // already started at the end when it was ready then
        Restack(m_activeSlot, false);
        m_pendingSwap = false;
        InvalidateLayer(slot);
        return;
    }
    InvalidateLayer(slot);
    if (m_pendingPlay) {
        Launch(m_activeSlot, PlayMode());
        m_pendingPlay = false;
        return;
    }
    RaiseEvent(event::Video, m_index.load() + 1);
}

void PlayStation::OnPlayerClosed(int slot, bool failed) {
    InvalidateLayer(slot);
    SlotFinished(slot);
    if (m_closing.load()) {
        if (BothClosed())
            Post(msg::Quit);
        return;
    }
    StartPendingFade();
    const int idle = m_activeSlot ^ 1;
    if (m_loadQueuedOnClose && Idle()->State() == player::Closed) {
        Launch(idle, player::Queued);
        m_loadQueuedOnClose = false;
    } else if (failed && slot == idle && m_pendingSwap && !m_loadQueuedOnClose) {
        m_pendingSwap = false;  // the queued file itself failed: nothing to swap to
    }
    if (m_pendingPlay && Active()->State() == player::Closed) {
        Launch(m_activeSlot, PlayMode());
        m_pendingPlay = false;
    }
}

void PlayStation::OnClose() {
    m_closing.store(true);
    LeaveSyncGroup();  // the other members do not wait for a closing screen
    m_pendingPlay = false;
    m_pendingSwap = false;
    m_loadQueuedOnClose = false;
    m_fadeOnClose = false;
    m_fader->AbortFade();
    if (BothClosed()) {
        Post(msg::Quit);
        return;
    }
    SystemLog(QtInfoMsg, "CLOSE STATE[0]:%1 STATE[1]:%2", m_players[0]->State(),
              m_players[1]->State());
    for (VideoPlayer* p : m_players) {
        const int state = p->State();
        if (state == player::Closed || state == player::Stopping ||
            state == player::ClosingAfterStop || state == player::ClosingAfterEnd)
            continue;  // closed, or reporting by itself
        if (p->Stop() != player::kOk)
            p->CloseSession(player::Closed);
    }
    if (BothClosed())
        Post(msg::Quit);
}
