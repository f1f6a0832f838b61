#include "render/run/Batch.h"

#include "drawing/DrawSettings.h"
#include "files/MessageText.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"
#include "render/run/Framing.h"
#include "render/run/MemoryBudget.h"
#include "render/run/OutputChecks.h"
#include "render/run/Progress.h"
#include "render/run/SceneFile.h"
#include "render/run/Signals.h"
#include "render/run/WorkerPool.h"
#include "render/scene/HeadlessScene.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The whole-run files (--gltf-scene, --html), made in a process of their own before the
// frames and put in place after them: the driver's threads never start in this one, which
// forks the workers and must end cleanly (a leak check at its exit tripped over them), and a
// scene or page that cannot be written fails the run before any frame has replaced a file.
// The process holds its finished temporaries until commit(); abandoned (destroyed
// first, or this process gone), it removes them.
class WholeRunFiles {
public:
    WholeRunFiles(const RenderOptions& options) : options_(options) {}
    WholeRunFiles(const WholeRunFiles&) = delete;
    WholeRunFiles& operator=(const WholeRunFiles&) = delete;
    ~WholeRunFiles() {
        closeFd(word_);
        reap();
    }

    // Starts the process and waits until all its files are ready to put in place; true at
    // once when there are none. False after a line on stderr.
    bool prepare(HeadlessScene& scene, int standardOutput, bool standardOutputLast) {
        if (options_.gltfScenePath.empty() && options_.htmlPath.empty()) return true;
        int ready[2] = {-1, -1}, word[2] = {-1, -1};
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(word, O_CLOEXEC) != 0) return startFailed(ready);
        std::fflush(nullptr);
        child_ = fork();
        if (child_ < 0) {
            for (int* fd : {&ready[0], &ready[1], &word[0], &word[1]})
                closeFd(*fd);
            return startFailed(ready);
        }
        if (child_ == 0) {
            close(ready[0]);
            close(word[1]);
            std::set_terminate(endOnTerminate);
            // With this process gone (killed), the word that the files are ready fails
            // instead of ending the child, whose temporaries then go with it.
            std::signal(SIGPIPE, SIG_IGN);
            bool written = false;
            try {
                written = writeSceneFiles(scene, options_, standardOutput, standardOutputLast, [&] {
                    const char done = 'r';
                    if (write(ready[1], &done, 1) != 1) return false;
                    char answer = 0;
                    ssize_t n;
                    while ((n = read(word[0], &answer, 1)) < 0 && errno == EINTR) {
                    }
                    return n == 1 && answer == 'c';
                });
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "Error: out of memory making %s\n", sceneText().c_str());
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Error: couldn't make %s: %s\n", sceneText().c_str(),
                             error.what());
            }
            std::fflush(nullptr);
            _exit(written ? 0 : 1);
        }
        close(ready[1]);
        close(word[0]);
        word_ = word[1];
        char done = 0;
        ssize_t n;
        while ((n = read(ready[0], &done, 1)) < 0 && errno == EINTR && !stopSignal()) {
        }
        close(ready[0]);
        if (n == 1) return true;
        if (stopSignal()) {
            // Stopped while the scene is made: it is not waited for.
            kill(child_, SIGKILL);
            reap();
            removeTemporaries(options_, {0});
            return false;
        }
        reap();
        return false;
    }

    // Puts the files in place; false after a line on stderr.
    bool commit() {
        if (child_ < 0) return true;
        const char yes = 'c';
        const bool told = write(word_, &yes, 1) == 1;
        closeFd(word_);
        return reap() && told;
    }

private:
    // An exception that escapes anyway (thrown where nothing can catch it, as in a library's
    // destructor) ends the process with one line too, not the runtime's two and a signal.
    [[noreturn]] static void endOnTerminate() {
        const char* line = "Error: the process that writes the scene failed: an exception that "
                           "nothing caught\n";
        try {
            if (const std::exception_ptr thrown = std::current_exception())
                std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            line = "Error: out of memory making the scene\n";
        } catch (...) {
        }
        (void)!write(STDERR_FILENO, line, std::strlen(line));
        _exit(1);
    }
    std::string sceneText() const {
        const std::string& path =
            options_.gltfScenePath.empty() ? options_.htmlPath : options_.gltfScenePath;
        return path == kStandardOutputName ? "the scene" : "the scene " + escapedText(path);
    }
    static void closeFd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    bool startFailed(int ready[2]) {
        for (int* fd : {&ready[0], &ready[1]})
            closeFd(*fd);
        std::fprintf(stderr, "Error: couldn't start the process that writes the scene: %s\n",
                     std::strerror(errno));
        return false;
    }
    // True when the process ended with its work done.
    bool reap() {
        if (child_ < 0) return true;
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
            std::fprintf(stderr,
                         "Error: the process that writes the scene ended by signal %d (%s)\n",
                         WTERMSIG(status), strsignal(WTERMSIG(status)));
            return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    const RenderOptions& options_;
    pid_t child_ = -1;
    int word_ = -1; // 'c' to commit; closed unsaid to abandon
};

// The folders that the run made on the way to its outputs, removed again when it fails
// (those that frames put in place fill stay).
struct FoldersMade {
    std::vector<std::string> folders;
    bool keep = false;
    ~FoldersMade() {
        if (!keep) removeFolders(folders);
    }
};

// The standard output for the frames' files alone: a descriptor of its own, while
// descriptor 1 goes where stderr goes, so that nothing a library prints can get in among
// them; -1 when no output is "-". False after a line on stderr if there is no standard
// output to write.
bool takeStandardOutput(const RenderOptions& options, int& own) {
    bool wanted = false;
    for (const RenderOptions::Output& output : requestedOutputs(options))
        wanted |= output.path == kStandardOutputName;
    own = wanted ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (wanted && own < 0) {
        std::fprintf(stderr, "Error: couldn't write the standard output: %s\n",
                     std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    return true;
}
} // namespace

int runBatch(const RenderOptions& options) {
    const std::vector<int> frames = framesOfShard(options);
    if (frames.empty()) return 0; // a shard beyond the end of a short sequence
    // The cheap checks first, then the inputs, then what takes a look at every frame's names.
    if (!checkOutputKinds(options)) return 1;

    HeadlessScene scene;
    if (!options.posePath.empty() && !scene.loadPose(options.posePath.c_str())) return 1;
    for (const RenderOptions::Setting& setting : options.settings)
        scene.setControl(setting.control, setting.value);
    setShadeMode(options.style);
    setDetailLevel(options.quality);
    const int beyond = scene.controlBeyondRange();
    if (beyond >= 0) {
        bool set = false;
        for (const RenderOptions::Setting& setting : options.settings)
            set |= setting.control == beyond;
        if (!scene.controlsInRange(set ? "--set" : "the --pose file " + options.posePath)) return 1;
    }
    scene.keepStartValues();
    if (options.keyed() &&
        !scene.loadKeys(options.keys, options.interpolation, options.anglesAsStored))
        return 1;
    if (!checkOutputs(options, frames)) return 1;
    // A run without pictures makes no multisampled framebuffer.
    if (asksFor(options, OutputSource::Picture)) scene.setLook(options.look);

    stopOnSignals();
    // What a killed earlier run of these names left, before the frames left to do are
    // counted.
    removeTemporaries(options, frames);
    // A run of the whole-run files alone (--gltf-scene, --html) renders no frame by itself.
    bool framesWritten = false;
    for (const OutputFormat& format : outputFormats())
        framesWritten = framesWritten || !(options.*format.path).empty();
    const std::vector<int> todo =
        framesWritten ? framesToRender(options, frames) : std::vector<int>();
    const int workers = std::max(1, std::min<int>(options.jobs, int(todo.size())));
    FoldersMade made;
    if (!runFitsInMemory(options, todo.empty() ? 0 : workers) ||
        !prepareOutputs(options, todo, made.folders))
        return 1;
    int standardOutput = -1;
    if (!takeStandardOutput(options, standardOutput)) return 1;
    // Stopped while fitting, the workers below stop at once and say so.
    if (!setUpCamera(scene, options) && !stopSignal()) return 1;
    // The whole-run files first, ready but not in place: their failure leaves the frames'
    // files as they were. They follow the frames on the standard output.
    WholeRunFiles wholeRun(options);
    bool framesToStandardOutput = false;
    for (const RenderOptions::Output& output : requestedOutputs(options))
        framesToStandardOutput |= !output.wholeRun && output.path == kStandardOutputName;
    if (!stopSignal() && !wholeRun.prepare(scene, standardOutput, framesToStandardOutput) &&
        !stopSignal())
        return 1;
    if (todo.empty() && !stopSignal()) return (made.keep = wholeRun.commit()) ? 0 : 1;

    Progress progress(int(todo.size()), todo.size() > 1 && !options.quiet && isatty(2));
    const Outcome outcome =
        stopSignal() ? Outcome::Stopped
                     : renderInWorkers(scene, options, todo, workers, progress, standardOutput);
    progress.endLine();
    if (outcome == Outcome::Stopped) {
        std::fprintf(stderr, "Error: stopped by a signal after %d of %d frames\n", progress.done(),
                     int(todo.size()));
        return 128 + (stopSignal() ? stopSignal() : SIGTERM);
    }
    const bool written = outcome == Outcome::Written && wholeRun.commit();
    if (standardOutput >= 0) close(standardOutput);
    made.keep = written;
    return written ? 0 : 1;
}
