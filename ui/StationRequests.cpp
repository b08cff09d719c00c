/*
 * Runs one request on each play station through a snapshot of the station table; the shared
 * pointer keeps that snapshot alive for the whole loop, even if a new table is published
 * meanwhile.
 */
#include "ui/StationRequests.h"

#include <QString>
#include <algorithm>

#include "app/Globals.h"
#include "playback/StationTable.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"

namespace {
template <typename Action>
void ForEachStation(Action action) {
    const std::shared_ptr<const StationList> table = app::Stations();
    // Empty slots in the table are skipped.
    for (const StationRef& station : *table)
        if (station)
            action(station.get());
}
}  // namespace

void PostToStations(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ForEachStation([&](PlayStation* s) { s->Post(message, wParam, lParam); });
}

void StopAllStations() {
    ForEachStation([](PlayStation* s) { s->Stop(); });
}

void ClearAllStationOverlays() {
    ForEachStation([](PlayStation* s) {
        s->WithFader([](FaderThread* fader) { fader->AbortFade(); });
        s->WithOverlay([](ImageWindow* overlay) {
            overlay->SetText(QString());
            overlay->ClearLayers();
        });
        s->Post(stationmsg::RenderOverlay);
    });
}
