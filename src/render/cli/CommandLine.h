#pragma once

// Room cli/: the command line, from one table of options (OptionTable.h) parsed into
// RenderOptions and checked; the help, version and manual. Includes options/, web/ and
// below; main() joins it to run/.

#include "render/options/RenderOptions.h"

#include <string>
#include <vector>

enum class ParseOutcome {
    Render, // options filled in
    Done,   // --help or --version printed on stdout: end with status 0
    Failed, // one line on stderr naming the problem: end with status 2
};

// args[0] is the program's name.
ParseOutcome parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options);

const char* renderVersion(); // "orvane-render" and the version

// The exit status after a parse that did not end in a run: 0 once the help or version text
// has reached the standard output whole, 1 (after a line on stderr) if it has not, and 2
// after a refused option.
int exitStatusOf(ParseOutcome outcome);
