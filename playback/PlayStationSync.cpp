// Sync groups: stations that play with the same group number preroll and
// wait until every member is ready, then all start on one shared clock
// instant; looping members wait for each other again at every end. A member
// whose file fails, ends without looping, or is stopped leaves the group,
// and so does a closing station, so the others never wait for a file that
// will not come.
//
// The two mask tables are process-wide and changed only with atomic
// read-modify-write operations, so stations and command threads may update
// them at the same time. Releasing a group clears its ready mask with a
// compare-and-swap, so a group is released once however many members check
// at the same moment.
#include "app/Globals.h"
#include "playback/StationTable.h"
#include "platform/Log.h"
#include "platform/MediaSession.h"
#include "playback/PlayStation.h"

namespace {
constexpr int kGroups = 33;  // 0 (none) and 1..32
std::atomic<uint32_t> g_members[kGroups];
std::atomic<uint32_t> g_ready[kGroups];

QString Mask(uint32_t mask) {
    return QString::number(mask, 2).rightJustified(32, QLatin1Char('0'));
}
bool ValidGroup(int group) {
    return group > 0 && group < kGroups;
}
}  // namespace

uint32_t PlayStation::SyncMembers(int group) {
    return ValidGroup(group) ? g_members[group].load() : 0;
}

uint32_t PlayStation::SyncReady(int group) {
    return ValidGroup(group) ? g_ready[group].load() : 0;
}

void PlayStation::ClearSyncGroups() {
    for (int group = 0; group < kGroups; ++group) {
        g_members[group].store(0);
        g_ready[group].store(0);
    }
}

void PlayStation::SetSyncGroup(int group) {
    if (!ValidGroup(group))
        group = 0;
    std::lock_guard<std::mutex> g(m_syncLock);
    ++m_syncJoins;
    // A station belongs to one group at a time: joining another leaves the old one.
    const int old = m_syncGroup.load();
    if (old != 0 && old != group)
        LeaveLocked();
    m_syncGroup.store(group);
    if (group == 0)
        return;
    const uint32_t bit = 1u << (m_index.load() % 32);
    g_members[group].fetch_or(bit);
    g_ready[group].fetch_and(~bit);
}

void PlayStation::LeaveSyncGroup() {
    std::lock_guard<std::mutex> g(m_syncLock);
    LeaveLocked();
}

uint64_t PlayStation::SyncJoins() const {
    std::lock_guard<std::mutex> g(m_syncLock);
    return m_syncJoins;
}

void PlayStation::LeaveSyncGroupOf(uint64_t join) {
    std::lock_guard<std::mutex> g(m_syncLock);
    if (m_syncJoins == join)
        LeaveLocked();
}

void PlayStation::LeaveLocked() {
    const int group = m_syncGroup.exchange(0);
    if (group == 0)
        return;
    const uint32_t bit = 1u << (m_index.load() % 32);
    g_members[group].fetch_and(~bit);
    g_ready[group].fetch_and(~bit);
    SyncCheck(group, false);  // the others may all be waiting for this one
}

void PlayStation::SyncCheck(int group, bool markReady) {
    if (!ValidGroup(group))
        return;
    if (markReady)
        g_ready[group].fetch_or(1u << (m_index.load() % 32));
    uint32_t members = g_members[group].load();
    uint32_t ready = g_ready[group].load();
    SystemLog(QtDebugMsg, "SYNC:%1 STATION:%2 GROUP:%3 READY:%4", group, m_index.load(), Mask(members),
              Mask(ready));
    if (members == 0)
        return;
    while ((ready & members) == members) {
        if (!g_ready[group].compare_exchange_weak(ready, 0))
            continue;  // `ready` was reloaded: check again
        // Every member shows its first frame at the same clock instant.
        const uint64_t when = media::MediaSession::ClockNow() + kGroupStartMarginNs;
        const std::shared_ptr<const StationList> table = app::Stations();
        const int count = std::min(static_cast<int>(table->size()), kMaxScreens);
        for (int i = 0; i < count; ++i) {
            if (!(members & (1u << (i % 32))))
                continue;
            SystemLog(QtDebugMsg, "Restart screen %1 group %2", i + 1, group);
            if (const StationRef& station = (*table)[i])
                station->Post(stationmsg::Restart, stationmsg::kGroupRelease,
                              static_cast<intptr_t>(when));
        }
        break;
    }
}
