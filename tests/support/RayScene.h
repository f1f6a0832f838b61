#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// A ".ray" file read back record by record, so that tests can look at what was drawn: the
// kind of each shape, its dimensions, its colour and where it is. The reading is strict:
// every line must be exactly what the export writes, every number in its "%f" form.

using Point3 = std::array<double, 3>;
using Colour = std::array<double, 3>; // red, green, blue

struct RayRecord {
    char kind = '?';            // 'S' sphere, 'C' cone or cylinder, 'B' box, 'T' triangle
    double matrix[4][4] = {};   // rows, translation in the fourth column
    std::vector<double> values; // the numbers of the shape's opening line, in order
    Colour diffuse{};
    Colour ambient{};

    Point3 apply(const Point3& p) const; // the matrix applied to a point
    Point3 origin() const { return apply({0, 0, 0}); }
    std::array<Point3, 3> corners() const; // a triangle's corners under the matrix
};

struct RayScene {
    std::string header;             // the text before the first record
    std::vector<RayRecord> records; // in the order they were written
    std::string error;              // empty when the whole file was understood

    std::string kinds() const; // one letter per record, in order
    int count(char kind) const;
};

// Reads a file written by the ray export. The first line that is not part of a well-formed
// record ends the reading and is described, with its number, in `error`; so is a file that
// is empty or whose last line has no end.
RayScene readRayScene(const std::string& path);

// Runs `draw` with a ray file open at `path` (the GL context must be current) and reads
// the file back.
RayScene exportRayScene(const std::string& path, const std::function<void()>& draw);
