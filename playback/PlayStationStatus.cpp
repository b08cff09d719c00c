// The station's status: a snapshot the station publishes after every
// message, read by any thread (status command, web status, desktop tabs).
#include <QFileInfo>

#include "playback/PlayStation.h"

namespace {
// The states in which a file is open, so that its timeline and length mean something. In any other
// state the position and length read 0.
bool Prepared(int state) {
    return state == player::Ready || state == player::Paused || state == player::Started;
}
}  // namespace

// The players are read on the station's thread without the lock. Both snapshots and the active
// index are then replaced together under the lock, so a reader never pairs one slot's data with a
// different active index. A missing player leaves its slot default-constructed.
void PlayStation::PublishStatus() {
    PublishedSlot snap[2];
    for (int i = 0; i < 2; ++i) {
        const VideoPlayer* p = m_players[i];
        if (!p)
            continue;
        snap[i].state = p->State();
        snap[i].file = p->File();
        snap[i].loop = p->Loop();
        snap[i].volume = p->Volume();
        snap[i].start = p->Start();
        snap[i].end = p->End();
        snap[i].duration = p->Duration();
        snap[i].timeline = p->CurrentTimeline();
    }
    std::lock_guard<std::mutex> g(m_statusLock);
    m_published[0] = std::move(snap[0]);
    m_published[1] = std::move(snap[1]);
    m_publishedActive = m_activeSlot;
}

// Only the timeline is copied under the lock. The position is computed from the clock after the
// lock is released, so it advances between publications.
player::Time PlayStation::GetPosition() const {
    media::Timeline timeline;
    {
        std::lock_guard<std::mutex> g(m_statusLock);
        const PublishedSlot& a = m_published[m_publishedActive];
        if (!Prepared(a.state))
            return 0;
        timeline = a.timeline;
    }
    return timeline.PositionAt(media::MediaSession::ClockNow());
}

player::Time PlayStation::GetLength() const {
    std::lock_guard<std::mutex> g(m_statusLock);
    const PublishedSlot& a = m_published[m_publishedActive];
    if (!Prepared(a.state))
        return 0;
    if (a.start != 0)
        return (a.end != 0 ? a.end : a.duration) - a.start;
    return a.end != 0 ? a.end : a.duration;
}

StationStatus PlayStation::Status() const {
    StationStatus s;
    {
        std::lock_guard<std::mutex> g(m_statusLock);
        const PublishedSlot& a = m_published[m_publishedActive];
        const PublishedSlot& b = m_published[m_publishedActive ^ 1];
        s.activeSlot = m_publishedActive;
        s.activeState = a.state;
        s.idleState = b.state;
        if (a.state == player::Paused || a.state == player::Started)
            s.playFile = QFileInfo(a.file).fileName();
        if (b.state == player::Ready || b.state == player::Started)
            s.playNext = QFileInfo(b.file).fileName();
        s.loop = a.loop;
        s.volume = a.volume;
        s.isPlaying = a.state == player::Started;
        s.isPaused = a.state == player::Paused;
        s.isClosed = a.state == player::Closed;
    }
    // GetLength and GetPosition take m_statusLock themselves, so they run after the block has
    // released it, since std::mutex is not recursive. They may read a newer snapshot than the
    // fields filled above.
    s.group = m_syncGroup.load();
    s.length = GetLength();
    s.position = GetPosition();
    return s;
}
