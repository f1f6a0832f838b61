/*
 * Parses a ray file by comparing its lines with fixed patterns. readRayScene splits the text into
 * lines, keeps those before the first "transform(" as the header and calls readRecord until the
 * lines run out or one does not fit. The index of the current line is shared by reference: it
 * moves on past accepted lines and stays on a refused one, which is how the error gets its line
 * number.
 */
#include "support/RayScene.h"

#include "drawing/RayFile.h"
#include "support/FileContents.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {
// Matches `line` against `pattern`, in which every '#' stands for one number as "%f" writes
// it (an optional minus, digits, a point, six digits) and every other character for itself.
// The numbers are appended to `numbers`.
bool matches(const std::string& line, const char* pattern, std::vector<double>& numbers) {
    size_t at = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '#') {
            if (at >= line.size() || line[at] != *p) return false;
            ++at;
            continue;
        }
        const size_t start = at;
        if (at < line.size() && line[at] == '-') ++at;
        const size_t digits = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
            ++at;
        if (at == digits || at >= line.size() || line[at] != '.') return false;
        const size_t decimals = ++at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
            ++at;
        // Exactly six decimals: "-0.500000" passes, while "0.5", "1e-05" and "nan" do not.
        if (at - decimals != 6) return false;
        // Numbers found before a later mismatch stay in the list, so a caller trying several
        // patterns must clear it between them.
        numbers.push_back(std::strtod(line.c_str() + start, nullptr));
    }
    // Text left over after the pattern is a mismatch too.
    return at == line.size();
}

// The shape kinds by their opening line, with their closing lines.
struct Kind {
    char letter;
    const char* opening;
    const char* closing;
};
// The number of '#' sets how many values a record gets: 3 for 'S', 'B' and 'C', 9 for 'T', which
// corners() relies on.
const Kind kKinds[] = {
    {'S', "scale(#,#,#,sphere {", "}))"},
    {'B', "scale(#,#,#,translate(0.5,0.5,0.5,box {", "})))"},
    {'C', "cone { height=#; bottom_radius=#; top_radius=#;", "})"},
    {'T', "polymesh { points=((#,#,#),(#,#,#),(#,#,#)); faces=((0,1,2));", "})"},
};

// The colour is written only after the whole line has matched, so a bad line leaves it as it was.
bool readColour(const std::string& line, const char* pattern, Colour& colour) {
    std::vector<double> numbers;
    if (!matches(line, pattern, numbers)) return false;
    for (int i = 0; i < 3; ++i)
        colour[i] = numbers[i];
    return true;
}

// Reads the record that starts at lines[at]; what is wrong with it, or "" (and then `at`
// is the line after it).
std::string readRecord(const std::vector<std::string>& lines, size_t& at, RayRecord& record) {
    auto line = [&]() -> const std::string& {
        // Static because a reference to it is returned. Past the last line the reader sees this
        // empty line, which fits no pattern, so a cut-off file fails at the step it had reached.
        static const std::string none;
        return at < lines.size() ? lines[at] : none;
    };
    if (line() != "transform(") return "not the start of a record";
    ++at;
    for (int row = 0; row < 4; ++row, ++at) {
        std::vector<double> numbers;
        if (!matches(line(), "    (#,#,#,#),", numbers)) return "not a matrix row";
        for (int col = 0; col < 4; ++col)
            record.matrix[row][col] = numbers[col];
    }
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        // Needed between attempts: a box line agrees with the sphere pattern through its three
        // scale numbers, which would otherwise stay in front of the box's own three.
        record.values.clear();
        if (matches(line(), k.opening, record.values)) {
            kind = &k;
            break;
        }
    }
    if (!kind) return "not a shape opening";
    record.kind = kind->letter;
    ++at;
    if (line() != "material={") return "not the start of a material";
    ++at;
    if (!readColour(line(), "    diffuse=(#,#,#);", record.diffuse)) return "not a diffuse line";
    ++at;
    if (!readColour(line(), "    ambient=(#,#,#);", record.ambient)) return "not an ambient line";
    ++at;
    if (line() != "}") return "not the end of the material";
    ++at;
    if (line() != kind->closing) return std::string("not the closing line of a ") + kind->letter;
    ++at;
    return "";
}
} // namespace

// The point counts as having a fourth coordinate of 1, so the last column is added as the
// translation; the fourth row is not used. A first row of (2, 0, 0, 5) takes x = 1 to 7.
Point3 RayRecord::apply(const Point3& p) const {
    Point3 q;
    for (int i = 0; i < 3; ++i)
        q[i] = matrix[i][0] * p[0] + matrix[i][1] * p[1] + matrix[i][2] * p[2] + matrix[i][3];
    return q;
}

// For a kind other than 'T' the three corners are all zero.
std::array<Point3, 3> RayRecord::corners() const {
    std::array<Point3, 3> c{};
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
    const std::string text = readFile(path);
    if (text.empty() || text.back() != '\n') {
        scene.error = path + " is empty, cannot be read, or its last line has no end";
        return scene;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    // A file without any "transform(" line is all header, with no records and no error.
    size_t at = 0;
    while (at < lines.size() && lines[at] != "transform(")
        scene.header += lines[at++] + "\n";
    while (at < lines.size()) {
        RayRecord record;
        const std::string error = readRecord(lines, at, record);
        // Reading stops at the first bad record, as there is no sure place to go on from; the
        // records before it are kept. The index counts from 0, so 1 is added for the message.
        if (!error.empty()) {
            scene.error = path + ":" + std::to_string(at + 1) + " (record " +
                          std::to_string(scene.records.size() + 1) + "): " + error + ": \"" +
                          (at < lines.size() ? lines[at] : std::string("end of file")) + "\"";
            break;
        }
        scene.records.push_back(record);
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
    // The file has to be ended before it is read back.
    endRayFile();
    return readRayScene(path);
}
