#pragma once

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
    // At least one knot, in ascending order of frame, no two on one frame.
    Curve(std::vector<Knot> knots, Interpolation how);
    double at(double frame) const;

private:
    std::vector<Knot> knots_;
    std::vector<double> tangents_; // Smooth: the slope at each knot (value per frame)
    Interpolation how_;
};
