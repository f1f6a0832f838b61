// One session of the modeler under valgrind's memcheck, driven as every program test drives
// it: no invalid read or write, no decision on uninitialised memory, no block definitely
// lost. The system libraries' own findings are suppressed in
// scripts/suppressions/valgrind.supp, each with its reason. Not built with the sanitizers,
// which valgrind cannot run.

#include "program/harness/Files.h"
#include "program/harness/Modeler.h"
#include "program/harness/Pane.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef ORVANE_TESTS_DIR
#error "ORVANE_TESTS_DIR must name the tests' source folder"
#endif

namespace {
// The lines of memcheck's log that sum it up.
std::string summary(const std::string& log) {
    std::string lines;
    for (const char* what : {"ERROR SUMMARY", "definitely lost", "indirectly lost"}) {
        const size_t at = log.find(what);
        if (at == std::string::npos) continue;
        const size_t start = log.rfind('\n', at) + 1;
        lines += log.substr(start, log.find('\n', at) - start) + "\n";
    }
    return lines;
}
} // namespace

TEST(Memcheck, OneSessionHasNoErrorsAndLosesNoMemory) {
    TempDir logs("orvane-memcheck");
    const std::string log = logs.path("memcheck.log");
    // The software renderer runs under valgrind too: everything takes many times as long.
    slowdown() = 30;
    XServer server;
    Modeler modeler(server,
                    {"valgrind", "--tool=memcheck", "--leak-check=full",
                     "--show-leak-kinds=definite,possible", "--errors-for-leak-kinds=definite",
                     "--num-callers=40", "--error-exitcode=99",
                     "--suppressions=" ORVANE_TESTS_DIR "/../scripts/suppressions/valgrind.supp",
                     "--gen-suppressions=all", "--log-file=" + log});

    revealFirstControl(modeler, "Tail");
    dragFirstSliderTo(modeler, SliderEnd::Maximum);
    files::exportRayFile(modeler, "pose.ray");
    files::run(modeler, files::SaveBitmap, "pose.bmp");
    ASSERT_TRUE(files::waitForFile(modeler.workFile("pose.bmp")));
    files::run(modeler, files::SavePosition, "pose.pos");
    ASSERT_TRUE(files::waitForFile(modeler.workFile("pose.pos")));
    files::run(modeler, files::OpenPosition, "pose.pos");
    modeler.waitUntilIdle();
    modeler.pickMenuItem("File", "Exit");

    const std::optional<ExitStatus> status = modeler.waitForExit(10);
    ASSERT_TRUE(status) << "the program did not end";
    const std::string text = readFile(log);
    EXPECT_TRUE(status->exited && status->code == 0)
        << "memcheck found errors (status 99) or the program failed:\n"
        << summary(text) << "the whole log:\n"
        << text;
    EXPECT_NE(text.find("ERROR SUMMARY: 0 errors"), std::string::npos) << summary(text);
    EXPECT_EQ(modeler.stderrText(), "Ray file format output is buggy (wemb)\n");
}
