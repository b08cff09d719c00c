// Fuzz target for MIDI timecode: the bytes are one datagram for the decoder,
// and every timecode it accepts goes to a trigger table whose clock triggers
// sit on the frames around it. Checks what an accepted timecode promises (a
// full message of a time of day, a frame number that maps back to it) and
// that the matching only ever starts scripts of stored triggers.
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

triggers::TriggerTable& Table() {
    static triggers::TriggerTable* table = [] {
        auto* t = new triggers::TriggerTable;
        for (uint32_t f : {0u, 1u, 34u, 35u, 111694u, 2591999u})
            t->StoreClock({QString::number(f), midi::FrameTime(f)});
        t->SetStarter([t](const QString& name) { Check(t->Clocks().count(name.toUInt()) == 1); });
        return t;
    }();
    return *table;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<midi::Timecode> t = midi::DecodeFullMessage(data, size);
    if (!t)
        return 0;
    Check(size >= 10 && data[0] == 0xF0 && data[1] == 0x7F && data[3] == 0x01 && data[4] == 0x01 &&
          data[9] == 0xF7);
    Check(t->hours <= 23 && t->minutes <= 59 && t->seconds <= 59 && t->frames <= 29);
    const QTime time = t->ToTime();
    Check(time.isValid());
    const uint32_t frame = midi::FrameNumber(time);
    Check(frame < 24u * 108000u && midi::FrameTime(frame) == time);
    Table().OnTimecode(time);
    Check(Table().LastFrame() == frame);
    return 0;
}
