#pragma once

#include <string>
#include <vector>

struct RenderOptions;

// What is checked and made ready before a run writes its first file.

// Refuses, before anything is read or made, a file for the standard output when that is a
// terminal, and an output of a sequence's frames that is a device, a pipe or any other
// existing file that is not a regular one (its frames would be numbered files beside it, in
// /dev for /dev/stdout). False after its line on stderr.
bool checkOutputKinds(const RenderOptions& options);

// Refuses, once the inputs are read and before anything is made, an output that names the
// file of another output or of an input (the --pose file, the keys file, a key's position
// file) by any name ("./", links, hard links), in any of `frames`. False after its line.
bool checkOutputs(const RenderOptions& options, const std::vector<int>& frames);

// Makes the folders missing on the way to the outputs, then tries every name this run will
// write (the frames of `frames`), so that a name that cannot be written is reported before
// any file is. The folders made are added to `made`, the outermost first. False after its
// line on stderr; a run refused here leaves no folder it made.
bool prepareOutputs(const RenderOptions& options, const std::vector<int>& frames,
                    std::vector<std::string>& made);

// Removes the folders of `made` that are still empty, innermost first: a run that failed
// leaves none that it made, and one that something has filled meanwhile stays.
void removeFolders(const std::vector<std::string>& made);

// Removes the hidden temporaries (".NAME.orvane-XXXXXX") that a save of the outputs of
// `frames` leaves when its process is killed: beside each file, of its name only, so that
// another run's files in the folder are left alone.
void removeTemporaries(const RenderOptions& options, const std::vector<int>& frames);

// The frames of `frames` that --skip-existing leaves to render: those of which some output
// file is missing (the standard output is never there). All of them without the option.
std::vector<int> framesToRender(const RenderOptions& options, const std::vector<int>& frames);
