/*
 * Answers questions about frames and paths from the parsed options; an animation takes precedence
 * over keys, and without either there is one frame.
 */
#include "render/options/RenderOptions.h"

#include <algorithm>

const RenderOptions::KeyRange& RenderOptions::keyFrames() const {
    // The stored range holds while the keys keep their buffer and length.
    if (keyRange.keys == keys.data() && keyRange.count == keys.size()) return keyRange;
    const auto [first, last] =
        std::minmax_element(keys.begin(), keys.end(), [](const KeySource& a, const KeySource& b) {
            return a.frame < b.frame;
        });
    // With no keys both iterators are end() and must not be dereferenced.
    keyRange = {keys.data(), keys.size(), keys.empty() ? 0 : first->frame,
                keys.empty() ? 0 : last->frame};
    return keyRange;
}

const std::string& RenderOptions::pathOf(OutputKind kind) const {
    static const std::string none;
    for (const Request& request : requests)
        if (request.kind == kind) return request.path;
    return none;
}

int RenderOptions::frameCount() const {
    // Both ends count: 0 to 10 by 3 gives 10 / 3 + 1 = 4 frames, at 0, 3, 6 and 9.
    if (animated) return (animationTo - animationFrom) / animationStep + 1;
    if (!keyed()) return 1;
    return keyFrames().last - keyFrames().first + 1;
}

int RenderOptions::keyFrame(int frame) const {
    if (animated) return int(animationValue(frame));
    return keyFrames().first + frame;
}

double RenderOptions::animationValue(int frame) const {
    return animationFrom + double(frame) * animationStep;
}
