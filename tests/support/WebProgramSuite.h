#pragma once
// The real program started once for a suite of web tests: a suite derives
// from WebProgramSuite<ItsOwnClass> and starts its program in its
// SetUpTestSuite with Launch(); every case then checks that the program
// started and is still running after it. The class template gives each
// suite a program of its own, so two suites never share or free one.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/Program.h"

// Writes what the suite needs into the program's home (media, scripts)
// before the program starts; false when something could not be written.
using PrepareHome = std::function<bool(const ProgramInstance&)>;

// Starts `program` after `prepare` (when given), and waits until its web
// server listens and, `withScreens`, until the console checks clock events
// (the state routes answer from then on).
bool StartWebProgram(ProgramInstance& program, bool withScreens, const PrepareHome& prepare = {});

template <typename Suite>
class WebProgramSuite : public ::testing::Test {
  protected:
    static void Launch(const ProgramInstance::Options& options, const PrepareHome& prepare = {}) {
        program = std::make_unique<ProgramInstance>(options);
        started = StartWebProgram(*program, options.screens > 0, prepare);
    }
    static void TearDownTestSuite() {
        if (program)
            program->Terminate(10000);
        program.reset();
    }
    void SetUp() override { ASSERT_TRUE(started) << Log(); }
    void TearDown() override {
        if (program) {
            EXPECT_TRUE(program->Running()) << Log();
        }
    }
    static int Port() { return program->WebPort(); }
    static std::string Log() {
        return program ? program->Output().toStdString() : std::string("(no program)");
    }

    // The suite's program, made by Launch() and ended after its last case.
    static inline std::unique_ptr<ProgramInstance> program;
    static inline bool started = false;
};
