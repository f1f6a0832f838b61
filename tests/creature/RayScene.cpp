/*
 * Turns a ray file into records of eleven lines each, after a header of any length. Numbers are
 * read with sscanf formats ending in %n, and a line matches only when the position stored there
 * equals its length. The first record that does not fit stops the reading with an error, while the
 * records before it are kept. exportRayScene produces such a file and passes it through the same
 * reader.
 */
#include "creature/RayScene.h"

#include "drawing/RayFile.h"

#include <cstdio>
#include <fstream>

namespace {
// The shape kinds by the start of their opening line, with their closing lines.
struct Kind {
    char letter;
    const char* opening;
    // Either 3 or 9: parseOpening has one sscanf call for each, and its buffer holds nine numbers.
    int valueCount;
    const char* closing;
};
const Kind kKinds[] = {
    {'S', "scale(%lf,%lf,%lf,sphere {%n", 3, "}))"},
    {'B', "scale(%lf,%lf,%lf,translate(0.5,0.5,0.5,box {%n", 3, "})))"},
    {'C', "cone { height=%lf; bottom_radius=%lf; top_radius=%lf;%n", 3, "})"},
    {'T', "polymesh { points=((%lf,%lf,%lf),(%lf,%lf,%lf),(%lf,%lf,%lf)); faces=((0,1,2));%n", 9,
     "})"},
};

bool parseOpening(const std::string& line, RayRecord& record) {
    for (const Kind& kind : kKinds) {
        double v[9];
        // Stays -1 when the text after the last number differs. A box line tried as 'S' still
        // yields three numbers but stops at "sphere", so only this value sends it on to 'B'.
        int end = -1;
        // %n takes the argument after the last number.
        const int read = kind.valueCount == 3
                             ? std::sscanf(line.c_str(), kind.opening, &v[0], &v[1], &v[2], &end)
                             : std::sscanf(line.c_str(), kind.opening, &v[0], &v[1], &v[2], &v[3],
                                           &v[4], &v[5], &v[6], &v[7], &v[8], &end);
        if (read == kind.valueCount && end == int(line.size())) {
            record.kind = kind.letter;
            record.values.assign(v, v + kind.valueCount);
            return true;
        }
    }
    return false;
}

const char* closingOf(char letter) {
    for (const Kind& kind : kKinds)
        if (kind.letter == letter) return kind.closing;
    return "";
}

bool parseTriple(const std::string& line, const char* format, double* out) {
    int end = -1;
    return std::sscanf(line.c_str(), format, &out[0], &out[1], &out[2], &end) == 3 &&
           end == int(line.size());
}
} // namespace

Point3 RayRecord::apply(const Point3& p) const {
    // The point has an implied fourth coordinate of 1, so the last column is added whole and the
    // bottom row is not used.
    Point3 q;
    for (int i = 0; i < 3; ++i)
        q[i] = matrix[i][0] * p[0] + matrix[i][1] * p[1] + matrix[i][2] * p[2] + matrix[i][3];
    return q;
}

std::array<Point3, 3> RayRecord::corners() const {
    std::array<Point3, 3> c{};
    // Other kinds give three zero points; the indexing below reaches values[8], which only a
    // triangle has.
    if (kind != 'T') return c;
    for (int i = 0; i < 3; ++i)
        c[i] = apply({values[3 * i], values[3 * i + 1], values[3 * i + 2]});
    return c;
}

std::string RayScene::kinds() const {
    std::string letters;
    for (const RayRecord& r : records)
        letters += r.kind;
    return letters;
}

int RayScene::count(char kind) const {
    int n = 0;
    for (const RayRecord& r : records)
        n += r.kind == kind;
    return n;
}

RayScene readRayScene(const std::string& path) {
    RayScene scene;
    std::ifstream in(path);
    if (!in) {
        scene.error = "cannot read " + path;
        return scene;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    size_t i = 0;
    // Without a "transform(" line the whole file becomes header, with no records and no error.
    while (i < lines.size() && lines[i] != "transform(")
        scene.header += lines[i++] + "\n";
    while (i < lines.size()) {
        const size_t start = i;
        auto fail = [&](const char* what) {
            scene.error = std::string(what) + " in the record at line " + std::to_string(start + 1);
        };
        // A record spans lines i to i + 10, so after six header lines the first one needs 17 lines
        // in the file. This keeps every index below in range.
        if (i + 11 > lines.size() || lines[i] != "transform(") {
            fail("no complete record");
            break;
        }
        RayRecord record;
        bool rowsRead = true;
        for (int row = 0; row < 4; ++row) {
            double* m = record.matrix[row];
            // Reset for each row, so that no row passes on the position left by the one before.
            int end = -1;
            const std::string& line = lines[i + 1 + row];
            rowsRead = rowsRead &&
                       std::sscanf(line.c_str(), "    (%lf,%lf,%lf,%lf),%n", &m[0], &m[1], &m[2],
                                   &m[3], &end) == 4 &&
                       end == int(line.size());
        }
        if (!rowsRead) {
            fail("a bad matrix row");
            break;
        }
        if (!parseOpening(lines[i + 5], record)) {
            fail("a bad shape opening");
            break;
        }
        if (lines[i + 6] != "material={" ||
            !parseTriple(lines[i + 7], "    diffuse=(%lf,%lf,%lf);%n", record.diffuse) ||
            !parseTriple(lines[i + 8], "    ambient=(%lf,%lf,%lf);%n", record.ambient) ||
            lines[i + 9] != "}") {
            fail("a bad material");
            break;
        }
        if (lines[i + 10] != closingOf(record.kind)) {
            fail("a bad closing line");
            break;
        }
        scene.records.push_back(record);
        i += 11;
    }
    return scene;
}

RayScene exportRayScene(const std::string& path, const std::function<void()>& draw) {
    if (!beginRayFile(path.c_str())) {
        RayScene failed;
        failed.error = "cannot open " + path;
        return failed;
    }
    draw();
    // Must come before the reading, which needs the finished file.
    endRayFile();
    return readRayScene(path);
}
