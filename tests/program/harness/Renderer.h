#pragma once

// orvane-render as a person runs it from a shell on a machine with no display: an
// environment with nothing of X in it (no DISPLAY, no XAUTHORITY), a working directory,
// and what it printed and how it ended.

#include "program/harness/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct RenderRun {
    ExitStatus status;
    std::string out; // standard output
    std::string err; // standard error
    bool succeeded() const { return status.exited && status.code == 0; }
    std::string describe() const; // status and stderr, for failure messages
};

// Runs the renderer with `args` in workDir. `wrapper` goes before the program on the command
// line (say {"setpriv", "--reuid=65534", ...}); `env` adds "NAME=value" entries to the bare
// environment. Throws HarnessFailure if it runs longer than timeoutSeconds.
RenderRun runRenderer(const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& wrapper = {},
                      const std::vector<std::string>& env = {}, double timeoutSeconds = 120);

// The bare environment the renderer runs in: PATH, a HOME of its own, the suite's shader cache.
std::vector<std::string> bareEnvironment(const std::string& home);

// The command line that runs the renderer with `args`: `wrapper` first, then `env -i`, which
// starts from nothing so that no variable of the test's own leaks in, with the bare
// environment and `env` added, then the program. For tests that start it themselves.
std::vector<std::string> rendererCommand(const std::vector<std::string>& args,
                                         const std::string& home,
                                         const std::vector<std::string>& wrapper = {},
                                         const std::vector<std::string>& env = {});

const char* rendererPath();

// A run that must fail: one line on stderr naming the problem, its status, nothing on
// stdout, and the folder it runs in as `prepare` left it, with no file added or changed,
// not even a temporary one.
struct RenderFailure {
    std::string what;
    std::function<void(const std::string& folder)> prepare; // the files that must survive
    std::vector<std::string> args;
    int status;
    std::string line; // stderr is exactly this line, or starts with it if it ends in "..."
    std::vector<std::string> wrapper = {};
    std::vector<std::string> env = {}; // "NAME=value" entries added to the bare environment
};
// Runs it in a fresh folder and checks all that with the test framework's expectations.
void expectRenderFailure(const RenderFailure& failure);

// What a folder holds, name by name (recursively, links not followed): a file's bytes,
// "(folder)", "(link to TARGET)", or "(other)" for a pipe or a device.
std::map<std::string, std::string> folderContents(const std::string& root);
// Fails the test for each entry gone, changed or made since `before`, naming it; a changed
// file is told by its size and first differing bytes, not printed whole.
void expectSameContents(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after);

// A wrapper that runs the renderer as an ordinary user, to whom file modes apply.
extern const std::vector<std::string> kUnprivileged;

// Runs of the renderer in a working folder of the test's own.
class RendererTest : public ::testing::Test {
protected:
    RenderRun render(const std::vector<std::string>& args,
                     const std::vector<std::string>& wrapper = {}) {
        return runRenderer(args, work.path(), wrapper);
    }
    // Renders and fails the test unless it succeeded silently.
    void renderSilently(const std::vector<std::string>& args) {
        const RenderRun run = render(args);
        ASSERT_TRUE(run.succeeded()) << run.describe();
        EXPECT_EQ(run.err + run.out, "");
    }
    std::string file(const std::string& name) const { return work.path(name); }

    TempDir work{"orvane-render-test"};
};
