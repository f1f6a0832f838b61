#pragma once

#include <cstddef>
#include <vector>

// How the in-betweens of a number follow its keys.
enum class Interpolation {
    Smooth, // a monotone cubic: never beyond the two keys around it, linear for keys in a line
    Linear,
    Step, // each key's value holds until the next key
};

// A key of one number: its frame and its value there.
struct Knot {
    double frame;
    double value;
};

// One number through its keys, at any frame: the in-between of the two keys around it, the
// first key's value before the first key and the last one's after the last.
class Curve {
public:
    // At least one knot, in ascending order of frame, no two on one frame. With a period
    // (an angle's 2π), the values are the same every period, and the in-betweens take the
    // shorter way from each key to the next: 0.3 to 2π − 0.15 passes 0.075, not π.
    Curve(std::vector<Knot> knots, Interpolation how, double period = 0);
    // At a key, its value as given; with a period, an in-between is stated in the whole
    // periods of the key before it.
    double at(double frame) const;

private:
    double inBetween(size_t k, double frame) const; // between knot k and the next, as moved

    std::vector<Knot> knots_;
    std::vector<double> tangents_; // Smooth: the slope at each knot (value per frame)
    std::vector<double> given_;    // each knot's value as given (knots_: as moved, with a period)
    Interpolation how_;
};
