#include "ui/StationRequests.h"

#include <QString>
#include <algorithm>

#include "app/Globals.h"
#include "playback/FaderThread.h"
#include "playback/ImageWindow.h"
#include "playback/PlayStation.h"

namespace {
template <typename Action>
void ForEachStation(Action action) {
    const int count = std::min(app::stationCount.load(), kMaxScreens);
    for (int i = 0; i < count; ++i)
        if (PlayStation* station = app::stations[i])
            action(station);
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
        if (FaderThread* fader = s->Fader())
            fader->AbortFade();
        if (ImageWindow* overlay = s->Overlay()) {
            overlay->SetText(QString());
            overlay->ClearLayers();
        }
        s->Post(stationmsg::RenderOverlay);
    });
}
