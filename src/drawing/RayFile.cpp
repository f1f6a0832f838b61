#include "drawing/RayFile.h"

#include "drawing/DrawSettings.h"

#include <FL/gl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {
std::FILE* openRayFile() {
    const OpenRayFile* file = DrawSettings::Get()->rayFile.get();
    if (!file) {
        std::fprintf(stderr, "No .ray file opened for writing, bailing out.\n");
        std::exit(-1);
    }
    return file->stream();
}

void writeRayHeader() {
    std::fputs("VKT-raytracer 1.0\n\n"
               "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n"
               "directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n",
               DrawSettings::Get()->rayFile->stream());
}
} // namespace

OpenRayFile::OpenRayFile(const char* path) : file_(new ReplacingFile(path)) {
    // Only a file gets the buffer, not the memory a save may gather first (glibc ignores a
    // size given without a buffer).
    if (file_->stream() && fileno(file_->stream()) >= 0) {
        buffer_.resize(1 << 20);
        std::setvbuf(file_->stream(), buffer_.data(), _IOFBF, buffer_.size());
    }
}

bool OpenRayFile::commit() {
    if (file_) return file_->commit();
    std::fflush(stream_);
    return true;
}

bool beginRayFile(const char* path) {
    std::fprintf(stderr, "Ray file format output is buggy (wemb)\n");
    return beginRayFileQuietly(path);
}

bool beginRayFileQuietly(const char* path) {
    if (!path) return false;
    DrawSettings* settings = DrawSettings::Get();
    if (settings->rayFile) endRayFile();
    std::unique_ptr<OpenRayFile> file(new OpenRayFile(path));
    if (!file->stream()) return false; // reported already
    settings->rayFile = std::move(file);
    writeRayHeader();
    return true;
}

void beginRayFileInto(std::FILE* stream) {
    DrawSettings* settings = DrawSettings::Get();
    if (settings->rayFile) endRayFile();
    settings->rayFile.reset(new OpenRayFile(stream));
    writeRayHeader();
}

bool endRayFile() {
    std::unique_ptr<OpenRayFile> file = std::move(DrawSettings::Get()->rayFile);
    return !file || file->commit();
}

namespace {
// Text of a record gathered in one buffer and written with one call: a large export is
// hundreds of thousands of numbers, and each call into stdio costs.
class RecordText {
public:
    explicit RecordText(std::FILE* file) : file_(file) {}
    ~RecordText() { flush(); }
    RecordText(const RecordText&) = delete;
    RecordText& operator=(const RecordText&) = delete;

    // `format` with each "%f" replaced by the next of `values`.
    void add(const char* format, std::initializer_list<double> values) {
        const double* value = values.begin();
        for (;;) {
            const char* mark = std::strchr(format, '%');
            put(format, mark ? size_t(mark - format) : std::strlen(format));
            if (!mark) return;
            if (mark[1] == 'f' && value != values.end()) {
                if (text_ + sizeof text_ - out_ < kFixedTextLength) flush();
                out_ = formatFixed(out_, *value++);
                format = mark + 2;
            } else {
                put(mark, 1);
                format = mark + 1;
            }
        }
    }

    void transform() {
        // With no GL context current glGetDoublev writes nothing: zeros then, not garbage.
        GLdouble mv[16] = {};
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        // OpenGL returns columns; the file wants rows, translation in the fourth column.
        add("transform(\n"
            "    (%f,%f,%f,%f),\n"
            "    (%f,%f,%f,%f),\n"
            "    (%f,%f,%f,%f),\n"
            "    (%f,%f,%f,%f),\n",
            {mv[0], mv[4], mv[8], mv[12], mv[1], mv[5], mv[9], mv[13], mv[2], mv[6], mv[10], mv[14],
             mv[3], mv[7], mv[11], mv[15]});
    }

    void material() {
        const float* d = DrawSettings::Get()->diffuse;
        add("material={\n    diffuse=(%f,%f,%f);\n    ambient=(%f,%f,%f);\n}\n",
            {d[0], d[1], d[2], d[0], d[1], d[2]});
    }

private:
    void put(const char* text, size_t length) {
        while (length > 0) {
            if (out_ == text_ + sizeof text_) flush();
            const size_t piece = std::min(length, size_t(text_ + sizeof text_ - out_));
            out_ = std::copy_n(text, piece, out_);
            text += piece;
            length -= piece;
        }
    }
    void flush() {
        std::fwrite(text_, 1, out_ - text_, file_);
        out_ = text_;
    }

    std::FILE* file_;
    char text_[8192];
    char* out_ = text_;
};
} // namespace

void writeRayTransform() {
    RecordText(openRayFile()).transform();
}

void writeRayMaterial() {
    RecordText(openRayFile()).material();
}

void writeRayRecord(const char* opening, std::initializer_list<double> values,
                    const char* closing) {
    RecordText record(openRayFile());
    record.transform();
    record.add(opening, values);
    record.material();
    record.add(closing, {});
}

char* formatFixed(char* out, double value) {
    // Exactly, in integers: a finite double is m / 2^shift, and m · 10^6 fits in 128 bits,
    // so the value in millionths can be rounded half to even as printf rounds it. Numbers of
    // 2^53 and more, infinities and NaNs take the slower general road.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 52) & 0x7ff;
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    const int shift = biased ? 1075 - biased : 1074;
    if (biased == 0x7ff || shift < 0)
        return std::to_chars(out, out + kFixedTextLength, value, std::chars_format::fixed, 6).ptr;
    const std::uint64_t mantissa = biased ? fraction | (std::uint64_t(1) << 52) : fraction;

    using u128 = unsigned __int128;
    u128 millionths = u128(mantissa) * 1000000u;
    if (shift >= 128) {
        millionths = 0; // below 2^-75: far less than half a millionth
    } else if (shift > 0) {
        const u128 rest = millionths & ((u128(1) << shift) - 1);
        const u128 half = u128(1) << (shift - 1);
        millionths >>= shift;
        // Half to even, without a branch: the data decide it at random.
        millionths += unsigned(rest > half) | (unsigned(rest == half) & unsigned(millionths & 1));
    }

    *out = '-'; // kept for -0.0 and negatives that round to 0 as well
    out += bits >> 63;
    std::uint64_t whole;
    std::uint32_t decimals;
    if (millionths >> 64) { // from about 1.8e13 up: rare, and 128-bit division is slow
        whole = std::uint64_t(millionths / 1000000u);
        decimals = std::uint32_t(millionths % 1000000u);
    } else {
        const std::uint64_t small = std::uint64_t(millionths);
        whole = small / 1000000u;
        decimals = std::uint32_t(small % 1000000u);
    }
    static const char pairs[] = "00010203040506070809101112131415161718192021222324"
                                "25262728293031323334353637383940414243444546474849"
                                "50515253545556575859606162636465666768697071727374"
                                "75767778798081828384858687888990919293949596979899";
    if (whole < 10) {
        *out++ = char('0' + whole);
    } else if (whole < 100) { // the model's translations: to_chars divides here
        std::memcpy(out, pairs + 2 * whole, 2);
        out += 2;
    } else {
        out = std::to_chars(out, out + kFixedTextLength, whole).ptr;
    }
    *out++ = '.';
    std::memcpy(out, pairs + 2 * (decimals / 10000), 2);
    std::memcpy(out + 2, pairs + 2 * (decimals / 100 % 100), 2);
    std::memcpy(out + 4, pairs + 2 * (decimals % 100), 2);
    return out + 6;
}
