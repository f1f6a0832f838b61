#include "render/keys/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace {
// Slopes that differ only by the rounding of their divisions count as one: keys in a line
// whose frames are unevenly spaced must still give exactly the linear in-betweens.
bool sameSlope(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Each key weighted by the frames to the other: the frames are whole numbers, so the weights
// are exact, and an in-between that is a whole number comes out as one. ("Animation" from 0
// to 100 over 100 frames must give 29 at frame 29, not 28.999…, which its flap truncates.)
double linear(const Knot& from, const Knot& to, double frame) {
    return (from.value * (to.frame - frame) + to.value * (frame - from.frame)) /
           (to.frame - from.frame);
}
} // namespace

// Fritsch and Carlson's tangents: the mean of the secants on either side, 0 at a key where
// the motion turns or rests, then scaled down on every interval where they would let the
// cubic overshoot (the circle of radius 3 in their α–β plane).
Curve::Curve(std::vector<Knot> knots, Interpolation how, double period)
    : knots_(std::move(knots)), how_(how) {
    for (const Knot& knot : knots_)
        given_.push_back(knot.value);
    if (period > 0) {
        // Each key moved by whole periods to within half a period of the one before, as
        // moved; the curve runs through the moved values.
        for (size_t k = 1; k < knots_.size(); ++k) {
            const double before = knots_[k - 1].value;
            knots_[k].value = before + std::remainder(given_[k] - before, period);
        }
    }
    if (how_ != Interpolation::Smooth || knots_.size() < 2) return;
    const size_t n = knots_.size();
    std::vector<double> secants(n - 1);
    for (size_t k = 0; k + 1 < n; ++k)
        secants[k] =
            (knots_[k + 1].value - knots_[k].value) / (knots_[k + 1].frame - knots_[k].frame);
    tangents_.resize(n);
    tangents_[0] = secants[0];
    tangents_[n - 1] = secants[n - 2];
    for (size_t k = 1; k + 1 < n; ++k) {
        const double before = secants[k - 1], after = secants[k];
        if (sameSlope(before, after))
            tangents_[k] = after;
        else if (before * after <= 0)
            tangents_[k] = 0;
        else
            tangents_[k] = (before + after) / 2;
    }
    for (size_t k = 0; k + 1 < n; ++k) {
        const double secant = secants[k];
        if (secant == 0) {
            tangents_[k] = tangents_[k + 1] = 0;
            continue;
        }
        const double alpha = tangents_[k] / secant, beta = tangents_[k + 1] / secant;
        const double radius = std::hypot(alpha, beta);
        if (radius > 3) {
            tangents_[k] = 3 * alpha / radius * secant;
            tangents_[k + 1] = 3 * beta / radius * secant;
        }
    }
}

double Curve::at(double frame) const {
    if (frame <= knots_.front().frame) return given_.front();
    if (frame >= knots_.back().frame) return given_.back();
    // The first knot after the frame, and the one at or before it.
    const auto after = std::upper_bound(knots_.begin(), knots_.end(), frame,
                                        [](double f, const Knot& knot) { return f < knot.frame; });
    const size_t k = size_t(after - knots_.begin()) - 1;
    if (frame == knots_[k].frame) return given_[k];
    // In the key's own periods: nothing moved where there is no period.
    return inBetween(k, frame) - (knots_[k].value - given_[k]);
}

double Curve::inBetween(size_t k, double frame) const {
    const Knot& from = knots_[k];
    const Knot& to = knots_[k + 1];
    if (how_ == Interpolation::Step) return from.value;
    const double span = to.frame - from.frame;
    const double t = (frame - from.frame) / span;
    const double low = std::min(from.value, to.value), high = std::max(from.value, to.value);
    if (how_ == Interpolation::Linear) return std::clamp(linear(from, to, frame), low, high);

    // The cubic Hermite segment written as the straight line plus what the tangents add to
    // it, so that tangents equal to the secant add exactly nothing.
    const double secant = (to.value - from.value) / span;
    const double m0 = tangents_[k], m1 = tangents_[k + 1];
    if (sameSlope(m0, secant) && sameSlope(m1, secant))
        return std::clamp(linear(from, to, frame), low, high);
    const double bend = span * t * (1 - t) * ((m0 - secant) * (1 - t) - (m1 - secant) * t);
    // The tangents keep the cubic within its keys; the clamp keeps the rounding there too.
    return std::clamp(linear(from, to, frame) + bend, low, high);
}
