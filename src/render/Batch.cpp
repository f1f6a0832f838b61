#include "render/Batch.h"

#include "drawing/DrawSettings.h"
#include "files/Bmp.h"
#include "files/FileName.h"
#include "files/Png.h"
#include "files/ReplacingFile.h"
#include "render/FrameCapture.h"
#include "render/GltfFile.h"
#include "render/HeadlessScene.h"
#include "render/ObjFile.h"
#include "render/OffscreenContext.h"
#include "render/RenderOptions.h"
#include "render/SceneFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Set by SIGINT, SIGTERM or SIGHUP (the terminal of a long run closed, which signals the
// workers too): the frame being written is finished, no other one is begun.
volatile std::sig_atomic_t stopSignal = 0;
void stopSoon(int signal) {
    stopSignal = signal;
}

void stopOnSignals() {
    // Past a file-size limit a write then fails, which is reported, instead of the signal
    // ending the process and leaving a temporary file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = stopSoon;
    sigemptyset(&action.sa_mask);
    // A signal ignored on the way in stays ignored: nohup's hang-up, and Ctrl-C for a run a
    // script started in the background.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

using Output = RenderOptions::Output;

std::string outputName(const RenderOptions& options, const std::string& path, int frame) {
    return options.animated ? frameFileName(path, frame) : path;
}

std::string outputName(const RenderOptions& options, const Output& output, int frame) {
    return output.wholeRun ? output.path : outputName(options, output.path, frame);
}

// The path with "." and ".." gone and the links on the way followed, as far as it exists.
std::filesystem::path resolved(const std::string& path, std::error_code& error) {
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
}

// Two names of one file ("x.png" and "./x.png", a link and what it names, two hard links)
// would have one output written over the other while the run reports both written. Devices
// and pipes take one output after the other, and are left alone.
bool distinctFiles(const RenderOptions& options, const std::vector<Output>& outputs,
                   const std::vector<int>& frames) {
    for (const int frame : frames)
        for (size_t i = 0; i < outputs.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const std::string first = outputName(options, outputs[j], frame);
                const std::string second = outputName(options, outputs[i], frame);
                std::error_code firstError, secondError, error;
                const std::filesystem::file_status kind = std::filesystem::status(first, error);
                if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind))
                    continue;
                const std::filesystem::path firstPath = resolved(first, firstError);
                const std::filesystem::path secondPath = resolved(second, secondError);
                const bool same = (!firstError && !secondError && firstPath == secondPath) ||
                                  std::filesystem::equivalent(first, second, error);
                if (!same) continue;
                std::fprintf(stderr, "Error: %s %s and %s %s are the same file\n",
                             outputs[j].option, first.c_str(), outputs[i].option, second.c_str());
                return false;
            }
    return true;
}

// A named pipe is not tried: opening and closing it would end the reader's input.
bool isPipe(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Makes the folders missing on the way to `path`, adding each one made to `made`, the
// outermost first.
bool makeFolders(const std::string& path, std::vector<std::filesystem::path>& made) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path each = folder;
         !each.empty() && !std::filesystem::exists(std::filesystem::symlink_status(each, error));
         each = each.parent_path())
        missing.push_back(each);
    std::filesystem::create_directories(folder, error);
    std::error_code ignored; // a level not made is not there to remove
    for (auto each = missing.rbegin(); each != missing.rend(); ++each)
        if (std::filesystem::is_directory(*each, ignored)) made.push_back(*each);
    if (!error) return true;
    std::fprintf(stderr, "Error: couldn't make the folder %s for %s: %s\n", folder.c_str(),
                 path.c_str(), error.message().c_str());
    return false;
}

// Makes the folders missing on the way to the outputs, then tries every name this run will
// write, so that a name that cannot be written (or is written twice) is reported before any
// file is. A run refused here leaves no folder it made.
bool prepareOutputs(const RenderOptions& options, const std::vector<int>& frames) {
    const std::vector<Output> outputs = options.outputs();
    if (!distinctFiles(options, outputs, frames)) return false;
    std::vector<std::filesystem::path> made;
    auto tryOutput = [&](const Output& output) {
        if (!makeFolders(output.path, made)) return false;
        for (const int frame : frames) {
            const std::string name = outputName(options, output, frame);
            if (isPipe(name)) continue;
            // Abandoned unwritten: it leaves no file behind, and an existing one as it was.
            ReplacingFile probe(name.c_str());
            if (!probe.stream()) return false;
        }
        return true;
    };
    for (const Output& output : outputs)
        if (!tryOutput(output)) {
            // Innermost first; a folder that something else has filled meanwhile stays.
            std::error_code error;
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
                std::filesystem::remove(*folder, error);
            return false;
        }
    return true;
}

// The frame's mesh into each mesh file asked for, each named after its file.
bool writeMesh(HeadlessScene& scene, const RenderOptions& options, int frame) {
    FrameMesh mesh;
    if (!scene.captureMesh(options.width, options.height, mesh)) return false;
    for (const auto& [path, save] : {std::make_pair(&options.gltfPath, &saveGltf),
                                     std::make_pair(&options.objPath, &saveObj)}) {
        if (path->empty()) continue;
        const std::string name = outputName(options, *path, frame);
        if (!save(name.c_str(), mesh, std::filesystem::path(name).stem().string())) return false;
    }
    return true;
}

// Draws one frame into the current context and writes every file asked for.
bool writeFrame(HeadlessScene& scene, const RenderOptions& options, int frame) {
    if (options.animated) scene.poseAnimation(options.animationValue(frame));
    if (!options.bmpPath.empty() || !options.pngPath.empty()) {
        const std::vector<unsigned char> pixels = scene.drawPicture(options.width, options.height);
        for (const auto& [path, save] : {std::make_pair(&options.bmpPath, &saveBmp),
                                         std::make_pair(&options.pngPath, &savePng)})
            if (!path->empty() && !save(outputName(options, *path, frame).c_str(), options.width,
                                        options.height, pixels.data()))
                return false;
    }
    if (!options.rayPath.empty() &&
        !scene.exportRay(outputName(options, options.rayPath, frame).c_str(), options.width,
                         options.height))
        return false;
    return (options.gltfPath.empty() && options.objPath.empty()) ||
           writeMesh(scene, options, frame);
}

enum class Outcome { Written, Failed, Stopped };

// Renders the frames in this process, in a context of its own; calls done() after each.
template <typename Done>
Outcome renderFrames(HeadlessScene& scene, const RenderOptions& options,
                     const std::vector<int>& frames, Done done) {
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(options.width, options.height);
    if (!gl) return Outcome::Failed;
    scene.startContext(gl->width(), gl->height());
    for (const int frame : frames) {
        if (stopSignal) return Outcome::Stopped;
        if (!writeFrame(scene, options, frame)) return Outcome::Failed;
        done();
    }
    return Outcome::Written;
}

// "12/201 frames, 8.3 frames/s, 23 s left" on one line of a terminal, rewritten as frames
// are done.
class Progress {
public:
    Progress(int total, bool shown) : total_(total), shown_(shown) {}
    void frameDone() {
        ++done_;
        if (!shown_ || ended_) return;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? done_ / seconds : 0;
        const int left = rate > 0 ? int((total_ - done_) / rate + 0.5) : 0;
        std::fprintf(stderr, "\r%d/%d frames, %.1f frames/s, ", done_, total_, rate);
        if (left >= 60)
            std::fprintf(stderr, "%d min %02d s left\033[K", left / 60, left % 60);
        else
            std::fprintf(stderr, "%d s left\033[K", left);
    }
    // Clears the line shown, if any, for a line of other text; the next frame shows it again.
    void makeRoom() {
        if (shown_ && done_ > 0 && !ended_) std::fputs("\r\033[K", stderr);
    }
    // Ends the line shown, if any, for good: what follows gets lines of its own.
    void endLine() {
        if (shown_ && done_ > 0 && !ended_) std::fputc('\n', stderr);
        ended_ = true;
    }
    int done() const { return done_; }

private:
    const int total_;
    const bool shown_;
    int done_ = 0;
    bool ended_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Worker `w` of `workers` in its child process: renders every `workers`-th frame from the
// w-th on, telling of each frame done ('+') and of its failure ('!') through `channel`,
// with its stderr going to `errors`. Exits 0 when all are written, 1 on a failure and 3
// when stopped by a signal.
[[noreturn]] void runWorker(HeadlessScene& scene, const RenderOptions& options,
                            const std::vector<int>& frames, int w, int workers, int channel,
                            int errors) {
    dup2(errors, STDERR_FILENO);
    close(errors);
    std::vector<int> mine;
    for (size_t i = w; i < frames.size(); i += workers)
        mine.push_back(frames[i]);
    const Outcome outcome = renderFrames(scene, options, mine, [&] {
        const char done = '+';
        (void)!write(channel, &done, 1);
    });
    if (outcome == Outcome::Failed) {
        const char failed = '!';
        (void)!write(channel, &failed, 1);
    }
    std::fflush(nullptr);
    _exit(outcome == Outcome::Written ? 0 : outcome == Outcome::Failed ? 1 : 3);
}

// Waits for every worker to end; false if one failed or was ended by a signal (which is
// reported on a line of its own).
bool reapWorkers(const std::vector<pid_t>& children, Progress& progress) {
    bool succeeded = true;
    for (const pid_t child : children) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) succeeded = false;
        if (WIFSIGNALED(status)) {
            progress.endLine();
            std::fprintf(stderr, "Error: a worker process ended by signal %d\n", WTERMSIG(status));
            succeeded = false;
        }
    }
    return succeeded;
}

// Worker processes, each with its own context, take every `workers`-th frame; one worker
// does them all for one job. Through one pipe a worker tells of every frame done ('+') and
// of its failure ('!'); its stderr goes through another. So the parent alone writes to the
// terminal: the progress, and the first problem on a line of its own, after which it stops
// the other workers, which would often only report the same (a full disk).
Outcome renderInWorkers(HeadlessScene& scene, const RenderOptions& options,
                        const std::vector<int>& frames, int workers, Progress& progress) {
    int channel[2], errors[2];
    if (pipe(channel) != 0 || pipe(errors) != 0) {
        std::perror("Error: couldn't start the worker processes");
        return Outcome::Failed;
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("Error: couldn't start a worker process");
            break;
        }
        if (child == 0) {
            close(channel[0]);
            close(errors[0]);
            runWorker(scene, options, frames, w, workers, channel[1], errors[1]);
        }
        children.push_back(child);
    }
    close(channel[1]);
    close(errors[1]);

    bool failed = int(children.size()) < workers;
    bool stopping = false;
    auto stopAll = [&] {
        if (stopping) return;
        stopping = true;
        for (const pid_t child : children)
            kill(child, SIGTERM);
    };
    if (failed) stopAll();
    // What the workers print, line by line. Their own problems begin with "Error: ": the
    // first is shown and stops the others. Any other line is a library's (Mesa's, asked for
    // with EGL_LOG_LEVEL, or warning of a driver it could not open and did without): passed
    // on as it is, it neither fails the run nor hides the problem that may follow it.
    std::string said;
    bool reported = false;
    auto report = [&](bool whole) {
        std::string::size_type start = 0;
        while (start < said.size()) {
            std::string::size_type end = said.find('\n', start);
            if (end == std::string::npos) {
                if (!whole) break;
                end = said.size();
            }
            const std::string line = said.substr(start, end - start);
            start = end + 1;
            if (line.rfind("Error: ", 0) == 0) {
                if (reported) continue;
                progress.endLine();
                reported = true;
                failed = true;
                stopAll();
            } else {
                progress.makeRoom();
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        said.erase(0, std::min(start, said.size()));
    };
    pollfd watched[2] = {{channel[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        // A signal sent to this process alone: it may come while this is not waiting in
        // poll, but the workers' messages wake it soon after.
        if (stopSignal) stopAll();
        if (poll(watched, 2, -1) < 0) {
            if (errno != EINTR) break;
            continue;
        }
        for (pollfd& source : watched) {
            if (source.fd < 0 || source.revents == 0) continue;
            char bytes[512];
            const ssize_t n = read(source.fd, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(source.fd);
                source.fd = -1;
                --open;
                continue;
            }
            if (source.fd == errors[0]) {
                said.append(bytes, size_t(n));
                report(false);
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == '+') progress.frameDone();
                if (bytes[i] == '!') {
                    failed = true;
                    stopAll();
                }
            }
        }
    }
    report(true);

    if (!reapWorkers(children, progress)) failed = true;
    if (failed) return Outcome::Failed;
    return stopSignal || progress.done() < int(frames.size()) ? Outcome::Stopped : Outcome::Written;
}
} // namespace

std::string frameFileName(const std::string& path, int index) {
    const std::string::size_type dot = extensionStart(path);
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", index);
    return path.substr(0, dot) + number + path.substr(dot);
}

std::vector<int> framesOfShard(const RenderOptions& options) {
    std::vector<int> frames;
    for (int frame = options.shard; frame < options.frameCount(); frame += options.shardCount)
        frames.push_back(frame);
    return frames;
}

int runBatch(const RenderOptions& options) {
    HeadlessScene scene;
    if (!options.posePath.empty() && !scene.loadPose(options.posePath.c_str())) return 1;
    for (const RenderOptions::Setting& setting : options.settings)
        scene.setControl(setting.control, setting.value);
    setShadeMode(options.style);
    setDetailLevel(options.quality);
    scene.keepStartValues();

    const std::vector<int> frames = framesOfShard(options);
    if (frames.empty()) return 0; // a shard beyond the end of a short sequence
    stopOnSignals();
    if (!prepareOutputs(options, frames)) return 1;

    const int workers = std::min<int>(options.jobs, int(frames.size()));
    Progress progress(int(frames.size()), frames.size() > 1 && !options.quiet && isatty(2));
    const Outcome outcome = renderInWorkers(scene, options, frames, workers, progress);
    progress.endLine();
    if (outcome == Outcome::Stopped) {
        std::fprintf(stderr, "Error: stopped by a signal after %d of %d frames\n", progress.done(),
                     int(frames.size()));
        return 128 + (stopSignal ? int(stopSignal) : SIGTERM);
    }
    if (outcome != Outcome::Written) return 1;
    return writeSceneFiles(scene, options) ? 0 : 1;
}
