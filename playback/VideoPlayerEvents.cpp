// The player's session-event handlers, run on the station's thread.
#include "platform/Log.h"
#include "playback/VideoPlayer.h"

using namespace player;
using media::EventType;

// The generation check drops a SessionEvent posted by a session that has since been closed or
// replaced. The local copy keeps the session alive through the loop even when a handler resets
// m_session.
void VideoPlayer::HandleSessionEvents(uint64_t generation) {
    if (!m_session || m_session->Generation() != generation)
        return;  // a session that has been closed since
    const std::shared_ptr<media::MediaSession> session = m_session;
    for (const media::SessionEvent& event : session->TakeEvents()) {
        // Fail and CloseSession(Closed) reset m_session, and the rest of the batch is then
        // abandoned.
        if (m_session != session)
            break;  // a handler closed it: the rest belongs to nobody
        Dispatch(event);
    }
}

void VideoPlayer::Dispatch(const media::SessionEvent& event) {
    uint32_t result = kOk;
    const char* handler = nullptr;
    switch (event.type) {
        case EventType::TopologyReady:
            handler = "OnTopologyStatus";
            result = OnTopologyStatus();
            break;
        case EventType::Paused:
            OnSessionPaused();
            break;
        case EventType::Stopped:
            OnSessionStopped();
            break;
        case EventType::Closed:
            OnSessionClosed();
            break;
        case EventType::PresentationEnded:
            OnPresentationEnded(event.clockNs);
            break;
        case EventType::SessionEnded:
            handler = "OnSessionEnded";
            result = OnSessionEnded();
            break;
        case EventType::Failed:
            OnFailed(event);
            break;
    }
    // Only the TopologyReady and SessionEnded handlers return codes. Their failure closes the
    // session at once and posts FailedReport; the other handlers report for themselves.
    if (result != kOk && handler) {
        // A handler that cannot go on leaves nothing half-open behind.
        SystemLog(QtCriticalMsg, "Error %1 returned from %2()<%3>", HexCode(result),
                  QString::fromLatin1(handler), m_name);
        CloseSession(Closed);
        Report(player::msg::FailedReport);
    }
}

uint32_t VideoPlayer::OnTopologyStatus() {
    // Ignored unless OpenPending, so a topology event arriving after a stop does nothing. Volume
    // and video size requested while opening are applied here, before the first start.
    if (m_state != OpenPending)
        return kOk;
    m_duration = m_session->Duration();
    ApplyVolume();
    if (m_videoSize.isValid() && !m_videoSize.isEmpty() && m_session->HasVideo())
        m_session->SetVideoSize(m_videoSize);
    return StartFromBeginning();
}

uint32_t VideoPlayer::StartFromBeginning() {
    // Normal plays from 0 at once. Sync and Queued hold at 0 in Ready, waiting for Resume or a
    // group Restart. A refused start leaves the player Stopping and returns kErrSeek, and Dispatch
    // then closes the session.
    switch (m_mode) {
        case Normal:
            if (!m_session->Start(0)) {
                m_state = Stopping;
                return media::kErrSeek;
            }
            m_state = Started;
            return kOk;
        case Sync:
        case Queued:
            if (!m_session->Hold(0)) {
                m_state = Stopping;
                return media::kErrSeek;
            }
            m_state = Ready;
            return kOk;
        default:
            return kBadMode;
    }
}

void VideoPlayer::OnSessionPaused() {
    // A pause reached by holding in Ready posts ReadyReport; a pause requested through Pause
    // leaves the state Paused and reports nothing.
    if (m_state == Ready)
        Report(player::msg::ReadyReport);
}

void VideoPlayer::OnSessionStopped() {
    CloseSession(ClosingAfterStop);
}

// A close that did not follow a stop or an end is logged as unexpected but still resets the
// player. Only those two cases post a report.
void VideoPlayer::OnSessionClosed() {
    const int state = m_state;
    if (state != ClosingAfterStop && state != ClosingAfterEnd)
        SystemLog(QtCriticalMsg, "Error %1 detected in OnSessionClosed(%2)<%3>",
                  HexCode(kUnexpected), m_file, m_name);
    m_session.reset();
    m_state = Closed;
    m_duration = 0;
    m_mode = Normal;
    m_loop = false;
    if (state == ClosingAfterEnd)
        Report(player::msg::EndedReport);
    else if (state == ClosingAfterStop)
        Report(player::msg::StoppedReport);
}

// Ignored unless Started. A sync loop goes back to Ready, holding hidden at 0, and the resulting
// Paused event posts ReadyReport. Other loops continue through OnSessionEnded. A file that does
// not loop first passes its end time to the end notice, then closes; EndedReport follows the
// Closed event.
void VideoPlayer::OnPresentationEnded(uint64_t clockNs) {
    if (m_state != Started)
        return;
    if (m_loop && m_mode == Sync) {
        // The end of a group member's loop: wait at the start for the rest
        // of the group (Paused reports it).
        m_session->SetShowPreroll(false);
        m_state = Ready;
        if (!m_session->Hold(0))
            Fail(QStringLiteral("OnPresentationEnded"), media::kErrSeek);
        return;
    }
    if (m_loop)
        return;
    if (m_endNotice)
        m_endNotice(m_slot, clockNs);
    CloseSession(ClosingAfterEnd);
}

uint32_t VideoPlayer::OnSessionEnded() {
    // Only a looping, Started file in Normal mode is queued again. A refusal returns kErrSeek,
    // which makes Dispatch close the session and report.
    if (!m_loop || m_state != Started)
        return kOk;
    switch (m_mode) {
        case Normal:
            // Seamless: the segment is queued again behind its own end.
            return m_session->LoopAgain() ? kOk : media::kErrSeek;
        default:  // sync-group loops end as presentations (OnPresentationEnded)
            return kOk;
    }
}

void VideoPlayer::OnFailed(const media::SessionEvent& event) {
    SystemLog(QtDebugMsg, "Media session of %1 failed: %2", m_name, event.text);
    Fail(QStringLiteral("Invoke"), event.code);
}
