#pragma once
// One screen's play station: a worker thread named after the screen that
// owns the screen surface, two video players (slot 0 and slot 1: the active
// slot is shown, the idle one preloads a queued file or fades in), the
// overlay, the fader and the screen's script engine.
//
// Other threads drive it through the operations below, which store their
// parameters and post a thread message; the station never blocks them.
// Parameters are handed over under m_requestLock (a later request overwrites
// one the station has not taken yet). Everything else belongs to the
// station's thread, except what is marked otherwise.

#include <QColor>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/Settings.h"
#include "platform/SystemThread.h"
#include "playback/VideoPlayer.h"

class FaderThread;
class ImageWindow;
class ScreenSurface;
class ScriptThread;

namespace stationmsg {
constexpr uint32_t Close = msg::Close;  // 0x0010: close the players, then quit
constexpr uint32_t RenderOverlay = 0x80C9;
constexpr uint32_t Resize = 0x80CA;
constexpr uint32_t LeaveKiosk = 0x80CB;
constexpr uint32_t CrossFadeDone = 0x80CC;
constexpr uint32_t Wipe = 0x80CD;  // wParam 0: wipe colour; 1: lParam = rgba
constexpr uint32_t GroupDropped = 0x80D0;  // the station left its group from outside (renumbered)
constexpr uint32_t Play = 0x812D;
constexpr uint32_t FadeTo = 0x812E;  // wParam step, lParam delay
constexpr uint32_t Stop = 0x812F;
constexpr uint32_t Seek = 0x8130;  // wParam low 32 bits, lParam high 32 bits of a timecode
constexpr uint32_t Pause = 0x8131;
constexpr uint32_t Resume = 0x8132;
constexpr uint32_t Restart = 0x8133;  // wParam kGroupRelease: lParam = clock time of the start
constexpr uint32_t Volume = 0x8134;   // wParam percent
constexpr uint32_t Queue = 0x8135;
constexpr uintptr_t kGroupRelease = 1;
}  // namespace stationmsg

// The status fields of a station, from its active player A and idle player B.
struct StationStatus {
    QString playFile;           // A's file name when A is Paused or Started, else empty
    QString playNext;           // B's file name when B is Ready or Started, else empty
    player::Time length = 0;    // GetLength()
    player::Time position = 0;  // GetPosition()
    int group = 0;              // sync group, 0 = none
    bool loop = false;          // A's loop flag
    uint32_t volume = 100;      // A's volume in percent
    int activeSlot = 0;
    int activeState = player::Closed;
    int idleState = player::Closed;
    bool isPlaying = false;  // A Started
    bool isPaused = false;   // A Paused
    bool isClosed = true;    // A Closed
};

// "None", "Group 1" ... "Group 32": the text of a sync-group number.
QString SyncGroupText(int group);

class PlayStation : public SystemThread {
  public:
    // `index` is the 0-based position in the station table (screen index + 1).
    PlayStation(const QString& name, int index);
    ~PlayStation() override;

    // Any thread.
    void ApplyScreen(const ScreenRecord& record);
    void Play(const QString& file, player::Time start, player::Time end, uint32_t volume, bool loop,
              int sync);
    void Queue(const QString& file, player::Time start, player::Time end, uint32_t volume,
               bool loop);
    void FadeTo(const QString& file, player::Time start, player::Time end, uint32_t volume,
                bool loop, int sync, int step, uint32_t delay);
    void Stop();
    using SystemThread::Stop;             // Stop(timeout, message) ends the thread
    bool ShowImage(const QString& path);  // false when the file does not load
    void SetOverlayColor(int alpha, int red, int green, int blue);
    void ClearOverlayColor();
    void SetOverlayText(const QString& text);
    void FadeOut(const QColor& colour, int step, uint32_t delay);
    void FadeIn(const QColor& colour, int step, uint32_t delay);
    player::Time GetPosition() const;
    player::Time GetLength() const;
    StationStatus Status() const;

    int Index() const { return m_index.load(); }
    int ScreenNumber() const { return m_index.load() + 1; }
    int SyncGroup() const { return m_syncGroup.load(); }
    // The screen record last applied (any thread).
    ScreenRecord Record() const;

    // Main thread (the station table's writer): the station moved to
    // position `index` of the table. Its fader and script engine take the
    // new screen number; the station leaves its sync group, whose bits were
    // those of the old position.
    void Renumber(int index);
    // Main thread: the station was taken out of the table and is about to be
    // stopped. It takes no new file and leaves its sync group now, while its
    // bit is still its own.
    void Retire();

    // Created by OnStart and deleted by OnFinish: valid between Start() and
    // Stop() for the owner of the station's lifetime (tests, the table's
    // writer). Other threads use WithOverlay / WithFader, which hold the
    // parts while the action runs, so a station closing meanwhile cannot
    // free them under the caller.
    ImageWindow* Overlay() const { return m_overlay; }
    FaderThread* Fader() const { return m_fader; }
    ScreenSurface* Surface() const { return m_surface; }
    // Runs `action(overlay)` while the station has its overlay; false when
    // it has none (not started, or closed). The action must not block.
    template <typename Action>
    bool WithOverlay(Action&& action) {
        std::lock_guard<std::mutex> g(m_partsLock);
        if (!m_overlay)
            return false;
        action(m_overlay);
        return true;
    }
    template <typename Action>
    bool WithFader(Action&& action) {
        std::lock_guard<std::mutex> g(m_partsLock);
        if (!m_fader)
            return false;
        action(m_fader);
        return true;
    }
    // Runs `action(engine)` with the screen's script engine while it exists.
    // The action must not block (posting is fine).
    template <typename Action>
    void WithScriptEngine(Action&& action) {
        std::lock_guard<std::mutex> g(m_scriptLock);
        if (m_script)
            action(m_script);
    }

    // The process-wide sync-group masks (bit = station index mod 32).
    static uint32_t SyncMembers(int group);
    static uint32_t SyncReady(int group);
    // Empties both masks of every group: after the table was renumbered no
    // screen belongs to a group.
    static void ClearSyncGroups();
    // Delay from a group's release to its common first frame.
    static constexpr uint64_t kGroupStartMarginNs = 40'000'000;

    // How long a file may take to open before it fails (default 10 s, a
    // slow network share included); tests shorten it.
    static void SetOpenLimit(int64_t ms) { s_openLimitMs.store(ms); }
    static int64_t OpenLimit() { return s_openLimitMs.load(); }

  protected:
    void OnStart() override;
    void OnFinish() override;
    void OnMessage(const ThreadMessage& message) override;
    // Runs only while a player is opening (see WatchOpening).
    void OnPulse(uint64_t count) override;

  private:
    // Turns the pulse on while a player is opening, so that a file that
    // never opens is given up (station thread).
    void WatchOpening();
    static inline std::atomic<int64_t> s_openLimitMs{10000};

    struct SlotRequest {
        QString file;
        player::Time start = 0;
        player::Time end = 0;
        uint32_t volume = 100;
        bool loop = false;
    };
    struct PublishedSlot {
        int state = player::Closed;
        QString file;
        bool loop = false;
        uint32_t volume = 100;
        player::Time start = 0, end = 0, duration = 0;
        // The position is read from this copy at any instant: readers never
        // hold (and never free) a session.
        media::Timeline timeline;
    };

    // PlayStationMessages.cpp
    bool HandleRequest(const ThreadMessage& message);
    bool HandleReport(const ThreadMessage& message);
    void Resize();
    void Restack(int slot, bool full);
    void OnCrossFadeDone();
    void OnStopRequest();
    void OnQueueRequest();
    void OnPlayerEnded(int slot);
    void OnPlayerClosed(int slot, bool failed);
    void OnClose();
    void OnFadeRequest(const ThreadMessage& message);
    void StartPendingFade();
    // A file held at its start for a group the station no longer belongs to
    // goes ahead alone.
    void ReleaseHeldStart();
    // A request that would start something, while the station closes.
    bool RefusedWhileClosing(const ThreadMessage& message);
    void Launch(int slot, int mode);
    // The file of `slot` is over (ended, stopped or failed): the station
    // leaves the sync group that file played in, unless it joined anew since.
    void SlotFinished(int slot);
    void InvalidateLayer(int slot);
    void StartQueuedAt(int endedSlot, uint64_t clockNs);
    int PlayMode() const { return m_syncGroup.load() != 0 ? player::Sync : player::Normal; }
    VideoPlayer* Active() const { return m_players[m_activeSlot]; }
    VideoPlayer* Idle() const { return m_players[m_activeSlot ^ 1]; }
    bool BothClosed() const;

    // PlayStationSync.cpp (any thread)
    void SetSyncGroup(int group);
    void LeaveSyncGroup();
    void SyncCheck(int group, bool markReady);
    // The joins so far; a file remembers the one it was launched in.
    uint64_t SyncJoins() const;
    // Leaves the group only when no join came after `join`.
    void LeaveSyncGroupOf(uint64_t join);
    void LeaveLocked();  // m_syncLock held

    // PlayStationStatus.cpp
    void PublishStatus();

    // Position in the station table: written by the table's writer (the
    // main thread) when the table is renumbered, read by any thread.
    std::atomic<int> m_index;

    // Hand-over from the operations, guarded by m_requestLock.
    mutable std::mutex m_requestLock;
    SlotRequest m_playRequest;
    SlotRequest m_queueRequest;
    SlotRequest m_fadeRequest;
    ScreenRecord m_record;  // the last record applied
    bool m_recordApplied = false;

    // Membership of a sync group: joining and leaving change the group and
    // this station's bits in the masks together, under m_syncLock, so a
    // leave and a join from different threads never leave the masks and
    // the group disagreeing. Any thread reads the group.
    mutable std::mutex m_syncLock;
    std::atomic<int> m_syncGroup{0};  // written under m_syncLock
    uint64_t m_syncJoins = 0;         // guarded by m_syncLock: SetSyncGroup calls so far
    // Set by OnClose (station thread), read by the operations on any
    // thread: a closing station takes no new files and joins no group.
    std::atomic<bool> m_closing{false};

    // Written by OnStart before Start() returns and by OnFinish (station
    // thread). m_overlay and m_fader are nulled under m_partsLock before they
    // are freed: other threads reach them only through WithOverlay/WithFader.
    mutable std::mutex m_partsLock;
    ScreenSurface* m_surface = nullptr;
    ImageWindow* m_overlay = nullptr;
    FaderThread* m_fader = nullptr;
    VideoPlayer* m_players[2] = {nullptr, nullptr};
    SlotRequest m_slots[2];
    int m_activeSlot = 0;
    int m_stacking = 9999;
    bool m_pendingPlay = false;
    bool m_pendingSwap = false;
    bool m_loadQueuedOnClose = false;  // the idle player is being stopped for a queued file
    // A cross-fade waits for the idle player to close (it was still closing,
    // or held another file, when the fadeto came); its step and delay.
    bool m_fadeOnClose = false;
    int m_fadeStep = 1;
    uint32_t m_fadeDelay = 1;
    // The sync join each slot's file was launched in (0: none).
    uint64_t m_slotJoin[2] = {0, 0};
    QString m_audio;  // audio sink of the screen; empty = default
    QColor m_wipeColor{0, 0, 0, 0};
    bool m_wipe = false;
    int m_left = 0, m_top = 0, m_width = 10, m_height = 10;

    mutable std::mutex m_scriptLock;
    ScriptThread* m_script = nullptr;  // guarded by m_scriptLock

    mutable std::mutex m_statusLock;
    PublishedSlot m_published[2];  // guarded by m_statusLock
    int m_publishedActive = 0;     // guarded by m_statusLock
};
