// Writes the fuzzers' seed corpora with the program's own writers: MakeSeeds DIR fills
// DIR/bmp and DIR/pos. A few hand-shaped variants stand beside the written files: a later
// header version, a wrong bit count, a cut-off file, a camera-only position file.

#include "app/Controls.h"
#include "app/ModelerApplication.h"
#include "app/Posing.h"
#include "files/Bmp.h"
#include "files/PositionFile.h"
#include "support/FileContents.h"
#include "support/ModelerSetup.h"
#include "viewing/OrbitCamera.h"

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
// A seed file with these bytes; false, after a line naming it, when it could not be written.
bool writeSeed(const std::string& path, const std::string& bytes) {
    if (writeFile(path, bytes)) return true;
    std::fprintf(stderr, "Error: couldn't write seed %s\n", path.c_str());
    return false;
}

// A w × h image of distinct bytes, saved with saveBmp; returns the file's bytes.
std::string savedImage(const std::string& path, int w, int h) {
    std::vector<unsigned char> rgb(3 * size_t(w) * size_t(h));
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (unsigned char)(i * 37 + 11);
    if (!saveBmp(path.c_str(), w, h, rgb.data())) return {};
    return readFile(path);
}

bool bmpSeeds(const std::string& dir) {
    bool ok = true;
    for (const auto& [w, h] : {std::pair{1, 1}, {4, 2}, {5, 3}, {2, 7}, {17, 9}})
        ok = !savedImage(dir + "/" + std::to_string(w) + "x" + std::to_string(h) + ".bmp", w, h)
                  .empty() &&
             ok;
    const std::string base = readFile(dir + "/5x3.bmp");
    if (base.size() < 54) return false;

    // A 124-byte info header (the latest version): 84 more bytes, the offset moved past them.
    std::string v5 = base.substr(0, 54);
    v5.append(84, '\0');
    v5 += base.substr(54);
    v5[10] = char(54 + 84);
    v5[14] = 124;
    ok = writeSeed(dir + "/5x3-v5-header.bmp", v5) && ok;

    std::string eightBit = base;
    eightBit[28] = 8;
    ok = writeSeed(dir + "/5x3-8-bit.bmp", eightBit) && ok;
    ok = writeSeed(dir + "/5x3-cut.bmp", base.substr(0, base.size() - 5)) && ok;
    return ok;
}

bool posSeeds(const std::string& dir) {
    ModelerApplication* app = ModelerApplication::Get();
    OrbitCamera camera;
    bool ok = writePositionFile((dir + "/new.pos").c_str(), positionOf(camera));

    camera.setElevation(-0.5f);
    camera.setAzimuth(1.25f);
    camera.setDolly(-7.5f);
    camera.setTwist(0.125f);
    camera.setLookAt(Vector3(1, -2, 3.5f));
    for (int i = 0; i < app->ControlCount(); ++i)
        app->WriteControl(i, 0.5 * i - 3);
    ok = writePositionFile((dir + "/posed.pos").c_str(), positionOf(camera)) && ok;

    ok = writeSeed(dir + "/camera-only.pos", "0.3 1.5 -12 0.25 1 -2 3\n") && ok;
    ok = writeSeed(dir + "/some-controls.pos",
                   "0.2 3.1 -20 0 0 0 0\n8 45.5\n3 12\n8 -10\n25 1\n9 7\n") &&
         ok;
    ok = writeSeed(dir + "/short-camera.pos", "0.2 3.1 -20 0\n") && ok;
    ok =
        writeSeed(dir + "/exponents.pos", "1e-3 -2.5E+1 +4 .5 -0 1e38 -1e-38\n0 1e300\n1 -inf\n") &&
        ok;
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR (writes DIR/bmp and DIR/pos)\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const std::string& sub : {dir, dir + "/bmp", dir + "/pos"})
        mkdir(sub.c_str(), 0777);

    setUpControlsOnly(); // no windows, so no display is needed

    const bool ok = bmpSeeds(dir + "/bmp") && posSeeds(dir + "/pos");
    delete ModelerApplication::Get();
    return ok ? 0 : 1;
}
