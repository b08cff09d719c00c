#pragma once
// One player slot of a station: plays one file (or capture device) at a time
// through a media session into the slot's layer of the screen surface and
// the screen's audio output, and reports to its station by posting thread
// messages that carry the slot as wParam.
//
// Threads: everything here runs on the station's thread, including the
// session's event handlers: the session's bus handler (a streaming thread)
// only posts player::msg::SessionEvent to the station, whose loop then calls
// HandleSessionEvents. So the player's fields need no lock; other threads
// see them only through the station's published status.

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/MediaSession.h"

class ScreenSurface;
class SystemThread;

namespace player {
using Time = media::Time;  // 100-ns units

enum State : int {
    Closed = 0,
    Opening = 1,
    OpenPending = 2,
    Ready = 3,
    Paused = 4,
    Started = 5,
    Stopping = 6,
    ClosingAfterStop = 7,
    ClosingAfterEnd = 8,
};

enum Mode : int { Normal = 0, Sync = 1, Queued = 2 };

namespace msg {
constexpr uint32_t ReadyReport = 0x83EA;    // paused in Ready (or a sync loop reached its end)
constexpr uint32_t EndedReport = 0x83EB;    // closed after the end of the presentation
constexpr uint32_t FailedReport = 0x83EC;   // opening or playing failed
constexpr uint32_t QueueStarted = 0x83ED;   // a queued file was resumed and is shown
constexpr uint32_t StoppedReport = 0x83EE;  // closed after a stop
// The session has events waiting (wParam = slot, lParam = session generation).
constexpr uint32_t SessionEvent = 0x83EF;
}  // namespace msg

// Result codes of the player's calls.
constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidRequest = 0xC00D36B2u;   // empty file, or not in a state that allows it
constexpr uint32_t kNotClosed = 0xC00D36B5u;        // a file is already open
constexpr uint32_t kUnexpected = 0x8000FFFFu;       // no session, or a wrong state
constexpr uint32_t kInvalidArgument = 0x80070057u;  // volume above 100
constexpr uint32_t kBadMode = 0x8007139Fu;          // unknown slot mode
}  // namespace player

namespace player {
// Milliseconds of the monotonic clock (the opening watchdog's time base).
int64_t SteadyMs();
}  // namespace player

class VideoPlayer {
  public:
    // Called on the station's thread when a file reaches its end, before its
    // session closes, with the clock time of the end (the station starts a
    // queued file exactly there).
    using EndNotice = std::function<void(uint32_t slot, uint64_t clockNs)>;

    VideoPlayer(SystemThread* owner, ScreenSurface* surface, const QString& name, uint32_t slot);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    uint32_t PlayVideoFile(const QString& file, const QString& audioEndpoint, player::Time start,
                           player::Time end, uint32_t volume, bool loop, int mode);
    uint32_t Stop();
    // Plays on from Ready or Paused; whenNs = clock time of the first frame (0 = now).
    uint32_t Resume(uint64_t whenNs = 0);
    uint32_t SetVolume(uint32_t percent);
    void SetVideoSize(int width, int height);
    void CloseSession(int targetState);

    // The station's direct operations on the session.
    uint32_t SeekTo(player::Time position);
    uint32_t Pause();
    uint32_t Restart(uint64_t whenNs = 0);

    // player::msg::SessionEvent with this player's slot.
    void HandleSessionEvents(uint64_t generation);

    // A file that neither prerolls nor fails (a demuxer's error can get lost
    // inside the pipeline while it is still being built) must not leave the
    // screen waiting for ever: the station calls this on its pulse, and a
    // file still opening after `limitMs` fails like any broken file.
    // Returns whether the player is still opening.
    bool CheckOpening(int64_t nowMs, int64_t limitMs);

    void SetName(const QString& name) { m_name = name; }
    void SetEndNotice(EndNotice notice) { m_endNotice = std::move(notice); }
    // Shows the first frame of the next start through `reveal` (streaming thread).
    void ArmReveal(std::function<void(uint64_t)> reveal);

    const QString& Name() const { return m_name; }
    int State() const { return m_state; }
    int Mode() const { return m_mode; }
    const QString& File() const { return m_file; }
    bool Loop() const { return m_loop; }
    uint32_t Volume() const { return m_volume; }
    player::Time Start() const { return m_start; }
    player::Time End() const { return m_end; }
    player::Time Duration() const { return m_duration; }
    uint32_t Slot() const { return m_slot; }
    // Where the file stands on the clock (a stopped timeline without a file).
    media::Timeline CurrentTimeline() const {
        return m_session ? m_session->CurrentTimeline() : media::Timeline();
    }

  private:
    void Report(uint32_t message);
    void Fail(const QString& where, uint32_t code);
    void Dispatch(const media::SessionEvent& event);
    uint32_t OnTopologyStatus();
    uint32_t StartFromBeginning();
    void OnSessionPaused();
    void OnSessionStopped();
    void OnSessionClosed();
    void OnPresentationEnded(uint64_t clockNs);
    uint32_t OnSessionEnded();
    void OnFailed(const media::SessionEvent& event);
    void ApplyVolume();

    SystemThread* const m_owner;
    ScreenSurface* const m_surface;
    const uint32_t m_slot;
    QString m_name;
    EndNotice m_endNotice;

    std::shared_ptr<media::MediaSession> m_session;
    int m_state = player::Closed;
    int m_mode = player::Normal;
    QString m_file;
    QString m_audioEndpoint;
    player::Time m_start = 0;
    player::Time m_end = 0;
    player::Time m_duration = 0;
    bool m_loop = false;
    uint32_t m_volume = 100;
    QSize m_videoSize;
    int64_t m_openedAtMs = 0;  // steady clock, when the open was requested
};
