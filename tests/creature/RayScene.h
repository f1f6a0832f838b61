#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// A ".ray" file read back record by record, so that tests can look at what was drawn: the
// kind of each shape, its dimensions, its colour and where it is.

using Point3 = std::array<double, 3>;

struct RayRecord {
    char kind = '?';            // 'S' sphere, 'C' cone or cylinder, 'B' box, 'T' triangle
    double matrix[4][4] = {};   // rows, translation in the fourth column
    std::vector<double> values; // the numbers of the shape's opening line, in order
    double diffuse[3] = {};
    double ambient[3] = {};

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

// Reads a file written by the ray export. Anything that is not a well-formed record ends
// the reading and is described in `error`.
RayScene readRayScene(const std::string& path);

// Runs `draw` with a ray file open at `path` (the GL context must be current) and reads
// the file back.
RayScene exportRayScene(const std::string& path, const std::function<void()>& draw);
