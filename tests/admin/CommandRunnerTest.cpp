// The process runner: arguments reach the program as they are (no shell
// between), standard input carries what it is given, and a program that
// does not exist or fails is reported, not hidden.

#include <gtest/gtest.h>

#include "admin/CommandRunner.h"

TEST(ProcessRunner, PassesArgumentsWithoutAShellAndInputOnStandardInput) {
    admin::ProcessRunner runner;
    const admin::CommandResult echoed =
        runner.Run({"printf", "[%s]", "a b", "$(reboot)", "; rm -rf /", "-x"});
    EXPECT_EQ(echoed.exitCode, 0);
    EXPECT_EQ(echoed.output, "[a b][$(reboot)][; rm -rf /][-x]");
    const admin::CommandResult piped = runner.Run({"cat"}, "secret\nsecret\n");
    EXPECT_EQ(piped.output, "secret\nsecret\n");
    // Without input, standard input is closed at once (the command does not wait).
    EXPECT_TRUE(runner.Run({"cat"}).ok());
}

TEST(ProcessRunner, ReportsFailuresAndMissingPrograms) {
    admin::ProcessRunner runner;
    const admin::CommandResult failed = runner.Run({"sh", "-c", "echo why >&2; exit 7"});
    EXPECT_EQ(failed.exitCode, 7);
    EXPECT_EQ(failed.error, "why\n");
    EXPECT_FALSE(failed.ok());
    const admin::CommandResult missing = runner.Run({"no-such-program-quilvane"});
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_EQ(missing.error, "no-such-program-quilvane: command not found");
    EXPECT_FALSE(runner.Run({}).ok());
}
