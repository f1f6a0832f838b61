// readPositionFile on arbitrary text. Besides the sanitizers' findings, two promises of the
// reader are checked on every input: a file it does not take leaves the position as it was,
// and a file it takes gives only finite numbers and indices of controls (a saved file could
// not be read back otherwise). The reader needs nothing of the program's: no application,
// no windows, no display.

#include "FuzzFile.h"
#include "app/Controls.h"
#include "files/PositionFile.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    const Position before{0.25f, -3.5f, 7, 1, Vector3(2, 4, 8), {{3, 9.5}}};
    Position position = before;
    const PositionRead result = readPositionFile(file.hold(data, size), control::Count, position);
    if (result != PositionRead::Read) {
        const bool untouched =
            position.elevation == before.elevation && position.azimuth == before.azimuth &&
            position.dolly == before.dolly && position.twist == before.twist &&
            position.lookAt.x == before.lookAt.x && position.lookAt.y == before.lookAt.y &&
            position.lookAt.z == before.lookAt.z && position.controls == before.controls;
        if (!untouched) std::abort();
        return 0;
    }
    for (const float number : {position.elevation, position.azimuth, position.dolly, position.twist,
                               position.lookAt.x, position.lookAt.y, position.lookAt.z})
        if (!std::isfinite(number)) std::abort();
    for (const auto& [index, value] : position.controls)
        if (index < 0 || index >= control::Count || !std::isfinite(value)) std::abort();
    return 0;
}
