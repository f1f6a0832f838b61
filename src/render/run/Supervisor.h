#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// The child processes of a run (the workers, the fit's measuring, the scene's writer), each
// started, heard and ended the same way. A child has three pipes to the parent: its results
// (bytes of its own protocol), its messages (its stderr and stdout, so that nothing a library
// prints reaches the run's standard output) and its end (the status it gives once its work is
// done). Every wait has an end: a child that has told its end and said all is not waited for
// (its teardown, a driver's among it, can be long or block for good; it ends within a second
// of kExitGrace) unless the children were stopped, and one that goes on after a stop is
// killed. Children die with the parent, whatever ends it, until they have told their end.

// What the supervisor's waits allow, in seconds: after a child has told its end, and after
// the children have been asked to stop.
const double kExitGrace = 1.0;
const double kStopGrace = 0.5;

// Statuses a child's work returns.
const int kChildDone = 0;
const int kChildFailed = 1;
const int kChildStopped = 3;

// The child's side: the descriptor its results go to, and its end.
class ChildSide {
public:
    ChildSide(int results, int end) : results_(results), end_(end) {}
    int results() const { return results_; }
    // The work is done and the child ends with `status`: from now on the parent may end the
    // process and keep the status. Closes the results and the messages (what the child
    // prints after it goes nowhere), and gives the rest of the process a second more than
    // kExitGrace, with or without the parent; the first call alone counts.
    void finish(int status);

private:
    int results_;
    int end_;
};

// How a child ended, once it is reaped and its pipes are read to their end.
struct ChildEnd {
    bool finished = false; // it told its end: `status` is what it gave
    int status = 0;        // otherwise its exit code, when it exited
    int signal = 0;        // the signal that ended it before it told its end, or 0
    bool killed = false;   // by the supervisor, after a stop or after its end
};

class Supervisor {
public:
    struct Events {
        // Bytes of child `child`'s results, as they come.
        std::function<void(size_t child, const char* bytes, size_t size)> results;
        // The first line of any child's messages that begins with "Error: "; the supervisor
        // then stops every other child (the one that said it ends by itself). Later errors
        // (often the same problem again) are dropped.
        std::function<void(const std::string& line)> error;
        // Every other line (a library's notice), to pass on as it is.
        std::function<void(const std::string& line)> notice;
        // Child `child` has ended.
        std::function<void(size_t child, const ChildEnd& end)> ended;
        // A descriptor of the caller's to wait on with the children's (-1 for none this
        // turn), and what to do when it is ready.
        std::function<int()> extra;
        std::function<void()> extraReady;
    };

    explicit Supervisor(Events events);
    // Kills and reaps any child still there whose end was not reported, or, once stopping()
    // or a stop signal came, any child still there.
    ~Supervisor();
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Starts child number size(): it closes `closeInChild` (the caller's descriptors it must
    // not hold), runs `work` and ends with the status it returns. False after a line on
    // stderr naming `what` ("a worker process", say).
    bool start(const std::function<int(ChildSide&)>& work, const std::vector<int>& closeInChild,
               const char* what);

    // Passes on what the children send until every one's end is reported: once it is reaped,
    // or once it has told its end and its pipes have ended (ChildSide::finish closes them all),
    // since what is left of it is only its teardown. A stop signal (SIGINT, SIGTERM, SIGHUP)
    // stops them all.
    void run();

    // Asks every child still there to stop (SIGTERM), and kills those that are still there
    // after kStopGrace.
    void stopAll();

    bool stopping() const { return stopping_; }
    const std::string& firstError() const { return firstError_; }
    size_t size() const { return children_.size(); }
    pid_t pid(size_t child) const { return children_[child].pid; }

private:
    struct Child {
        pid_t pid = -1;
        int results = -1; // the parent's ends; -1 once read to their end
        int messages = -1;
        int end = -1;
        int exited = -1;  // readable once the process has ended (a pidfd); -1 without
        std::string said; // messages not yet handed on: the start of a line
        ChildEnd outcome;
        double deadline = 1e300; // when it is killed if it is still there
        bool reaped = false;
        bool reported = false; // its end: once reaped, or once it has told it and said all
    };
    void turn();
    bool readPipe(size_t index, int pipe, bool reaped);
    void reportIfHeard(size_t index);
    void reap(size_t index, double now);
    void messageLine(size_t index, const std::string& line);

    Events events_;
    std::vector<Child> children_;
    bool stopping_ = false;
    std::string firstError_;
};

// Hands each line of `text` to `each`, without its newline, and leaves in `text` the start
// of a line still to come; with `whole` (the pipe has ended) the last line counts without
// its newline.
void takeLines(std::string& text, bool whole, const std::function<void(const std::string&)>& each);
