/*
 * Merges the keys file into the run's key list, stopping at the first failure.
 */
#include "render/run/RunKeys.h"

#include "files/MessageText.h"
#include "render/keys/KeyPoses.h"
#include "render/options/RenderOptions.h"

#include <cstdio>

bool readKeysFileOfRun(RenderOptions& options) {
    if (options.keysPath.empty()) return true;
    if (!readKeysFile(options.keysPath, options.keys)) return false;
    if (options.keys.empty()) {
        std::fprintf(stderr, "Error: %s\n",
                     escapedText("--keys " + options.keysPath + " holds no key").c_str());
        return false;
    }
    // Checked after the merge, since a key from the file can clash with one from --key.
    return distinctKeyFrames(options.keys);
}
