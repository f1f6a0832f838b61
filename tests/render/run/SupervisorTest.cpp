// The supervisor of the renderer's child processes, with real children: one that sends its
// results, one that dies, one that prints an error, one that ignores the request to stop,
// one that hangs after its work (a driver's teardown). Every wait ends, and each end is told
// as it happened.

#include "render/run/Supervisor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// What the supervisor told of a run of children.
struct Heard {
    std::vector<std::string> results;
    std::vector<std::string> errors;
    std::vector<std::string> notices;
    std::vector<ChildEnd> ends;
    std::vector<bool> ended;
    double seconds = 0; // the run's
};

using Work = std::function<int(ChildSide&)>;

Heard supervise(const std::vector<Work>& works) {
    Heard heard;
    heard.results.resize(works.size());
    heard.ends.resize(works.size());
    heard.ended.resize(works.size());
    Supervisor::Events events;
    events.results = [&](size_t child, const char* bytes, size_t size) {
        heard.results[child].append(bytes, size);
    };
    Supervisor* supervisor = nullptr;
    // As the run's owners do: an error stops every child they know of.
    events.error = [&](const std::string& line) {
        heard.errors.push_back(line);
        supervisor->stopAll();
    };
    events.notice = [&](const std::string& line) { heard.notices.push_back(line); };
    events.ended = [&](size_t child, const ChildEnd& end) {
        EXPECT_FALSE(heard.ended[child]) << "child " << child << " ended twice";
        heard.ends[child] = end;
        heard.ended[child] = true;
    };
    const auto start = std::chrono::steady_clock::now();
    {
        Supervisor children(events);
        supervisor = &children;
        for (const Work& work : works)
            EXPECT_TRUE(children.start(work, {}, "a test child"));
        children.run();
    }
    heard.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < works.size(); ++i)
        EXPECT_TRUE(heard.ended[i]) << "child " << i << " was never reported";
    return heard;
}

int sendAndEnd(ChildSide& side, const std::string& text, int status) {
    if (write(side.results(), text.data(), text.size()) != ssize_t(text.size())) return 1;
    return status;
}

// Sleeps far longer than any test waits: only a signal ends it.
[[noreturn]] void sleepForever() {
    for (;;)
        pause();
}
} // namespace

TEST(Supervisor, ResultsAndStatusesComeFromEachChild) {
    const Heard heard = supervise({
        [](ChildSide& side) { return sendAndEnd(side, "first", kChildDone); },
        [](ChildSide& side) { return sendAndEnd(side, std::string(200000, 'x'), kChildFailed); },
        // A library's notice on stderr, and text on stdout, which is the messages' too.
        [](ChildSide&) {
            std::fprintf(stderr, "libEGL debug: a notice\n");
            std::printf("not a result");
            return kChildStopped;
        },
    });
    EXPECT_EQ(heard.results[0], "first");
    EXPECT_EQ(heard.results[1].size(), 200000u);
    EXPECT_EQ(heard.results[2], "");
    const int statuses[] = {kChildDone, kChildFailed, kChildStopped};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        EXPECT_TRUE(heard.ends[i].finished);
        EXPECT_EQ(heard.ends[i].status, statuses[i]);
        EXPECT_EQ(heard.ends[i].signal, 0);
        EXPECT_FALSE(heard.ends[i].killed);
    }
    EXPECT_EQ(heard.notices, (std::vector<std::string>{"libEGL debug: a notice", "not a result"}));
    EXPECT_EQ(heard.errors, std::vector<std::string>{});
}

// A child that dies is told by its signal, with what it sent before; a child that throws
// ends with one line.
TEST(Supervisor, AChildThatDiesIsToldByItsSignal) {
    const Heard died = supervise({[](ChildSide& side) {
        sendAndEnd(side, "part", kChildDone);
        raise(SIGKILL);
        return kChildDone;
    }});
    EXPECT_EQ(died.results[0], "part");
    EXPECT_FALSE(died.ends[0].finished);
    EXPECT_EQ(died.ends[0].signal, SIGKILL);
    EXPECT_FALSE(died.ends[0].killed);

    const Heard threw = supervise({[](ChildSide&) -> int { throw std::runtime_error("no luck"); }});
    EXPECT_TRUE(threw.ends[0].finished);
    EXPECT_EQ(threw.ends[0].status, kChildFailed);
    EXPECT_EQ(threw.errors, std::vector<std::string>{"Error: a test child failed: no luck"});
}

// The first error is kept and stops the others, which the supervisor asks to stop and then
// kills if they do not: one that ignores SIGTERM is gone soon after the grace.
TEST(Supervisor, TheFirstErrorStopsEveryChildWithinTheGrace) {
    // The error comes once the second child ignores SIGTERM, whatever the machine's load.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const Heard heard = supervise({
        [](ChildSide&) -> int { sleepForever(); },
        [&](ChildSide&) -> int {
            std::signal(SIGTERM, SIG_IGN);
            (void)!write(ready[1], "!", 1);
            sleepForever();
        },
        [&](ChildSide&) {
            char byte;
            (void)!read(ready[0], &byte, 1);
            std::fprintf(stderr, "Error: the first\nError: the second\n");
            return kChildFailed;
        },
    });
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(heard.errors, std::vector<std::string>{"Error: the first"});
    EXPECT_EQ(heard.ends[0].signal, SIGTERM);
    EXPECT_FALSE(heard.ends[0].killed);
    EXPECT_EQ(heard.ends[1].signal, SIGKILL);
    EXPECT_TRUE(heard.ends[1].killed);
    EXPECT_EQ(heard.ends[2].status, kChildFailed);
    EXPECT_LT(heard.seconds, kStopGrace + 10);
}

// A child whose work is done but that does not exit (the driver's teardown blocking) does
// not hold the run: its end is reported while it is still there, with its status and
// results, what it prints after its end goes nowhere, and it ends by itself after the grace.
TEST(Supervisor, AChildThatHangsAfterItsWorkIsNotWaitedForAndItsWorkKept) {
    std::vector<ChildEnd> ends;
    std::string results;
    std::vector<std::string> lines;
    Supervisor::Events events;
    events.results = [&](size_t, const char* bytes, size_t size) { results.append(bytes, size); };
    events.notice = [&](const std::string& line) { lines.push_back(line); };
    events.error = events.notice;
    events.ended = [&](size_t, const ChildEnd& end) { ends.push_back(end); };
    pid_t pid = -1;
    {
        Supervisor children(events);
        ASSERT_TRUE(children.start(
            [](ChildSide& side) -> int {
                sendAndEnd(side, "all frames", kChildDone);
                side.finish(kChildDone);
                std::signal(SIGTERM, SIG_IGN);
                std::fprintf(stderr, "Error: a teardown's complaint\n");
                std::fflush(stderr);
                sleepForever();
            },
            {}, "a test child"));
        pid = children.pid(0);
        children.run();
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run waited for the child's exit";
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(results, "all frames");
    EXPECT_TRUE(ends[0].finished);
    EXPECT_EQ(ends[0].status, kChildDone);
    EXPECT_FALSE(ends[0].killed);
    EXPECT_TRUE(lines.empty()) << lines[0];
    // A wait that would last for ever if it had been left alive.
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << status;
}

// After a stop (here an error's), no one waits for the run's end: a child that has told its
// end and hangs is killed and reaped with the supervisor, not left to outlive the run.
TEST(Supervisor, AfterAStopNoChildOutlivesTheSupervisor) {
    Supervisor::Events events;
    Supervisor* supervisor = nullptr;
    events.error = [&](const std::string&) { supervisor->stopAll(); };
    pid_t hanging = -1;
    {
        Supervisor children(events);
        supervisor = &children;
        ASSERT_TRUE(children.start(
            [](ChildSide& side) -> int {
                side.finish(kChildDone);
                std::signal(SIGTERM, SIG_IGN);
                sleepForever();
            },
            {}, "a test child"));
        ASSERT_TRUE(children.start(
            [](ChildSide&) {
                usleep(200 * 1000); // mostly after the other's end
                std::fprintf(stderr, "Error: no space left\n");
                return kChildFailed;
            },
            {}, "a test child"));
        hanging = children.pid(0);
        children.run();
    }
    EXPECT_EQ(kill(hanging, 0), -1) << "the child outlived its supervisor";
    EXPECT_EQ(errno, ESRCH);
}

// One that keeps its messages open after its end (a descriptor a library copied) is waited
// for, but not for ever: it is killed after the grace, and its status and results are kept.
TEST(Supervisor, AChildThatKeepsItsMessagesOpenAfterItsWorkIsEndedAndItsWorkKept) {
    const Heard heard = supervise({
        [](ChildSide& side) -> int {
            sendAndEnd(side, "all frames", kChildDone);
            const int copy = dup(STDERR_FILENO);
            side.finish(kChildDone);
            std::signal(SIGTERM, SIG_IGN);
            if (copy >= 0) sleepForever();
            return kChildFailed;
        },
    });
    EXPECT_EQ(heard.results[0], "all frames");
    EXPECT_TRUE(heard.ends[0].finished);
    EXPECT_EQ(heard.ends[0].status, kChildDone);
    EXPECT_TRUE(heard.ends[0].killed);
    EXPECT_GE(heard.seconds, kExitGrace * 0.9);
    EXPECT_LT(heard.seconds, kExitGrace + 10);
}
