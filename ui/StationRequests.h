#pragma once
// The console's requests to every play station, in index order. Main thread
// (the station table changes only on the main thread and at shutdown).

#include <cstdint>

// Posts a thread message to every station of the station table.
void PostToStations(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Every station leaves its sync group and stops playing.
void StopAllStations();
// Every station's fade is aborted and its overlay emptied (text, colour and
// image) and redrawn.
void ClearAllStationOverlays();
