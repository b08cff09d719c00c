// Fuzz target for the trigger verbs: the bytes are one JSON request for the
// trigger table. A refused or unknown request changes nothing; whatever is
// stored keeps the table's promises (bare script names, markers of a day
// stored under their own frame).
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "inputs/MidiTimecode.h"
#include "inputs/TriggerTable.h"

namespace {
void Check(bool condition) {
    if (!condition)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static triggers::TriggerTable* table = new triggers::TriggerTable;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!doc.isObject())
        return 0;
    // Bounded, so a long run does not grow the table without end.
    while (table->Locals().size() > 64) table->RemoveLocal(0);
    while (table->Clocks().size() > 64) table->RemoveClock(table->Clocks().begin()->first);
    const QJsonArray local = table->LocalJson();
    const QJsonArray clock = table->ClockJson();
    const ConfigVerbResult result = table->ApplyVerb(doc.object());
    if (!result.IsDone()) {
        Check(table->LocalJson() == local && table->ClockJson() == clock);
        Check(!result.text.isEmpty());
    }
    for (const triggers::LocalTrigger& t : table->Locals())
        Check(triggers::IsBareScriptName(t.script));
    for (const auto& [frame, t] : table->Clocks()) {
        Check(triggers::IsBareScriptName(t.script) && t.marker.isValid() && t.marker.msec() <= 29);
        Check(midi::FrameNumber(t.marker) == frame);
    }
    return 0;
}
