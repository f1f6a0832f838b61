#include "files/PositionFile.h"

#include "files/MessageText.h"
#include "files/ReadingFile.h"
#include "files/ReplacingFile.h"

#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <locale>
#include <streambuf>
#include <string>

#include <locale.h>

namespace {
// The files always use a decimal point, whatever locale the person runs the program in:
// switches this thread's C locale to "C" for as long as it lives.
class ClassicNumbers {
public:
    ClassicNumbers() : classic_(newlocale(LC_ALL_MASK, "C", locale_t(0))) {
        if (classic_) previous_ = uselocale(classic_);
    }
    ~ClassicNumbers() {
        if (!classic_) return;
        uselocale(previous_);
        freelocale(classic_);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t classic_;
    locale_t previous_ = locale_t(0);
};

// Formatted extraction from an open C stream.
class StreamReader : public std::streambuf {
public:
    explicit StreamReader(std::FILE* file) : file_(file) {}

protected:
    int_type underflow() override {
        const std::size_t count = std::fread(buffer_, 1, sizeof buffer_, file_);
        if (count == 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + count);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::FILE* file_;
    char buffer_[4096];
};
} // namespace

void writePosition(std::FILE* out, const Position& position) {
    ClassicNumbers classic;
    std::fprintf(out, "%f %f %f %f %f %f %f\n", double(position.elevation),
                 double(position.azimuth), double(position.dolly), double(position.twist),
                 double(position.lookAt.x), double(position.lookAt.y), double(position.lookAt.z));
    for (const auto& [index, value] : position.controls)
        std::fprintf(out, "%d %f\n", index, value);
}

bool writePositionFile(const char* path, const Position& position) {
    ReplacingFile file(path);
    std::FILE* out = file.stream();
    if (!out) return false;
    writePosition(out, position);
    return file.commit();
}

PositionRead readPositionFile(const char* path, int controlCount, Position& position,
                              const char* context) {
    const std::string prefix = context ? "Error: " + nameInMessage(context) + ": " : "Error: ";
    const ReadingFile file(path);
    if (!file.stream()) {
        std::fprintf(stderr, "%scouldn't read position file %s: %s\n", prefix.c_str(),
                     nameInMessage(path ? path : "").c_str(), file.problem().c_str());
        return PositionRead::Unreadable;
    }
    StreamReader reader(file.stream());
    std::istream in(&reader);
    in.imbue(std::locale::classic());

    // The position is only touched once all seven camera numbers are there.
    float camera[7] = {0, 0, 0, 0, 0, 0, 0};
    int read = 0;
    while (read < 7 && in >> camera[read])
        ++read;
    if (read < 7) {
        // A number beyond a float's range is read as the largest float, and fails: it is a
        // camera number, only too large to hold.
        if (std::fabs(camera[read]) == std::numeric_limits<float>::max())
            std::fprintf(stderr,
                         "%s%s holds a camera number too large for the camera (number %d of the "
                         "seven, beyond %g either way)\n",
                         prefix.c_str(), nameInMessage(path).c_str(), read + 1,
                         double(std::numeric_limits<float>::max()));
        else
            std::fprintf(stderr,
                         "%s%s is not a position file (it does not begin with the seven camera "
                         "numbers)\n",
                         prefix.c_str(), nameInMessage(path).c_str());
        return PositionRead::NotPositionFile;
    }
    const float elevation = camera[0], azimuth = camera[1], dolly = camera[2], twist = camera[3],
                x = camera[4], y = camera[5], z = camera[6];
    position = Position{elevation, azimuth, dolly, twist, Vector3(x, y, z), {}};

    // Pairs up to the first one that cannot be read or names no control. The value is read
    // as a double: a float would drop digits the file holds for values above a few units.
    long long index;
    double value;
    while (in >> index >> value) {
        if (index < 0 || index >= controlCount) break;
        position.controls.push_back({int(index), value});
    }
    return PositionRead::Read;
}
