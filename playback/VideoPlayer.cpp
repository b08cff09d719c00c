/*
 * Drives one slot's media session on the station's thread. PlayVideoFile checks the request,
 * builds a session and opens it, leaving the player OpenPending. The session's event callback
 * posts SessionEvent tagged with the session's generation, and its picture callback feeds the
 * slot's layer of the screen surface. The session's events then move the player to Ready or
 * Started. After that the station's calls (Resume, Pause, SeekTo, Restart, Stop) act on the
 * session; each accepts only certain values of m_state and returns a player code. Failures go
 * through Fail, and CheckOpening times out opens that never complete.
 */
#include "playback/VideoPlayer.h"

#include <QFileInfo>
#include <chrono>

#include "platform/Log.h"
#include "platform/ScreenSurface.h"
#include "platform/SystemThread.h"

using namespace player;

VideoPlayer::VideoPlayer(SystemThread* owner, ScreenSurface* surface, const QString& name,
                         uint32_t slot)
    : m_owner(owner), m_surface(surface), m_slot(slot), m_name(name) {}

// Only closes the session. It sets no state and posts no report, so the station hears nothing of a
// player destroyed while playing.
VideoPlayer::~VideoPlayer() {
    if (m_session)
        m_session->Close();
}

// The slot goes as wParam so the station knows which of its players is speaking; lParam is always
// 0 here. Without an owner the report is lost.
void VideoPlayer::Report(uint32_t message) {
    if (m_owner)
        m_owner->Post(message, m_slot, 0);
}

// Uses the steady clock, so the opening watchdog is not disturbed by changes to the wall clock.
int64_t player::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A failure of opening or playing: logged, the session closed, the station told.
void VideoPlayer::Fail(const QString& where, uint32_t code) {
    // CloseSession(Closed) drops the session at once, so a SessionEvent still queued for it finds
    // no session and is ignored.
    SystemLog(QtCriticalMsg, "Error %1 detected in %2(%3)<%4>", HexCode(code), where, m_file,
              m_name);
    CloseSession(Closed);
    Report(player::msg::FailedReport);
}

uint32_t VideoPlayer::PlayVideoFile(const QString& file, const QString& audioEndpoint, Time start,
                                    Time end, uint32_t volume, bool loop, int mode) {
    // A request is accepted only in Closed: a previous file must be stopped and its session closed
    // first, otherwise kNotClosed.
    if (file.isEmpty())
        return kInvalidRequest;
    if (m_state != Closed)
        return kNotClosed;
    SystemLog(QtInfoMsg,
              "PlayVideoFile()<%1> FILE:%2 AUDIO:%3 POS:%4 END:%5 VOL:%6 LOOP:%7 MODE:%8", m_name,
              file, audioEndpoint.isEmpty() ? QStringLiteral("(default)") : audioEndpoint, start,
              end, volume, loop, mode);
    m_file = file;
    m_audioEndpoint = audioEndpoint;
    m_start = start;
    m_end = end;
    m_loop = loop;
    m_mode = mode;
    // The duration is filled in when the topology is ready. The volume is preset to 100 so an
    // out-of-range request keeps 100 rather than the previous file's volume. In Closed, SetVolume
    // only stores the value; OnTopologyStatus applies it.
    m_duration = 0;
    m_volume = 100;
    SetVolume(volume);  // logs and keeps 100 when out of range

    SystemThread* owner = m_owner;
    const uint32_t slot = m_slot;
    // The generation exists only once the session is constructed, so the callback reads it through
    // this shared pointer, which is filled in just after construction. HandleSessionEvents drops
    // messages whose generation differs from the current session's.
    auto generation = std::make_shared<uint64_t>(0);
    ScreenSurface* surface = m_surface;
    m_session = std::make_shared<media::MediaSession>(
        m_name,
        [owner, slot, generation] {
            if (owner)
                owner->Post(player::msg::SessionEvent, slot, static_cast<intptr_t>(*generation));
        },
        [surface, slot](const std::shared_ptr<const VideoPicture>& picture) {
            if (surface)
                surface->SetPicture(static_cast<int>(slot), picture);
        });
    *generation = m_session->Generation();
    // Only Normal mode shows the prerolled frame; Sync and Queued files preroll without showing it
    // until a later start turns it on.
    m_session->SetShowPreroll(mode == Normal);

    // Paths under /dev/video are treated as capture devices: the file check is skipped and start
    // and end are forced to 0.
    const bool device = file.startsWith(QStringLiteral("/dev/video"));
    if (!device) {
        if (end <= start)
            m_end = 0;  // an end not after the start plays to the natural end
        QFileInfo info(file);
        // A missing or unreadable file fails before the session is opened: the new session is
        // closed, FailedReport is posted, and the caller also gets kErrNotFound.
        if (!info.isFile() || !info.isReadable()) {
            SystemLog(QtCriticalMsg, "Error %1 detected in CreateMediaSource(%2)<%3>",
                      HexCode(media::kErrNotFound), file, m_name);
            Fail(QStringLiteral("PlayVideoFile"), media::kErrNotFound);
            return media::kErrNotFound;
        }
    } else {
        m_start = m_end = 0;
    }

    m_state = Opening;
    uint32_t code = 0;
    QString text;
    // A normal loop plays the segment again behind its own end without a
    // gap; a sync-group loop ends like any file and waits for the group.
    const bool seamless = loop && mode != Sync;
    if (!m_session->Open(file, audioEndpoint, m_start, m_end, seamless, m_videoSize, &code,
                         &text)) {
        SystemLog(QtDebugMsg, "Media session of %1 refused to open: %2", m_name, text);
        Fail(QStringLiteral("PlayVideoFile"), code);
        return code;
    }
    // The player stays OpenPending until the TopologyReady event. The open time starts the
    // CheckOpening window.
    m_state = OpenPending;
    m_openedAtMs = player::SteadyMs();
    return kOk;
}

// For example, with the open at 1000 ms and a limit of 5000 ms, the player is still opening at
// 5999. At 6000 it fails with kErrOpenTimeout and the call returns false. Any state other than
// Opening or OpenPending also returns false.
bool VideoPlayer::CheckOpening(int64_t nowMs, int64_t limitMs) {
    if (m_state != Opening && m_state != OpenPending)
        return false;
    if (nowMs - m_openedAtMs < limitMs)
        return true;
    SystemLog(QtWarningMsg, "%1 did not open within %2 ms<%3>", m_file, limitMs, m_name);
    Fail(QStringLiteral("OpenMediaSource"), media::kErrOpenTimeout);
    return false;
}

uint32_t VideoPlayer::Stop() {
    // Opening files can be stopped too: a play request must not wait for a
    // file that is still being opened to end by itself.
    if (m_state != Ready && m_state != Paused && m_state != Started && m_state != Opening &&
        m_state != OpenPending)
        return kInvalidRequest;
    if (!m_session)
        return kUnexpected;
    SystemLog(QtInfoMsg, "Stop()<%1>", m_name);
    // Loop and mode are cleared before the session is asked to stop. The Stopped event then closes
    // the session through ClosingAfterStop, ending in StoppedReport. If the session refuses, the
    // state is left unchanged.
    m_duration = 0;
    m_loop = false;
    m_mode = Normal;
    if (!m_session->Stop())
        return kUnexpected;
    m_state = Stopping;
    return kOk;
}

uint32_t VideoPlayer::Resume(uint64_t whenNs) {
    // Nothing starts here. Switching the mode to Normal makes StartFromBeginning start the file at
    // once on TopologyReady instead of holding it in Ready.
    if (m_mode == Queued && (m_state == Opening || m_state == OpenPending) && m_session) {
        // A queued file still opening when its turn comes plays as soon as it is ready.
        m_session->SetShowPreroll(true);
        m_mode = Normal;
        Report(player::msg::QueueStarted);
        return kOk;
    }
    if (m_state != Ready && m_state != Paused)
        return kUnexpected;
    if (!m_session)
        return kUnexpected;
    m_session->SetShowPreroll(true);
    // A refused start fails the player, which closes the session and posts FailedReport.
    if (!m_session->Start(-1, whenNs)) {
        Fail(QStringLiteral("Resume"), media::kErrStateChange);
        return media::kErrStateChange;
    }
    m_state = Started;
    // QueueStarted is posted once, when a queued file first plays. The mode then becomes Normal,
    // so later resumes post nothing.
    if (m_mode == Queued) {
        Report(player::msg::QueueStarted);
        m_mode = Normal;
    }
    return kOk;
}

// The percentage becomes a 0..1 gain in ApplyVolume, so 40 gives 0.4. Outside Ready, Paused and
// Started the value is only stored.
uint32_t VideoPlayer::SetVolume(uint32_t percent) {
    if (percent > 100) {
        // The gain is 0..1; the current volume stays.
        SystemLog(QtCriticalMsg, "Error %1 calling SetChannelVolume(0)<%2>",
                  HexCode(kInvalidArgument), m_name);
        return kInvalidArgument;
    }
    m_volume = percent;  // applied now, or when the session is ready
    if (m_state == Ready || m_state == Paused || m_state == Started)
        ApplyVolume();
    return kOk;
}

void VideoPlayer::ApplyVolume() {
    if (m_session)
        m_session->SetVolume(m_volume / 100.0);
}

void VideoPlayer::SetVideoSize(int width, int height) {
    // Each dimension keeps its low 16 bits: 67456 becomes 1920, and -1 becomes 65535. It is
    // applied now only when the session has video; otherwise OnTopologyStatus applies it.
    m_videoSize = QSize(width & 0xFFFF, height & 0xFFFF);
    if (m_session && m_session->HasVideo())
        m_session->SetVideoSize(m_videoSize);
}

// With Closed as target, the session is dropped at once and nothing is reported here, since
// callers report. With any other target, the session closes asynchronously and the state holds the
// target until OnSessionClosed. Without a session, the state becomes Closed whatever the target.
void VideoPlayer::CloseSession(int targetState) {
    if (!m_session) {
        m_state = Closed;
        return;
    }
    m_session->Close();
    if (targetState == Closed) {
        // Closed at once: events still queued for this session are dropped.
        m_session.reset();
        m_state = Closed;
        m_duration = 0;
        return;
    }
    m_state = targetState;  // OnSessionClosed finishes it
}

void VideoPlayer::ArmReveal(std::function<void(uint64_t)> reveal) {
    if (m_session)
        m_session->ArmFirstFrame(std::move(reveal));
}

// When the duration is known, the position must lie before it: with duration 100, position 100 is
// rejected. A duration of 0 (unknown) allows any position. Seeking from Ready or Paused also
// starts playback.
uint32_t VideoPlayer::SeekTo(Time position) {
    if (m_state != Ready && m_state != Paused && m_state != Started)
        return kInvalidRequest;
    if (m_duration != 0 && position >= m_duration)
        return kInvalidRequest;  // at or beyond the end: ignored
    m_session->SetShowPreroll(true);
    if (!m_session->Start(position)) {
        Fail(QStringLiteral("Seek"), media::kErrSeek);
        return media::kErrSeek;
    }
    m_state = Started;
    return kOk;
}

uint32_t VideoPlayer::Pause() {
    if (m_state != Started)
        return kInvalidRequest;
    if (!m_session->Pause()) {
        Fail(QStringLiteral("Pause"), media::kErrStateChange);
        return media::kErrStateChange;
    }
    m_state = Paused;
    return kOk;
}

// Always plays from position 0 at whenNs, which lets group members share one start instant. In
// Sync mode the preroll display setting is left as it is.
uint32_t VideoPlayer::Restart(uint64_t whenNs) {
    if (m_state != Ready && m_state != Paused && m_state != Started)
        return kInvalidRequest;
    if (m_mode != Sync)
        m_session->SetShowPreroll(true);
    if (!m_session->Start(0, whenNs)) {
        Fail(QStringLiteral("Restart"), media::kErrSeek);
        return media::kErrSeek;
    }
    m_state = Started;
    return kOk;
}
