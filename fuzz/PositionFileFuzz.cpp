// readPositionFile on arbitrary text, with the real control table behind it. Besides the
// sanitizers' findings, two promises of the reader are checked on every input: a file it
// does not take changes nothing, and a file it takes leaves only finite numbers in the
// camera and the controls (a saved file could not be read back otherwise).

#include "FuzzFile.h"
#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "files/PositionFile.h"
#include "support/ModelerSetup.h"
#include "viewing/OrbitCamera.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
std::vector<double> state(const OrbitCamera& camera) {
    const Vector3 at = camera.getLookAt();
    std::vector<double> values = {camera.getElevation(),
                                  camera.getAzimuth(),
                                  camera.getDolly(),
                                  camera.getTwist(),
                                  at.x,
                                  at.y,
                                  at.z};
    ModelerApplication* app = ModelerApplication::Get();
    for (int i = 0; i < app->ControlCount(); ++i)
        values.push_back(app->ReadControl(i));
    return values;
}

// Equal, treating two NaNs as equal: "nothing changed" is about the bits that were there.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return a.size() == b.size();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The controls as the offscreen renderer holds them, without windows: no display needed.
    setUpControlsOnly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    ModelerApplication* app = ModelerApplication::Get();
    const ControlSpec* controls = modelerSetup::controlTable();
    for (int i = 0; i < control::Count; ++i)
        app->WriteControl(i, controls[i].value);
    OrbitCamera camera;
    const std::vector<double> before = state(camera);

    const PositionRead result = readPositionFile(file.hold(data, size), camera);
    const std::vector<double> after = state(camera);
    if (result != PositionRead::Read) {
        if (!same(before, after)) std::abort();
        return 0;
    }
    for (double value : after)
        if (!std::isfinite(value)) std::abort();
    return 0;
}
