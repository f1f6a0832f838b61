// Prints orvane-render's manual page; the build runs it to make the installed page.

#include "render/cli/CommandLine.h"
#include "render/cli/Manual.h"

#include <cstdio>

int main() {
    const std::string page = renderManualPage(renderVersion());
    return std::fputs(page.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
