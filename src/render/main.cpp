#include "files/MessageText.h"
#include "render/Batch.h"
#include "render/RenderOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The help and the version go to the standard output, from which the manual page is made:
// a write that failed (a full disk) must not pass for a whole text.
int outputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "Error: couldn't write to the standard output: %s\n",
                 std::strerror(error));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    // Every problem is one line for the scripts that read them, whatever the names hold.
    escapeNamesInMessages();
    RenderOptions options;
    switch (parseRenderOptions(std::vector<std::string>(argv, argv + argc), options)) {
    case ParseOutcome::Done:
        return outputWritten();
    case ParseOutcome::Failed:
        return 2;
    case ParseOutcome::Render:
        break;
    }
    return runBatch(options);
}
