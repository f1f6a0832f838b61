#include "render/OutputChecks.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/Batch.h"
#include "render/RenderOptions.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace {
using Output = RenderOptions::Output;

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
                const std::string first = outputFileName(options, outputs[j].path, frame);
                const std::string second = outputFileName(options, outputs[i].path, frame);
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
                             outputs[j].option, escapedText(first).c_str(), outputs[i].option,
                             escapedText(second).c_str());
                return false;
            }
    return true;
}

// An output written over one of the run's inputs (the --pose file, the keys file, a key's
// position file) would change what the run, or the next one, reads. Every frame of the
// whole sequence is checked, whatever the shard, so that all shards refuse alike.
bool inputsKept(const RenderOptions& options, const std::vector<Output>& outputs) {
    struct Input {
        std::string origin; // names it in the message
        std::string path;
        std::filesystem::path resolved;
    };
    std::vector<Input> inputs;
    if (!options.posePath.empty()) inputs.push_back({"--pose", options.posePath, {}});
    if (!options.keysPath.empty()) inputs.push_back({"--keys", options.keysPath, {}});
    for (const KeySource& key : options.keys)
        inputs.push_back({key.origin, key.path, {}});
    if (inputs.empty()) return true;
    for (Input& input : inputs) {
        std::error_code error;
        input.resolved = resolved(input.path, error);
    }
    for (int frame = 0; frame < options.frameCount(); ++frame)
        for (const Output& output : outputs) {
            const std::string name = outputFileName(options, output.path, frame);
            std::error_code error;
            const std::filesystem::path path = resolved(name, error);
            for (const Input& input : inputs) {
                std::error_code ignored;
                if (path != input.resolved &&
                    !std::filesystem::equivalent(name, input.path, ignored))
                    continue;
                std::fprintf(stderr, "Error: %s: %s is also an output of the run (%s %s)\n",
                             escapedText(input.origin).c_str(), escapedText(input.path).c_str(),
                             output.option, escapedText(name).c_str());
                return false;
            }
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
    std::fprintf(stderr, "Error: couldn't make the folder %s for %s: %s\n",
                 escapedText(folder).c_str(), escapedText(path).c_str(), error.message().c_str());
    return false;
}
} // namespace

bool prepareOutputs(const RenderOptions& options, const std::vector<int>& frames) {
    const std::vector<Output> outputs = options.outputs();
    if (!distinctFiles(options, outputs, frames) || !inputsKept(options, outputs)) return false;
    std::vector<std::filesystem::path> made;
    auto tryOutput = [&](const std::string& path) {
        if (!makeFolders(path, made)) return false;
        for (const int frame : frames) {
            const std::string name = outputFileName(options, path, frame);
            if (isPipe(name)) continue;
            // Abandoned unwritten: it leaves no file behind, and an existing one as it was.
            ReplacingFile probe(name.c_str());
            if (!probe.stream()) return false;
        }
        return true;
    };
    for (const Output& output : outputs)
        if (!tryOutput(output.path)) {
            // Innermost first; a folder that something else has filled meanwhile stays.
            std::error_code error;
            for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
                std::filesystem::remove(*folder, error);
            return false;
        }
    return true;
}
