#include "files/PositionFile.h"

#include "app/ModelerApplication.h"
#include "files/MessageText.h"
#include "files/ReadingFile.h"
#include "files/ReplacingFile.h"
#include "viewing/OrbitCamera.h"

#include <cstdio>
#include <istream>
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

void writePosition(std::FILE* out, const OrbitCamera& camera) {
    ClassicNumbers classic;
    const Vector3 lookAt = camera.getLookAt();
    std::fprintf(out, "%f %f %f %f %f %f %f\n", double(camera.getElevation()),
                 double(camera.getAzimuth()), double(camera.getDolly()), double(camera.getTwist()),
                 double(lookAt.x), double(lookAt.y), double(lookAt.z));
    const ModelerApplication* app = ModelerApplication::Get();
    for (int i = 0; i < app->ControlCount(); ++i)
        std::fprintf(out, "%d %f\n", i, app->ReadControl(i));
}

bool writePositionFile(const char* path, const OrbitCamera& camera) {
    ReplacingFile file(path);
    std::FILE* out = file.stream();
    if (!out) return false;
    writePosition(out, camera);
    return file.commit();
}

PositionRead readPositionFile(const char* path, OrbitCamera& camera, const char* context) {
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

    // The camera is only touched once all seven numbers are there.
    float elevation, azimuth, dolly, twist, x, y, z;
    if (!(in >> elevation >> azimuth >> dolly >> twist >> x >> y >> z)) {
        std::fprintf(stderr,
                     "%s%s is not a position file (it does not begin with the seven camera "
                     "numbers)\n",
                     prefix.c_str(), nameInMessage(path).c_str());
        return PositionRead::NotPositionFile;
    }
    camera.setElevation(elevation);
    camera.setAzimuth(azimuth);
    camera.setDolly(dolly);
    camera.setTwist(twist);
    camera.setLookAt(Vector3(x, y, z));

    // Pairs up to the first one that cannot be read or names no control. The value is read
    // as a double: a float would drop digits the file holds for values above a few units.
    ModelerApplication* app = ModelerApplication::Get();
    long long index;
    double value;
    while (in >> index >> value) {
        if (index < 0 || index >= app->ControlCount()) break;
        app->WriteControl(int(index), value);
    }
    return PositionRead::Read;
}
