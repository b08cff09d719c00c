// main() of every test program: a QApplication on the offscreen platform
// (set by ctest; defaulted here for runs by hand), then the test cases.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/Log.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILVANE_NONINTERACTIVE", "1", 0);
    setenv("QUILVANE_BUILD_DIR", QUILVANE_BUILD_DIR, 0);
    setenv("QUILVANE_SOURCE_DIR", QUILVANE_SOURCE_DIR, 0);
    QApplication app(argc, argv);
    // Tests observe DEBUG lines too; the log window tests switch it themselves.
    logcore::SetDebug(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
