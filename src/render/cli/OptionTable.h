#pragma once

#include "render/options/RenderOptions.h"

#include <functional>
#include <string>
#include <vector>

// How an option takes its value.
enum class OptionValue {
    Last,    // one value; given twice, the last counts (as the last --set of a control does)
    Every,   // a value each time it is given, all read in their order (--set, --key)
    Flag,    // no value
    Library, // --help and --version, which the command-line library answers
};

// One option of orvane-render: its entry in the manual and what reads its value.
struct CommandOption {
    const char* name;  // "--size"; "-h, --help" for the one with a short name too
    const char* value; // the value's form in the manual ("WxH"); null for none
    OptionValue takes;
    const char* help; // the manual's text about it, its lines apart by "\n"
    // Reads one value (a flag's is empty) into the options; false after one line on stderr.
    // Empty for the library's own.
    std::function<bool(const std::string& text, RenderOptions& options)> parse;
};

// Every option, in the order the manual lists them and the command line's values are read:
// --key and --keys before --animation, whose bounds depend on whether the run has keys.
const std::vector<CommandOption>& commandOptions();
