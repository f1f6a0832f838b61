#include "render/options/RenderOptions.h"

#include <algorithm>

namespace {
// The first and the last of the keys' frames (there is at least one key).
std::pair<int, int> keyFrameRange(const std::vector<KeySource>& keys) {
    const auto [first, last] =
        std::minmax_element(keys.begin(), keys.end(), [](const KeySource& a, const KeySource& b) {
            return a.frame < b.frame;
        });
    return {first->frame, last->frame};
}
} // namespace

const std::string& RenderOptions::pathOf(OutputKind kind) const {
    static const std::string none;
    for (const Request& request : requests)
        if (request.kind == kind) return request.path;
    return none;
}

int RenderOptions::frameCount() const {
    if (animated) return (animationTo - animationFrom) / animationStep + 1;
    if (!keyed()) return 1;
    const auto [first, last] = keyFrameRange(keys);
    return last - first + 1;
}

int RenderOptions::keyFrame(int frame) const {
    if (animated) return int(animationValue(frame));
    return keyFrameRange(keys).first + frame;
}

double RenderOptions::animationValue(int frame) const {
    return animationFrom + double(frame) * animationStep;
}
