#include "render/Batch.h"
#include "render/RenderOptions.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    RenderOptions options;
    switch (parseRenderOptions(std::vector<std::string>(argv, argv + argc), options)) {
    case ParseOutcome::Done:
        return 0;
    case ParseOutcome::Failed:
        return 2;
    case ParseOutcome::Render:
        break;
    }
    return runBatch(options);
}
