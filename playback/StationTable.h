#pragma once
// The station table: one play station per configured screen, in screen
// order (station i serves screen i + 1). Readers on any thread take the
// table as last published, a list that nobody changes, and hold it (or one
// entry of it) for as long as they use a station: a screen deleted
// meanwhile is stopped but freed only when the last holder lets go, so no
// command ever reaches a freed station, and a command resolved against one
// table never lands on another table's station.
//
// The writers (the master thread when it creates and stops the stations,
// the main thread's screen setup, tests) publish a new list whole; their
// changes are serialised.

#include <memory>
#include <vector>

class PlayStation;

using StationRef = std::shared_ptr<PlayStation>;
using StationList = std::vector<StationRef>;

namespace app {
// Any thread: the table as last published (never null).
std::shared_ptr<const StationList> Stations();
// Any thread: the station at 0-based `index`, or null (out of range, or a
// screen that has no station).
StationRef StationAt(int index);
// Any thread: the station of 1-based screen number `screen` (any int, the
// command language's numbers included), or null.
StationRef StationOfScreen(int screen);
int StationCount();

// A reference that owns `station`: when the last reference goes, the
// station (stopped by then) is disposed of.
StationRef AdoptStation(PlayStation* station);

// Writers. Publishes `list` whole (entries may be null).
void PublishStations(StationList list);
// Appends `station`; false (nothing changed) when the table is full.
bool AppendStation(StationRef station);
// Takes the station at `index` out of the table and publishes the rest;
// the following stations move down and are renumbered, every station
// leaves its sync group and every group's masks are cleared. The station taken out is
// retired (no new file, out of its group) and returned for the caller to
// stop; null for an index out of range.
StationRef RemoveStationAt(int index);
// Empties the table and returns what it held (shutdown).
StationList TakeAllStations();
}  // namespace app
