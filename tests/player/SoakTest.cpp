// A kiosk's day in small: files of every kind played and stopped over UDP on
// two screens, and played to their ends, leave nothing open behind them.
// Open descriptors are exact where memory is not: one pipeline left behind
// per file shows as descriptors that keep growing (its bus alone holds a
// socket pair). bench/soak_bench runs the long version and reports memory.
#include <gtest/gtest.h>

#include "support/SoakRig.h"

TEST(ProgramSoak, PlayedFilesLeaveNoDescriptorBehind) {
    SoakRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    // The first files load the decoders and connect to the sound server.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig.PlayToEndRound(i)) << rig.Output().toStdString();
    ASSERT_TRUE(rig.Settle());
    const SoakRig::Sample before = rig.Measure();

    for (int i = 0; i < 32; ++i) ASSERT_TRUE(rig.PlayStopRound(i)) << rig.Output().toStdString();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(rig.PlayToEndRound(i)) << rig.Output().toStdString();
    ASSERT_TRUE(rig.Settle()) << rig.Output().toStdString();
    const SoakRig::Sample after = rig.Measure();

    EXPECT_EQ(after.descriptors, before.descriptors);
    // Idle threads of GStreamer's and GLib's pools come and go on their own
    // timers; a thread per file would be dozens.
    EXPECT_LE(after.threads, before.threads + 4);
    const QString out = rig.Output();
    EXPECT_FALSE(out.contains("FAIL STATE")) << out.toStdString();
    EXPECT_EQ(rig.Terminate(), 0);
}
