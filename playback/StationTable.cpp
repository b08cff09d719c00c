#include "playback/StationTable.h"

#include <atomic>
#include <mutex>

#include "app/Globals.h"
#include "platform/SystemThread.h"
#include "playback/PlayStation.h"

namespace {
// The published table: swapped whole under g_tableLock (a reader copies the
// pointer under it and then uses its copy without any lock).
std::mutex g_tableLock;
std::shared_ptr<const StationList> g_table = std::make_shared<const StationList>();
// Serialises the writers' read-modify-publish sequences.
std::mutex g_writerLock;

void Publish(StationList list) {
    auto table = std::make_shared<const StationList>(std::move(list));
    std::lock_guard<std::mutex> g(g_tableLock);
    g_table = std::move(table);
}
}  // namespace

namespace app {
std::shared_ptr<const StationList> Stations() {
    std::lock_guard<std::mutex> g(g_tableLock);
    return g_table;
}

StationRef StationAt(int index) {
    const std::shared_ptr<const StationList> table = Stations();
    if (index < 0 || index >= static_cast<int>(table->size()))
        return nullptr;
    return (*table)[static_cast<size_t>(index)];
}

StationRef StationOfScreen(int screen) {
    return screen >= 1 ? StationAt(screen - 1) : nullptr;
}

int StationCount() {
    return static_cast<int>(Stations()->size());
}

StationRef AdoptStation(PlayStation* station) {
    return StationRef(station, SystemThreadDeleter());
}

void PublishStations(StationList list) {
    std::lock_guard<std::mutex> w(g_writerLock);
    Publish(std::move(list));
}

bool AppendStation(StationRef station) {
    std::lock_guard<std::mutex> w(g_writerLock);
    StationList list = *Stations();
    if (static_cast<int>(list.size()) >= kMaxScreens)
        return false;
    list.push_back(std::move(station));
    Publish(std::move(list));
    return true;
}

StationRef RemoveStationAt(int index) {
    std::lock_guard<std::mutex> w(g_writerLock);
    StationList list = *Stations();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    StationRef removed = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    if (removed)
        removed->Retire();
    Publish(list);
    // Every station leaves its group, not only those that moved: the masks
    // are emptied below, and a member without its bit would wait for ever.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i])
            list[i]->Renumber(static_cast<int>(i));
    PlayStation::ClearSyncGroups();
    return removed;
}

StationList TakeAllStations() {
    std::lock_guard<std::mutex> w(g_writerLock);
    StationList list = *Stations();
    Publish(StationList());
    return list;
}
}  // namespace app
