#pragma once
// Requests to every play station, in index order, shared by the console and
// the web remote. Any thread: each takes the station table as last
// published and uses only the stations' own any-thread operations, so a
// screen deleted meanwhile is not freed under it.

#include <cstdint>

// Posts a thread message to every station of the station table.
void PostToStations(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Every station leaves its sync group and stops playing.
void StopAllStations();
// Every station's fade is aborted and its overlay emptied (text, colour and
// image) and redrawn.
void ClearAllStationOverlays();
