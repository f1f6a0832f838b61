/*
 * Runs the renderer as a child process in an environment built from nothing and checks what it
 * leaves behind. runRenderer assembles the command line, sends both output streams to files in a
 * scratch folder and reads them once the child has ended. expectRenderFailure runs it between two
 * snapshots of the working folder, so the captured output and HOME must stay outside that folder,
 * or they would show up as changes.
 */
#include "program/harness/Renderer.h"

#include "program/harness/Failure.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifndef ORVANE_RENDER_PATH
#error "ORVANE_RENDER_PATH must name the built orvane-render"
#endif

const char* rendererPath() {
    return ORVANE_RENDER_PATH;
}

std::string RenderRun::describe() const {
    return status.describe() + ", stderr:\n" + err;
}

std::vector<std::string> bareEnvironment(const std::string& home) {
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home,
            "MESA_SHADER_CACHE_DIR=" ORVANE_TEST_SHADER_CACHE};
}

std::vector<std::string> rendererCommand(const std::vector<std::string>& args,
                                         const std::string& home,
                                         const std::vector<std::string>& wrapper,
                                         const std::vector<std::string>& env) {
    // The order decides who sees what: the wrapper starts with the test's environment, and the
    // assignments after -i make up the renderer's. Entries in `env` follow the bare ones, so for a
    // repeated name the later value wins.
    std::vector<std::string> argv = wrapper;
    argv.push_back("env");
    argv.push_back("-i");
    for (const std::string& entry : bareEnvironment(home))
        argv.push_back(entry);
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(rendererPath());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

RenderRun runRenderer(const std::vector<std::string>& args, const std::string& workDir,
                      const std::vector<std::string>& wrapper, const std::vector<std::string>& env,
                      double timeoutSeconds) {
    // Declared before process, so destroyed after it: when the timeout throws, the child is
    // stopped while its output folder and HOME still exist.
    TempDir scratch("orvane-render-run");
    const std::vector<std::string> argv = rendererCommand(args, scratch.path(), wrapper, env);

    LaunchOptions options;
    options.workDir = workDir;
    options.stdoutPath = scratch.path("stdout");
    options.stderrPath = scratch.path("stderr");
    Process process(argv, options);
    const std::optional<ExitStatus> status = process.waitForExit(timeoutSeconds);
    if (!status)
        harnessFail("orvane-render ran longer than " + std::to_string(timeoutSeconds) + " s");
    return {*status, readFile(options.stdoutPath), readFile(options.stderrPath)};
}

// Without --clear-groups the renderer would keep the test's supplementary groups, and file modes
// could still grant access through them.
const std::vector<std::string> kUnprivileged = {"setpriv", "--reuid=65534", "--regid=65534",
                                                "--clear-groups"};

void expectRenderFailure(const RenderFailure& c) {
    SCOPED_TRACE(c.what);
    TempDir folder("orvane-render-error");
    c.prepare(folder.path());
    // Taken after prepare, so the files it made count as the starting state.
    const auto before = folderContents(folder.path());

    const RenderRun run = runRenderer(c.args, folder.path(), c.wrapper, c.env);
    EXPECT_TRUE(run.status.exited && run.status.code == c.status) << run.describe();
    // A line "cannot read..." accepts any stderr that begins with "cannot read", since rfind from
    // position 0 can match only there. The newline count below then rules out further lines.
    const bool prefix = c.line.size() > 3 && c.line.compare(c.line.size() - 3, 3, "...") == 0;
    if (prefix)
        EXPECT_EQ(run.err.rfind(c.line.substr(0, c.line.size() - 3), 0), 0u) << run.err;
    else
        EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");

    expectSameContents(before, folderContents(folder.path()));
}

std::map<std::string, std::string> folderContents(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        const fs::file_status kind = entry.symlink_status();
        // Only regular files are read; opening a pipe that has no writer would hang the test.
        entries[name] = fs::is_regular_file(kind) ? readFile(entry.path().string())
                        : fs::is_directory(kind)  ? "(folder)"
                        : fs::is_symlink(kind)
                            ? "(link to " + fs::read_symlink(entry.path()).string() + ")"
                            : "(other)";
    }
    return entries;
}

void expectSameContents(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    // A renamed file is reported twice: its old name as gone here, its new one as made in the loop
    // below.
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            ADD_FAILURE() << name << " is gone";
        else
            EXPECT_TRUE(sameBytes(now->second, bytes)) << name << " changed";
    }
    for (const auto& entry : after)
        EXPECT_TRUE(before.count(entry.first)) << entry.first << " was made";
}
