#include "files/MessageText.h"
#include "render/cli/CommandLine.h"
#include "render/run/Batch.h"

int main(int argc, char** argv) {
    // Every problem is one line for the scripts that read them, whatever the names hold.
    escapeNamesInMessages();
    RenderOptions options;
    const ParseOutcome parsed = parseRenderOptions({argv, argv + argc}, options);
    return parsed == ParseOutcome::Render ? runBatch(options) : exitStatusOf(parsed);
}
