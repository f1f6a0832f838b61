#include "render/ObjFile.h"

#include "files/FileName.h"
#include "files/ReplacingFile.h"
#include "render/FrameCapture.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

// The extension as frame names see it, so that frame 7 of "fly.obj" (fly-0007.obj) has
// fly-0007.mtl, the name frame 7 of fly.mtl would have.
std::string mtlPathFor(const std::string& objPath) {
    return objPath.substr(0, extensionStart(objPath)) + ".mtl";
}

namespace {
// Names in OBJ end at white space.
std::string oneWord(const std::string& text) {
    std::string word = text.empty() ? "creature" : text;
    for (char& c : word)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    return word;
}

// Text gathered in a block and written with one call per block: a High mesh is ten million
// numbers, and a call into stdio for each one was most of the file's cost.
class ObjText {
public:
    explicit ObjText(std::FILE* file) : file_(file) {}
    ~ObjText() { flush(); }
    ObjText(const ObjText&) = delete;
    ObjText& operator=(const ObjText&) = delete;

    ObjText& operator<<(const char* text) { return put(text, std::strlen(text)); }
    ObjText& operator<<(const std::string& text) { return put(text.data(), text.size()); }
    ObjText& operator<<(char c) { return put(&c, 1); }
    ObjText& operator<<(float value) {
        room(kFloatTextLength);
        out_ = formatFloat(out_, value);
        return *this;
    }
    ObjText& operator<<(size_t value) {
        room(20);
        out_ = std::to_chars(out_, out_ + 20, value).ptr;
        return *this;
    }
    // "x y z", as "%.9g %.9g %.9g".
    ObjText& three(const float* v) { return *this << v[0] << ' ' << v[1] << ' ' << v[2]; }

private:
    ObjText& put(const char* text, size_t length) {
        while (length > 0) {
            if (out_ == end()) flush();
            const size_t piece = std::min(length, size_t(end() - out_));
            out_ = std::copy_n(text, piece, out_);
            text += piece;
            length -= piece;
        }
        return *this;
    }
    void room(size_t length) {
        if (size_t(end() - out_) < length) flush();
    }
    void flush() {
        std::fwrite(text_, 1, out_ - text_, file_);
        out_ = text_;
    }
    char* end() { return text_ + sizeof text_; }

    std::FILE* file_;
    char text_[1 << 16];
    char* out_ = text_;
};

// Nine significant digits give every float back exactly when it is read as a float.
void writeMaterials(std::FILE* file, const FrameMesh& mesh) {
    ObjText out(file);
    out << "# Orvane Modeler: diffuse colours of the pieces\n";
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        out << "\nnewmtl " << mesh.materialName(i) << "\nKa 0 0 0\nKd ";
        out.three(mesh.pieces[i].diffuse) << "\nKs 0 0 0\nd 1\nillum 1\n";
    }
}

void writeGeometry(std::FILE* file, const FrameMesh& mesh, const std::string& name,
                   const std::string& mtlName) {
    ObjText out(file);
    out << "# Orvane Modeler: model units (metres), +y up\nmtllib " << mtlName << "\no " << name
        << '\n';
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            out << "v ";
            out.three(&piece.positions[3 * v]) << '\n';
        }
    for (const MeshPiece& piece : mesh.pieces)
        for (size_t v = 0; v < piece.vertexCount(); ++v) {
            out << "vn ";
            out.three(&piece.normals[3 * v]) << '\n';
        }
    size_t first = 1; // OBJ counts from 1
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const MeshPiece& piece = mesh.pieces[i];
        out << "usemtl " << mesh.materialName(i) << '\n';
        for (size_t t = 0; t < piece.triangleCount(); ++t) {
            out << "f";
            for (int k = 0; k < 3; ++k) {
                const size_t v = first + piece.indices[3 * t + k];
                out << ' ' << v << "//" << v;
            }
            out << '\n';
        }
        first += piece.vertexCount();
    }
}
} // namespace

bool saveObj(const char* path, const FrameMesh& mesh, const std::string& name) {
    const std::string mtlPath = mtlPathFor(path ? path : "");
    if (path && mtlPath == path) {
        std::fprintf(stderr, "Error: couldn't write %s: its materials would overwrite it\n", path);
        return false;
    }
    ReplacingFile obj(path);
    if (!obj.stream()) return false;
    ReplacingFile mtl(mtlPath.c_str());
    if (!mtl.stream()) return false;
    writeMaterials(mtl.stream(), mesh);
    writeGeometry(obj.stream(), mesh, oneWord(name),
                  std::filesystem::path(mtlPath).filename().string());
    // Neither file takes its name unless both were written whole: a write error of the
    // geometry (a full disk) shows at its flush, before the materials go into place, which
    // they do first since the geometry names them.
    if (std::fflush(obj.stream()) != 0 || std::ferror(obj.stream())) return obj.commit();
    return mtl.commit() && obj.commit();
}

char* formatFloat(char* out, float value) {
    // Exactly, in integers, for the numbers a mesh is made of (from about 1e-6 up to 2^24):
    // the float is m / 2^shift, and m · 10^k, for the k that puts nine digits before the
    // point, fits in 128 bits; it is rounded half to even as printf rounds it. Zero, the
    // numbers outside that range, infinities and NaNs take the general road, which the
    // standard defines as printf's text.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 23) & 0xff;
    if (biased < 127 - 20 || biased > 150)
        return std::to_chars(out, out + kFloatTextLength, value, std::chars_format::general, 9).ptr;
    using u128 = unsigned __int128;
    const u128 mantissa = (bits & 0x7fffffu) | 0x800000u;
    const int shift = 150 - biased; // 0 to 43
    static const std::uint64_t kPowers[] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000};
    // The value's decimal exponent, from its binary one: right or one too low.
    int exponent = ((biased - 127) * 78913) >> 18; // floor(e · log10 2), e from -20 to 23
    std::uint64_t digits = 0;
    for (;;) {
        const int k = 8 - exponent; // 1 to 16
        u128 scaled = mantissa * kPowers[k];
        if (shift > 0) {
            const u128 rest = scaled & ((u128(1) << shift) - 1);
            const u128 half = u128(1) << (shift - 1);
            scaled >>= shift;
            scaled += unsigned(rest > half) | (unsigned(rest == half) & unsigned(scaled & 1));
        }
        digits = std::uint64_t(scaled);
        if (digits >= kPowers[9]) {
            ++exponent; // or rounded up to ten digits: then one fewer place is right
        } else if (digits < kPowers[8]) {
            --exponent;
        } else {
            break;
        }
    }

    *out = '-';
    out += bits >> 31;
    char text[9];
    for (int i = 8; i >= 0; --i, digits /= 10)
        text[i] = char('0' + digits % 10);
    int significant = 9;
    while (text[significant - 1] == '0')
        --significant;
    if (exponent < -4) { // "1.5e-05"
        *out++ = text[0];
        if (significant > 1) {
            *out++ = '.';
            out = std::copy(text + 1, text + significant, out);
        }
        const int e = -exponent;
        *out++ = 'e';
        *out++ = '-';
        *out++ = char('0' + e / 10);
        *out++ = char('0' + e % 10);
        return out;
    }
    if (exponent < 0) { // "0.00123"
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(text, text + significant, out);
    }
    out = std::copy(text, text + exponent + 1, out); // "12.5", "1234567"
    if (significant > exponent + 1) {
        *out++ = '.';
        out = std::copy(text + exponent + 1, text + significant, out);
    }
    return out;
}
