#include "render/run/OutputChecks.h"

#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/options/OutputFormat.h"
#include "render/options/RenderOptions.h"
#include "render/run/FrameNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

namespace {
using Output = RenderOptions::Output;

// The path with "." and ".." gone and the links on the way followed, as far as it exists.
std::filesystem::path resolved(const std::string& path, std::error_code& error) {
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
}

bool isStandardOutput(const std::string& path) {
    return path == kStandardOutputName;
}

// The name the output has in frame `frame`: one name for the whole run, or the frame's.
std::string nameOf(const RenderOptions& options, const Output& output, int frame) {
    return output.wholeRun ? output.path : outputFileName(options, output.path, frame);
}

// An existing file that is not a regular one: a device, a pipe, a folder, a link (even to a
// regular file: /dev/stdout is one).
bool existsAsOtherThanAFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// One output's file in one frame, as the checks tell files apart.
struct Place {
    std::string name;    // as the run writes it
    std::string key;     // its folder resolved, then its own name
    bool exists = false; // whatever the name leads to
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// The places of the outputs frame after frame. The folder does not change from frame to
// frame, so it is resolved once (the links on the way followed) and each frame's name only
// added to it; a file that exists is also known by its device and inode (a link to another
// output, a hard link). Which names exist is read from the folder once, so that only those
// are looked at one by one: a million frames cost one look each at most.
class OutputPlaces {
public:
    OutputPlaces(const RenderOptions& options, const std::vector<Output>& outputs)
        : options_(options), outputs_(outputs) {
        for (const Output& output : outputs) {
            const std::string::size_type slash = output.path.rfind('/');
            const std::string folder = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : output.path.substr(0, slash);
            std::error_code error;
            const std::filesystem::path real = resolved(folder, error);
            Folder each;
            // "new/.." with no "new" is resolved as far as it exists and the rest only
            // normalized: without its last slash, so that every key ends in "/" and a name.
            each.key = (error ? std::filesystem::path(folder) : real).lexically_normal().string();
            while (each.key.size() > 1 && each.key.back() == '/')
                each.key.pop_back();
            if (each.key == "/") each.key.clear();
            for (std::filesystem::directory_iterator entry(folder, error), end;
                 !error && entry != end; entry.increment(error))
                each.present.insert(entry->path().filename().string());
            // A folder that is not there yet holds nothing.
            each.listed = !error || error == std::errc::no_such_file_or_directory ||
                          error == std::errc::not_a_directory;
            folders_.push_back(std::move(each));
        }
    }

    Place at(size_t output, int frame) const {
        Place place;
        place.name = nameOf(options_, outputs_[output], frame);
        const Folder& folder = folders_[output];
        const std::string::size_type slash = place.name.rfind('/');
        const std::string own =
            slash == std::string::npos ? place.name : place.name.substr(slash + 1);
        place.key = folder.key + "/" + own;
        struct stat info;
        if (!isStandardOutput(place.name) && (!folder.listed || folder.present.count(own)) &&
            stat(place.name.c_str(), &info) == 0) {
            place.exists = true;
            place.regular = S_ISREG(info.st_mode);
            place.device = info.st_dev;
            place.inode = info.st_ino;
        }
        return place;
    }

private:
    struct Folder {
        std::string key;
        bool listed = false; // read: only the names in `present` exist
        std::unordered_set<std::string> present;
    };
    const RenderOptions& options_;
    const std::vector<Output>& outputs_;
    std::vector<Folder> folders_;
};

bool samePlace(const Place& first, const Place& second) {
    return first.key == second.key ||
           (first.exists && second.exists && first.device == second.device &&
            first.inode == second.inode);
}

// Two names of one file ("x.png" and "./x.png", a link and what it names, two hard links)
// would have one output written over the other while the run reports both written. Devices
// and pipes take one output after the other, and are left alone.
bool distinctFiles(const RenderOptions& options, const std::vector<Output>& outputs,
                   const std::vector<int>& frames) {
    if (outputs.size() < 2) return true;
    const OutputPlaces places(options, outputs);
    std::vector<Place> frame(outputs.size());
    for (const int index : frames) {
        for (size_t i = 0; i < outputs.size(); ++i)
            frame[i] = places.at(i, index);
        for (size_t i = 0; i < outputs.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const Place& first = frame[j];
                const Place& second = frame[i];
                if (isStandardOutput(first.name) || isStandardOutput(second.name)) continue;
                if ((first.exists && !first.regular) || !samePlace(first, second)) continue;
                std::fprintf(stderr, "Error: %s %s and %s %s are the same file\n",
                             outputs[j].option, escapedText(first.name).c_str(), outputs[i].option,
                             escapedText(second.name).c_str());
                return false;
            }
    }
    return true;
}

// An output written over one of the run's inputs (the --pose file, the keys file, a key's
// position file) would lose it, and a later shard or a resumed run would read the output
// instead. Every frame of the whole sequence is checked, whatever the shard, so that all
// shards refuse alike. The inputs have been read by now, so each is a regular file, known
// by its device and inode: one look at each output name of each frame tells.
bool inputsKept(const RenderOptions& options, const std::vector<Output>& outputs) {
    std::map<std::pair<dev_t, ino_t>, std::string> inputs; // what names each in the message
    std::set<std::string> looked;                          // keys often share a file
    auto add = [&](const std::string& path, const std::string& what) {
        if (!looked.insert(path).second) return;
        struct stat file;
        if (stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode))
            inputs.emplace(std::make_pair(file.st_dev, file.st_ino), what);
    };
    if (!options.posePath.empty()) add(options.posePath, "the --pose file " + options.posePath);
    if (!options.keysPath.empty()) add(options.keysPath, "the --keys file " + options.keysPath);
    for (const KeySource& key : options.keys)
        add(key.path, "the position file of " + key.origin);
    if (inputs.empty()) return true;
    struct stat standardOutput;
    const bool toStandardOutput = fstat(STDOUT_FILENO, &standardOutput) == 0;
    const OutputPlaces places(options, outputs);
    const int frames = options.frameCount();
    for (int frame = 0; frame < frames; ++frame)
        for (size_t i = 0; i < outputs.size(); ++i) {
            Place place = places.at(i, frame);
            if (isStandardOutput(place.name) && toStandardOutput) {
                place.exists = true;
                place.device = standardOutput.st_dev;
                place.inode = standardOutput.st_ino;
            }
            if (!place.exists) continue;
            const auto input = inputs.find({place.device, place.inode});
            if (input == inputs.end()) continue;
            std::fprintf(stderr, "Error: %s %s is %s, which the run reads\n", outputs[i].option,
                         escapedText(place.name).c_str(), escapedText(input->second).c_str());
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
    std::fprintf(stderr, "Error: couldn't make the folder %s for %s: %s\n",
                 escapedText(folder).c_str(), escapedText(path).c_str(), error.message().c_str());
    return false;
}
} // namespace

bool checkOutputKinds(const RenderOptions& options) {
    const std::vector<Output> outputs = requestedOutputs(options);
    for (const Output& output : outputs)
        if (isStandardOutput(output.path) && isatty(STDOUT_FILENO)) {
            std::fprintf(stderr,
                         "Error: %s -: the standard output is a terminal; send it to a file or "
                         "a program (> out, | ffmpeg ...)\n",
                         output.option);
            return false;
        }
    // A whole-run file is one file, which a device or a pipe takes as well as any.
    if (options.numbered())
        for (const Output& output : outputs)
            if (!output.wholeRun && !isStandardOutput(output.path) &&
                existsAsOtherThanAFile(output.path)) {
                std::fprintf(stderr,
                             "Error: %s %s is not a regular file, and a sequence writes its "
                             "frames as numbered files beside its name (- is the standard "
                             "output)\n",
                             output.option, escapedText(output.path).c_str());
                return false;
            }
    return true;
}

bool checkOutputs(const RenderOptions& options, const std::vector<int>& frames) {
    const std::vector<Output> outputs = requestedOutputs(options);
    return distinctFiles(options, outputs, frames) && inputsKept(options, outputs);
}

void removeFolders(const std::vector<std::string>& made) {
    std::error_code error;
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        std::filesystem::remove(*folder, error);
}

bool prepareOutputs(const RenderOptions& options, const std::vector<int>& frames,
                    std::vector<std::string>& madeFolders) {
    const std::vector<Output> outputs = requestedOutputs(options);
    std::vector<std::filesystem::path> made;
    auto tryOutput = [&](const Output& output) {
        if (isStandardOutput(output.path)) return true;
        if (!makeFolders(output.path, made)) return false;
        for (const int frame : frames) {
            const std::string name = nameOf(options, output, frame);
            if (isPipe(name)) continue;
            // Abandoned unwritten: it leaves no file behind, and an existing one as it was.
            ReplacingFile probe(name.c_str());
            if (!probe.stream()) return false;
        }
        return true;
    };
    bool tried = true;
    for (const Output& output : outputs)
        tried = tried && tryOutput(output);
    std::vector<std::string> names(made.begin(), made.end());
    if (!tried)
        removeFolders(names);
    else
        madeFolders.insert(madeFolders.end(), names.begin(), names.end());
    return tried;
}

void removeTemporaries(const RenderOptions& options, const std::vector<int>& frames) {
    // The names ReplacingFile gives them, by folder: "." and the file's name (cut to 200
    // bytes), ".orvane-" and six letters or digits. A link's temporaries lie beside the
    // file it names.
    std::map<std::filesystem::path, std::set<std::string>> stems;
    for (const Output& output : requestedOutputs(options))
        for (const int frame : frames) {
            const std::string name = nameOf(options, output, frame);
            if (isStandardOutput(name)) continue;
            std::error_code error;
            std::filesystem::path target = resolved(name, error);
            for (const std::filesystem::path& path :
                 {std::filesystem::path(name), error ? std::filesystem::path(name) : target}) {
                const std::filesystem::path folder =
                    path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
                stems[folder].insert("." + path.filename().string().substr(0, 200) + ".orvane-");
            }
        }
    for (const auto& [folder, names] : stems) {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.size() < 6) continue;
            const std::string stem = name.substr(0, name.size() - 6);
            const bool random = std::all_of(name.end() - 6, name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c));
            });
            std::error_code ignored; // one that its run has put in place meanwhile is gone
            if (random && names.count(stem) && entry->is_regular_file(ignored))
                std::filesystem::remove(entry->path(), ignored);
        }
    }
}

std::vector<int> framesToRender(const RenderOptions& options, const std::vector<int>& frames) {
    if (!options.skipExisting) return frames;
    const std::vector<Output> outputs = requestedOutputs(options);
    std::vector<int> missing;
    for (const int frame : frames)
        for (const Output& output : outputs) {
            if (output.wholeRun) continue; // written after every frame, from all of them
            const std::string name = outputFileName(options, output.path, frame);
            std::error_code error;
            if (isStandardOutput(name) || !std::filesystem::exists(name, error)) {
                missing.push_back(frame);
                break;
            }
        }
    return missing;
}
