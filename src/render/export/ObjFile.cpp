#include "render/export/ObjFile.h"

#include "files/FileName.h"
#include "files/MessageText.h"
#include "files/ReplacingFile.h"
#include "render/mesh/FrameMesh.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

// Writes blocks of text to a file on a thread of its own while the next block is made, so
// that the copy into the system's cache overlaps the formatting; every few megabytes it asks
// the disk to start writing what it has, so that the sync that completes the file does not
// begin all of that work only at the end.
class BlockWriter {
public:
    static constexpr size_t kBlock = 1 << 20;

    explicit BlockWriter(std::FILE* file)
        : file_(file), fd_(fileno(file)), spare_(new char[kBlock]) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had (a limit on threads or address space): blocks are written
            // as they are handed over.
        }
    }
    // The file's commit tells a failed write by the stream's error flag and errno, which is
    // the calling thread's own: the reason of the first failure is put there.
    ~BlockWriter() {
        if (thread_.joinable()) {
            finish();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            ready_.notify_one();
            thread_.join();
        }
        if (error_) errno = error_;
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Hands over the first `length` bytes of `block` (of kBlock bytes) to be written, and
    // gives back in `block` another one to fill, once the block before is written.
    void write(std::unique_ptr<char[]>& block, size_t length) {
        if (!thread_.joinable()) {
            std::swap(block, spare_);
            length_ = length;
            return writeBlock();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !pending_; });
        std::swap(block, spare_);
        length_ = length;
        pending_ = true;
        ready_.notify_one();
    }
    // Waits until every block handed over is written.
    void finish() {
        if (!thread_.joinable()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !pending_; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return pending_ || done_; });
            if (!pending_) return;
            lock.unlock();
            writeBlock();
            lock.lock();
            pending_ = false;
            idle_.notify_all();
        }
    }
    void writeBlock() {
        // A failed write leaves the stream in error, which the file's commit reports.
        if (std::fwrite(spare_.get(), 1, length_, file_) != length_ && !error_) error_ = errno;
        unsynced_ += length_;
        if (fd_ >= 0 && unsynced_ >= kSyncStep && !error_) {
            if (std::fflush(file_) != 0) {
                error_ = errno;
                return;
            }
            // Only a request, whose failure changes nothing: the file's own sync still
            // decides whether it was written.
            const int before = errno;
            sync_file_range(fd_, off_t(synced_), off_t(unsynced_), SYNC_FILE_RANGE_WRITE);
            errno = before;
            synced_ += unsynced_;
            unsynced_ = 0;
        }
    }

    static constexpr size_t kSyncStep = 4 << 20;
    std::FILE* const file_;
    const int fd_;                  // -1 for text that a save holds in memory first
    std::unique_ptr<char[]> spare_; // the block being written, or the one to give back
    size_t length_ = 0;             // of the block being written
    size_t synced_ = 0;             // bytes handed to the disk to write
    size_t unsynced_ = 0;           // bytes written after them
    int error_ = 0;                 // errno of the first write that failed
    bool pending_ = false;          // a block is handed over and not yet written
    bool done_ = false;
    std::mutex mutex_;
    std::condition_variable ready_, idle_;
    std::thread thread_; // none when it could not be started
};

// Text gathered in blocks of a megabyte, each written with one call: a High mesh is ten
// million numbers, and a call into stdio for each one was most of the file's cost.
class ObjText {
public:
    explicit ObjText(std::FILE* file) : writer_(file) {}
    ~ObjText() { flush(); }
    ObjText(const ObjText&) = delete;
    ObjText& operator=(const ObjText&) = delete;

    ObjText& operator<<(const char* text) { return put(text, std::strlen(text)); }
    ObjText& operator<<(const std::string& text) { return put(text.data(), text.size()); }
    ObjText& operator<<(char c) { return put(&c, 1); }
    ObjText& operator<<(const std::pair<const char*, size_t>& text) {
        return put(text.first, text.second);
    }

private:
    ObjText& put(const char* text, size_t length) {
        if (length <= size_t(end() - out_)) {
            std::memcpy(out_, text, length);
            out_ += length;
            return *this;
        }
        while (length > 0) {
            if (out_ == end()) flush();
            const size_t piece = std::min(length, size_t(end() - out_));
            out_ = std::copy_n(text, piece, out_);
            text += piece;
            length -= piece;
        }
        return *this;
    }
    void flush() {
        writer_.write(text_, size_t(out_ - text_.get()));
        out_ = text_.get();
    }
    char* end() { return text_.get() + BlockWriter::kBlock; }

    BlockWriter writer_;
    std::unique_ptr<char[]> text_{new char[BlockWriter::kBlock]};
    char* out_ = text_.get();
};

// The room a line below needs: "vn " and three numbers, or "f" and three corners of
// numbers of up to 16 digits (with the scratch room of the last one's copy).
constexpr size_t kLineRoom = 3 * 36 + 16;

// "x y z", as "%.9g %.9g %.9g"; nine significant digits give every float back exactly
// when it is read as a float.
char* threeNumbers(char* out, const float* v) {
    for (int i = 0; i < 3; ++i) {
        out = formatFloat(out, v[i]);
        *out++ = ' ';
    }
    return out - 1;
}

// "v x y z\n" or "vn x y z\n".
char* vertexLine(char* out, const char* tag, size_t tagLength, const float* v) {
    std::memcpy(out, tag, tagLength);
    out = threeNumbers(out + tagLength, v);
    *out = '\n';
    return out + 1;
}

// "f a//a b//b c//c\n", as "f %zu//%zu %zu//%zu %zu//%zu\n".
char* faceLine(char* out, const size_t* v) {
    *out++ = 'f';
    for (int i = 0; i < 3; ++i) {
        char* number = out + 1;
        *out = ' ';
        out = std::to_chars(number, number + 16, v[i]).ptr;
        const size_t length = size_t(out - number);
        std::memcpy(out, "//", 2);
        std::memmove(out + 2, number, 16); // a single move, whatever the length
        out += 2 + length;
    }
    *out = '\n';
    return out + 1;
}

// Writes the lines line(at, i) makes for i from 0 to count (each at most kLineRoom long)
// in order, the blocks of them made on a few threads at once: formatting the numbers of a
// large mesh takes longer than writing its text, and this way it takes less.
template <typename Line> void writeLines(ObjText& out, size_t count, const Line& line) {
    constexpr size_t kPerBlock = 8192;
    struct Block {
        std::unique_ptr<char[]> text{new char[kPerBlock * kLineRoom]};
        size_t length = 0;
    };
    const auto make = [&line](Block block, size_t first, size_t last) {
        char* at = block.text.get();
        for (size_t i = first; i < last; ++i)
            at = line(at, i);
        block.length = size_t(at - block.text.get());
        return block;
    };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::deque<std::future<Block>> made;
    std::vector<Block> spare;
    for (size_t first = 0; first < count || !made.empty();) {
        while (first < count && made.size() < threads) {
            const size_t last = std::min(count, first + kPerBlock);
            Block block;
            if (!spare.empty()) {
                block = std::move(spare.back());
                spare.pop_back();
            }
            try {
                made.push_back(std::async(std::launch::async, make, std::move(block), first, last));
            } catch (const std::system_error&) { // no thread to be had: made here, then
                std::promise<Block> here;
                here.set_value(make(Block(), first, last));
                made.push_back(here.get_future());
            }
            first = last;
        }
        Block block = made.front().get();
        made.pop_front();
        out << std::make_pair(static_cast<const char*>(block.text.get()), block.length);
        spare.push_back(std::move(block));
    }
}

void writeMaterials(std::FILE* file, const FrameMesh& mesh) {
    ObjText out(file);
    out << "# Orvane Modeler: diffuse colours of the pieces\n";
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        out << "\nnewmtl " << mesh.materialName(i) << "\nKa 0 0 0\nKd ";
        char text[kLineRoom];
        out << std::make_pair(static_cast<const char*>(text),
                              size_t(threeNumbers(text, mesh.pieces[i].diffuse) - text))
            << "\nKs 0 0 0\nd 1\nillum 1\n";
    }
}

void writeGeometry(std::FILE* file, const FrameMesh& mesh, const std::string& name,
                   const std::string& mtlName) {
    ObjText out(file);
    out << "# Orvane Modeler: model units (metres), +y up\nmtllib " << mtlName << "\no " << name
        << '\n';
    for (const MeshPiece& piece : mesh.pieces)
        writeLines(out, piece.vertexCount(), [&piece](char* at, size_t v) {
            return vertexLine(at, "v ", 2, &piece.positions[3 * v]);
        });
    for (const MeshPiece& piece : mesh.pieces)
        writeLines(out, piece.vertexCount(), [&piece](char* at, size_t v) {
            return vertexLine(at, "vn ", 3, &piece.normals[3 * v]);
        });
    size_t first = 1; // OBJ counts from 1
    for (size_t i = 0; i < mesh.pieces.size(); ++i) {
        const MeshPiece& piece = mesh.pieces[i];
        out << "usemtl " << mesh.materialName(i) << '\n';
        writeLines(out, piece.triangleCount(), [&piece, first](char* at, size_t t) {
            const size_t v[3] = {first + piece.indices[3 * t], first + piece.indices[3 * t + 1],
                                 first + piece.indices[3 * t + 2]};
            return faceLine(at, v);
        });
        first += piece.vertexCount();
    }
}
} // namespace

bool saveObj(const char* path, const FrameMesh& mesh, const std::string& name) {
    const std::string mtlPath = mtlPathFor(path ? path : "");
    if (path && mtlPath == path) {
        std::fprintf(stderr, "Error: couldn't write %s: its materials would overwrite it\n",
                     escapedText(path).c_str());
        return false;
    }
    ReplacingFile obj(path);
    if (!obj.stream()) return false;
    ReplacingFile mtl(mtlPath.c_str());
    if (!mtl.stream()) return false;
    writeObj(obj.stream(), mtl.stream(), std::filesystem::path(mtlPath).filename().string(), mesh,
             name);
    // Neither file takes its name unless both were written whole: a write error of the
    // geometry (a full disk) shows at its flush, before the materials go into place, which
    // they do first since the geometry names them.
    if (std::fflush(obj.stream()) != 0 || std::ferror(obj.stream())) return obj.commit();
    return mtl.commit() && obj.commit();
}

void writeObj(std::FILE* obj, std::FILE* mtl, const std::string& mtlName, const FrameMesh& mesh,
              const std::string& name) {
    writeMaterials(mtl, mesh);
    writeGeometry(obj, mesh, oneWord(name), mtlName);
}

namespace {
const char kPairs[] = "00010203040506070809101112131415161718192021222324"
                      "25262728293031323334353637383940414243444546474849"
                      "50515253545556575859606162636465666768697071727374"
                      "75767778798081828384858687888990919293949596979899";

// The four digits of n (below 10 000) at out.
void fourDigits(char* out, unsigned n) {
    std::memcpy(out, kPairs + 2 * (n / 100), 2);
    std::memcpy(out + 2, kPairs + 2 * (n % 100), 2);
}

const std::uint64_t kPowers[] = {1,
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
                                 10000000000000000,
                                 100000000000000000,
                                 1000000000000000000,
                                 10000000000000000000u};
// 10^-20 to 10^9: which power of ten a magnitude is past, for the first guess of its
// exponent (the exact digits then decide).
const double kDecades[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                           1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                           1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9};

// round(m · 10^k / 2^shift), half to even, exactly.
template <typename Wide> std::uint64_t scaledDigits(std::uint64_t m, int k, int shift) {
    Wide scaled = k < 20 ? Wide(m) * kPowers[k] : Wide(m) * kPowers[19] * kPowers[k - 19];
    if (shift > 0) {
        const Wide rest = scaled & ((Wide(1) << shift) - 1);
        const Wide half = Wide(1) << (shift - 1);
        scaled >>= shift;
        // Half to even, without a branch: the data decide it at random.
        scaled += unsigned(rest > half) | (unsigned(rest == half) & unsigned(scaled & 1));
    }
    return std::uint64_t(scaled);
}
} // namespace

char* formatFloat(char* out, float value) {
    // Exactly, in integers, for the numbers a mesh is made of (from 2^-63, about 1e-19, up
    // to 2^24; normals have components near zero): the float is m / 2^shift, and m · 10^k,
    // for the k that puts nine digits before the point, fits in 128 bits (in 64 from 1e-4
    // up); it is rounded half to even as printf rounds it. The numbers outside that range,
    // infinities and NaNs take the general road, which the standard defines as printf's text.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *out = '-'; // kept for -0 and every negative number
    out += bits >> 31;
    const int biased = int(bits >> 23) & 0xff;
    if ((bits & 0x7fffffffu) == 0) {
        *out = '0';
        return out + 1;
    }
    if (biased < 127 - 63 || biased > 150)
        return std::to_chars(out, out + kFloatTextLength, std::fabs(value),
                             std::chars_format::general, 9)
            .ptr;
    const std::uint64_t mantissa = (bits & 0x7fffffu) | 0x800000u;
    const int shift = 150 - biased; // 0 to 86
    // The decimal exponent: floor(e · log10 2) is right or one too low.
    int exponent = ((biased - 127) * 78913) >> 18; // -19 to 6
    exponent += std::fabs(double(value)) >= kDecades[exponent + 21];
    std::uint64_t digits;
    for (;;) {
        const int k = 8 - exponent; // 1 to 28
        digits = k <= 12 ? scaledDigits<std::uint64_t>(mantissa, k, shift)
                         : scaledDigits<unsigned __int128>(mantissa, k, shift);
        if (digits >= kPowers[9]) {
            ++exponent; // rounded up to ten digits: one place fewer is right
        } else if (digits < kPowers[8]) {
            --exponent;
        } else {
            break;
        }
    }

    // Nine digits, then room for the copies of fixed size below, which are single moves.
    char text[24] = {};
    text[0] = char('0' + digits / 100000000);
    const unsigned rest = unsigned(digits % 100000000);
    fourDigits(text + 1, rest / 10000);
    fourDigits(text + 5, rest % 10000);
    std::uint64_t tail; // the last eight digits, the last in the highest byte
    std::memcpy(&tail, text + 1, 8);
    tail ^= 0x3030303030303030u;                                      // a zero byte for each '0'
    const int significant = tail ? 9 - __builtin_clzll(tail) / 8 : 1; // without trailing zeros
    if (exponent < -4) {                                              // "1.5e-05"
        out[0] = text[0];
        out[1] = '.';
        std::memcpy(out + 2, text + 1, 8);
        out += significant > 1 ? significant + 1 : 1;
        std::memcpy(out, "e-", 2);
        std::memcpy(out + 2, kPairs + 2 * -exponent, 2);
        return out + 4;
    }
    if (exponent < 0) { // "0.00123"
        std::memcpy(out, "0.000", 5);
        out += 1 - exponent;
        std::memcpy(out, text, 16);
        return out + significant;
    }
    std::memcpy(out, text, 16); // "1234567", "12.5"
    if (significant <= exponent + 1) return out + exponent + 1;
    out[exponent + 1] = '.';
    std::memcpy(out + exponent + 2, text + exponent + 1, 8);
    return out + significant + 1;
}
