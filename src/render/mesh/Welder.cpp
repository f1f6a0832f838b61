#include "render/mesh/Welder.h"

#include "render/mesh/Processors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

EyeToModel::EyeToModel(const double c[16]) {
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a[i][j] = c[j * 4 + i];
        t[i] = c[12 + i];
    }
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cofactor of a[j][i], divided by the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inverse[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
            normal[i][j] = a[j][i];
        }
}

void EyeToModel::position(const float eye[3], float out[3]) const {
    const double d[3] = {eye[0] - t[0], eye[1] - t[1], eye[2] - t[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = float(inverse[i][0] * d[0] + inverse[i][1] * d[1] + inverse[i][2] * d[2]);
}

bool EyeToModel::normal3(const float eye[3], float out[3]) const {
    double n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = normal[i][0] * eye[0] + normal[i][1] * eye[1] + normal[i][2] * eye[2];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length)) return false;
    for (int i = 0; i < 3; ++i)
        out[i] = float(n[i] / length);
    return true;
}

namespace {
// std::fmax and std::fmin (a NaN gives way to the other number), which GCC calls in libm.
double largerOf(double a, double b) {
    return a > b || b != b ? a : b;
}
double smallerOf(double a, double b) {
    return a < b || b != b ? a : b;
}
} // namespace

bool coversNothing(const RecordedCorner* v) {
    double squared[3];
    for (int k = 0; k < 3; ++k) {
        const float* a = v[k].objectPosition;
        const float* b = v[(k + 1) % 3].objectPosition;
        squared[k] = 0;
        for (int i = 0; i < 3; ++i)
            squared[k] += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    const double longest = largerOf(squared[0], largerOf(squared[1], squared[2]));
    const double shortest = smallerOf(squared[0], smallerOf(squared[1], squared[2]));
    return shortest <= 1e-12 * longest;
}

namespace {
// The arrays of a large frame's weld are written all over, as its vertices come: with pages
// of 4 KB, each page is a fault of its own when first written, and each lookup in a set of
// a large piece misses the processor's cache of the page table too. So the large ones are
// made in fresh memory advised to take pages of 2 MB, where the system has them, before
// anything is written to them.
void adviseLargePages(const void* at, size_t bytes) {
    const uintptr_t large = uintptr_t(2) << 20;
    const uintptr_t from = (uintptr_t(at) + large - 1) & ~(large - 1);
    const uintptr_t to = (uintptr_t(at) + bytes) & ~(large - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Room for `room` elements in `values`, which keep theirs: when it has to grow, it grows
// twofold at least, into fresh memory advised as above.
template <typename T> void makeRoom(std::vector<T>& values, size_t room) {
    if (room <= values.capacity()) return;
    std::vector<T> larger;
    larger.reserve(std::max(room, 2 * values.capacity()));
    adviseLargePages(larger.data(), larger.capacity() * sizeof(T));
    larger.insert(larger.end(), values.begin(), values.end());
    values.swap(larger);
}

// resize(), with any new memory advised as above.
template <typename T> void resizeIn(std::vector<T>& values, size_t size) {
    makeRoom(values, size);
    values.resize(size);
}

static_assert(offsetof(RecordedCorner, objectPosition) == 9 * sizeof(float),
              "the bits that make a vertex come first");

// A hash set of indices into arrays the mesh itself keeps, with open addressing: eight bytes
// a slot (the index and 32 bits of its hash, which spare most comparisons and every look at
// the arrays when the set grows) and no key of its own, where a map of keys would hold every
// vertex a second time (and a node and a bucket besides). A slot of zeros is empty: the
// slots are taken as fresh memory, which the system gives zeroed, and are not written once
// more before use (a set grows to many megabytes, by doubling: writing each table whole
// before its rehash cost more than the rehash).
class IndexSet {
public:
    // The index in the set that equals the candidate (as equal(stored) says), or none
    // (kNone): then the candidate is added as `added`.
    template <typename Equal> uint32_t findOrAdd(uint64_t hash, uint32_t added, Equal equal) {
        if (4 * (used_ + 1) > 3 * size_) grow();
        const uint32_t bits = stored(hash);
        const size_t mask = size_ - 1;
        for (size_t i = home(bits) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_.get()[i];
            if (slot.hash == 0) {
                slot = {added, bits};
                ++used_;
                return kNone;
            }
            if (slot.hash == bits && equal(slot.index)) return slot.index;
        }
    }
    static constexpr uint32_t kNone = 0xffffffffu;
    // Asks memory for the slot where the search for this hash starts: a hint only.
    // (Inlined by force: GCC takes a call of a function of its own without side effects for
    // one it may drop, and did.)
    __attribute__((always_inline)) void prefetch(uint64_t hash) const {
        if (size_ > 0) __builtin_prefetch(slots_.get() + (home(stored(hash)) & (size_ - 1)));
    }

private:
    struct Slot {
        uint32_t index;
        uint32_t hash; // 0: the slot is empty
    };
    struct Free {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    // The hash bits a slot keeps, never 0, and the slot where their search starts.
    static uint32_t stored(uint64_t hash) { return uint32_t(hash) | 1; }
    static size_t home(uint32_t bits) { return bits >> 1; }

    void grow() {
        const size_t size = std::max<size_t>(64, 2 * size_);
        std::unique_ptr<Slot, Free> slots(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
        if (!slots) throw std::bad_alloc();
        adviseLargePages(slots.get(), size * sizeof(Slot));
        const size_t mask = size - 1;
        for (size_t k = 0; k < size_; ++k) {
            const Slot& slot = slots_.get()[k];
            if (slot.hash == 0) continue;
            size_t i = home(slot.hash) & mask;
            while (slots.get()[i].hash != 0)
                i = (i + 1) & mask;
            slots.get()[i] = slot;
        }
        slots_ = std::move(slots);
        size_ = size;
    }

    // A power of two of them, at most three quarters used: nearly every lookup adds a
    // vertex, and its search goes on from the slot it waited for, mostly in the same line
    // of the cache, where a set half used at most is up to twice the memory to miss in.
    std::unique_ptr<Slot, Free> slots_;
    size_t size_ = 0;
    size_t used_ = 0;
};

// The 128 bits of a * b folded into 64: every bit of either reaches the middle ones, and
// through the fold the low ones too, which pick a slot (floats of a mesh share their low
// bits, zeros and exact values, and linear probing punishes clusters). The hashes below
// multiply independent pairs, where a chain of multiplications, one per float, would wait
// for each.
uint64_t folded(uint64_t a, uint64_t b) {
    const unsigned __int128 product = (unsigned __int128)a * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

uint64_t word(const uint32_t* bits) {
    uint64_t w;
    std::memcpy(&w, bits, sizeof w);
    return w;
}

// Nine floats' bits: a corner's eye position, eye normal and colour.
uint64_t hashOf9(const uint32_t* bits) {
    const uint64_t h =
        folded(word(bits) ^ 0xa0761d6478bd642full, word(bits + 2) ^ 0xe7037ed1a0b428dbull) ^
        folded(word(bits + 4) ^ 0x8ebc6af09c88c6e3ull, word(bits + 6) ^ 0x589965cc75374cc3ull);
    return folded(h ^ bits[8], 0x1d8e4e27c47d124full);
}

// A vertex of a piece: its position and normal, the same bits as the piece keeps them.
struct VertexKey {
    float values[6];
};

uint64_t hashOf(const VertexKey& key) {
    uint32_t bits[6];
    std::memcpy(bits, key.values, sizeof bits);
    const uint64_t h =
        folded(word(bits) ^ 0xa0761d6478bd642full, word(bits + 2) ^ 0xe7037ed1a0b428dbull);
    return folded(h ^ word(bits + 4), 0x8ebc6af09c88c6e3ull);
}

// A triangle turned so that its least index comes first: the same corners in the same
// winding give the same three, whichever corner was sent first. The opposite winding (a
// back face on a front face) stays a triangle of its own.
struct TurnedTriangle {
    uint32_t v[3];
    explicit TurnedTriangle(const uint32_t* corners) {
        const int first = corners[0] <= corners[1] && corners[0] <= corners[2] ? 0
                          : corners[1] <= corners[2]                           ? 1
                                                                               : 2;
        for (int k = 0; k < 3; ++k)
            v[k] = corners[(first + k) % 3];
    }
    bool operator==(const TurnedTriangle& other) const {
        return v[0] == other.v[0] && v[1] == other.v[1] && v[2] == other.v[2];
    }
};

} // namespace

class Welder::Build {
    struct Corner {
        VertexKey key;
        uint64_t hash;
    };
    // A chunk goes through two stages: what reads the recording (hashing, linking, the
    // corners left taken back to model space) in add() itself, while the recording's buffer
    // is there; then its lookups and indices, commit(), on a thread of their own, while the
    // next chunk goes through the first stage. What both stages see of a chunk is its own,
    // and two chunks take turns.
    struct Colour {
        float rgb[3];
    };
    // The first stage of a run of a chunk's triangles, which one thread reads alone, in one
    // pass. Its corners are linked only to corners of the run: those that would have linked
    // to an earlier run are left unlinked and found in the piece's set instead, which gives
    // them the same vertex.
    struct Run {
        size_t from = 0, to = 0;        // the triangles
        std::vector<uint32_t> unlinked; // the corners linked to none, in order
        std::vector<Corner> keys;       // per unlinked corner: its vertex in model space
        std::vector<Colour> colours;    // the run's own numbering of its pieces, as chunk.piece
        std::vector<uint32_t> window = std::vector<uint32_t>(kWindow); // per hash: the latest
        std::exception_ptr failure;
    };
    struct Chunk {
        std::vector<char> zero;      // per triangle: no area
        std::vector<uint32_t> piece; // per triangle: its piece
        std::vector<uint32_t> link;  // per corner: the first corner of its run with its bits
        std::vector<Run> runs;       // in order
        std::vector<Colour> colours; // of the pieces it is the first to have
    };

public:
    Build(const double camera[16], FrameMesh& mesh) : camera_(camera), mesh_(mesh) {
        mesh_ = FrameMesh();
    }
    ~Build() {
        if (committing_.joinable()) committing_.join(); // a failure is on its way out
    }

    // Adds the recorded triangles in the order they were drawn. Most corners were sent a few
    // triangles before, by the same strip or the one before it, with the same bits: so each
    // corner's recorded bits are hashed, straight from the recording, and it is linked to
    // the latest earlier corner with the same bits; only the corners left are taken back to
    // model space and looked up in their piece, in order. The chunk is read in runs, one a
    // thread, each in one pass (which needs nothing of the mesh); then the runs' pieces are
    // numbered, in order.
    void add(const RecordedCorner* v, size_t triangles) {
        Chunk& chunk = chunks_[next_];
        next_ ^= 1;
        chunk.colours.clear();
        resizeIn(chunk.zero, triangles);
        resizeIn(chunk.piece, triangles);
        resizeIn(chunk.link, 3 * triangles);
        resizeIn(eyeHash_, 3 * triangles);
        const size_t runs = std::clamp<size_t>(triangles / 4096, 1, threads_);
        chunk.runs.resize(runs);
        for (size_t i = 0; i < runs; ++i) {
            chunk.runs[i].from = triangles * i / runs;
            chunk.runs[i].to = triangles * (i + 1) / runs;
        }
        inParallel(runs, [this, v, &chunk](size_t i) { readRun(chunk, chunk.runs[i], v); });
        for (Run& run : chunk.runs) {
            if (run.failure) std::rethrow_exception(std::exchange(run.failure, nullptr));
            numberPieces(chunk, run);
        }
        waitForCommit();
        try {
            committing_ = std::thread([this, &chunk, triangles] {
                try {
                    commit(chunk, triangles);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            commit(chunk, triangles); // no thread to be had: here, then
        }
    }

    // Waits for the last chunk's commit, and lets go of what only the build needed.
    void finish() {
        waitForCommit();
        std::vector<Repeats>().swap(repeats_);
    }

private:
    // work(i) for each i of [0, count), on threads of their own but the first.
    template <typename Work> void inParallel(size_t count, Work work) {
        std::vector<std::thread> helpers;
        size_t i = 1;
        for (; i < count; ++i) {
            try {
                helpers.emplace_back([=] { work(i); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the rest here
            }
        }
        for (; i < count; ++i)
            work(i);
        work(0);
        for (std::thread& helper : helpers)
            helper.join();
    }

    // The run's triangles read: per triangle, whether it covers nothing and its piece, in the
    // run's own numbering; per corner, a hash of the bits it was recorded with that make its
    // vertex (the eye position, the eye normal, the colour that picks its piece), odd, and
    // its link to the latest earlier corner of the run with the same bits, found in a small
    // table that stays in the cache; and the corners left, the first of their bits in the
    // run, back in model space. A corner linked has the vertex of the corner it links to,
    // whose bits in model space are its own. The corners of a triangle that covers nothing
    // are linked to none and none to them; nor are those without a usable normal, whose
    // vertex takes the normal of their own triangle (a corner with the same bits as one with
    // a usable normal has one too: so only the corners left need to be asked).
    void readRun(Chunk& chunk, Run& run, const RecordedCorner* v) {
        run.failure = nullptr;
        try {
            run.unlinked.clear();
            run.keys.clear();
            run.colours.clear();
            std::fill(run.window.begin(), run.window.end(), kNoCorner);
            size_t last = 0;
            for (size_t t = run.from; t < run.to; ++t) {
                chunk.zero[t] = coversNothing(v + 3 * t);
                if (chunk.zero[t]) continue;
                chunk.piece[t] = uint32_t(colourIn(run.colours, last, v[3 * t].diffuse));
                for (size_t c = 3 * t; c < 3 * t + 3; ++c) {
                    uint32_t bits[kLinkedFloats];
                    std::memcpy(bits, &v[c], sizeof bits);
                    const uint32_t hash = uint32_t(hashOf9(bits) >> 32) | 1;
                    eyeHash_[c] = hash;
                    uint32_t& latest = run.window[(hash >> 1) % kWindow];
                    uint32_t& link = chunk.link[c];
                    link = kNoCorner;
                    if (latest != kNoCorner && eyeHash_[latest] == hash &&
                        std::memcmp(&v[latest], &v[c], kLinkedFloats * sizeof(float)) == 0)
                        link = chunk.link[latest] == kNoCorner ? latest : chunk.link[latest];
                    if (link != kNoCorner) {
                        latest = uint32_t(c);
                        continue;
                    }
                    Corner key;
                    const bool usable = toModel(v, c, key.key);
                    key.hash = hashOf(key.key);
                    if (usable) latest = uint32_t(c);
                    run.unlinked.push_back(uint32_t(c));
                    run.keys.push_back(key);
                }
            }
        } catch (...) {
            run.failure = std::current_exception();
        }
    }

    // The corner c back in model space; false if its normal is not usable, when the vertex
    // takes its triangle's.
    bool toModel(const RecordedCorner* vertices, size_t c, VertexKey& key) const {
        const RecordedCorner& corner = vertices[c];
        camera_.position(corner.eyePosition, key.values);
        if (camera_.normal3(corner.eyeNormal, key.values + 3)) return true;
        VertexKey corners[3];
        for (size_t k = 0; k < 3; ++k)
            camera_.position(vertices[c / 3 * 3 + k].eyePosition, corners[k].values);
        faceNormal(corners, key);
        return false;
    }

    // The run's pieces given the numbers of the mesh's, which are numbered here in the order
    // of their first triangles, from the runs in order.
    void numberPieces(Chunk& chunk, const Run& run) {
        uint32_t pieces[64];
        std::vector<uint32_t> more;
        uint32_t* number = pieces;
        if (run.colours.size() > 64) {
            more.resize(run.colours.size());
            number = more.data();
        }
        for (size_t i = 0; i < run.colours.size(); ++i) {
            const size_t known = colours_.size();
            number[i] = uint32_t(colourIn(colours_, last_, run.colours[i].rgb));
            if (colours_.size() > known) chunk.colours.push_back(colours_.back());
        }
        for (size_t t = run.from; t < run.to; ++t)
            if (!chunk.zero[t]) chunk.piece[t] = number[chunk.piece[t]];
    }

    // In the order sent, in two passes: each unlinked corner is looked up in its piece's
    // set, its slot asked of memory some lookups ahead (the set of a large piece is far
    // larger than the cache, and a lookup that waits for memory costs as much as all the
    // rest), in a loop that does nothing else, so that the lookups ahead are not far in
    // time; then every corner is given the vertex of its link, an earlier corner's, and its
    // triangle is written unless it repeats an earlier one of its piece.
    void commit(const Chunk& chunk, size_t count) {
        for (const Colour& colour : chunk.colours) {
            mesh_.pieces.emplace_back();
            std::memcpy(mesh_.pieces.back().diffuse, colour.rgb, sizeof colour.rgb);
            vertices_.emplace_back();
            repeats_.emplace_back();
        }
        resizeIn(vertex_, 3 * count);
        for (const Run& run : chunk.runs) {
            const size_t unlinked = run.unlinked.size();
            for (size_t u = 0; u < unlinked; ++u) {
                if (u + kAhead < unlinked)
                    vertices_[chunk.piece[run.unlinked[u + kAhead] / 3]].prefetch(
                        run.keys[u + kAhead].hash);
                const uint32_t c = run.unlinked[u];
                vertex_[c] = indexOf(chunk.piece[c / 3], run.keys[u]);
            }
        }
        for (size_t t = 0; t < count; ++t) {
            if (chunk.zero[t]) {
                ++mesh_.zeroAreaTriangles;
                continue;
            }
            uint32_t corners[3];
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t link = chunk.link[3 * t + k];
                corners[k] = vertex_[link == kNoCorner ? 3 * t + k : link];
            }
            MeshPiece& piece = mesh_.pieces[chunk.piece[t]];
            if (repeats_[chunk.piece[t]].seen(corners, piece)) {
                ++mesh_.duplicateTriangles;
                continue;
            }
            std::vector<uint32_t>& indices = piece.indices;
            makeRoom(indices, indices.size() + 3);
            for (const uint32_t corner : corners)
                indices.push_back(corner);
        }
    }

    // The triangles of a piece so far, by their least corner: a triangle sent again over
    // itself (the same corners in the same winding) is one of those of its least corner,
    // which are few and were mostly written a moment before, where a set of triangles
    // would have a slot far off in memory for each. The corners of a triangle sent a
    // second time were all there already, so dropping it leaves no vertex unused.
    class Repeats {
    public:
        // Whether the piece has the triangle already; if not, it is about to have it.
        bool seen(const uint32_t* corners, const MeshPiece& piece) {
            const TurnedTriangle turned(corners);
            if (latest_.size() < piece.vertexCount()) {
                makeRoom(latest_, piece.vertexCount());
                latest_.resize(piece.vertexCount(), kNoTriangle);
            }
            uint32_t& latest = latest_[turned.v[0]];
            for (uint32_t t = latest; t != kNoTriangle; t = before_[t])
                if (TurnedTriangle(&piece.indices[3 * size_t(t)]) == turned) return true;
            makeRoom(before_, before_.size() + 1);
            before_.push_back(latest);
            latest = uint32_t(piece.triangleCount());
            return false;
        }

    private:
        static constexpr uint32_t kNoTriangle = 0xffffffffu;
        std::vector<uint32_t> latest_; // per vertex: the latest triangle it is the least corner of
        std::vector<uint32_t> before_; // per triangle: the one before it of its least corner
    };

    // The colour's number in the list, which gets it if it is new. Colours change between
    // shapes, not between triangles: the last one found is asked first.
    static size_t colourIn(std::vector<Colour>& colours, size_t& last, const float* diffuse) {
        if (last < colours.size() && std::memcmp(colours[last].rgb, diffuse, 12) == 0) return last;
        for (last = 0; last < colours.size(); ++last)
            if (std::memcmp(colours[last].rgb, diffuse, 12) == 0) return last;
        Colour colour;
        std::memcpy(colour.rgb, diffuse, sizeof colour.rgb);
        colours.push_back(colour);
        return last;
    }

    void waitForCommit() {
        if (committing_.joinable()) committing_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    // The corner's vertex in its piece, added if it is new.
    uint32_t indexOf(size_t p, const Corner& corner) {
        const VertexKey& key = corner.key;
        MeshPiece& piece = mesh_.pieces[p];
        const uint32_t next = uint32_t(piece.vertexCount());
        const auto sameBits = [&](uint32_t i) {
            return std::memcmp(&piece.positions[3 * size_t(i)], key.values, 12) == 0 &&
                   std::memcmp(&piece.normals[3 * size_t(i)], key.values + 3, 12) == 0;
        };
        const uint32_t found = vertices_[p].findOrAdd(corner.hash, next, sameBits);
        if (found != IndexSet::kNone) return found;
        makeRoom(piece.positions, piece.positions.size() + 3);
        makeRoom(piece.normals, piece.normals.size() + 3);
        for (size_t i = 0; i < 3; ++i) {
            piece.positions.push_back(key.values[i]);
            piece.normals.push_back(key.values[3 + i]);
        }
        return next;
    }

    // A vertex sent without a usable normal is lit by ambient light alone; a mesh needs a
    // unit normal, and the triangle's own is the one that changes its look least.
    static void faceNormal(const VertexKey* corners, VertexKey& vertex) {
        double a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = double(corners[1].values[i]) - corners[0].values[i];
            b[i] = double(corners[2].values[i]) - corners[0].values[i];
        }
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i)
            vertex.values[3 + i] = length > 0 ? float(n[i] / length) : 0;
        if (!(length > 0)) vertex.values[5] = 1;
    }

    EyeToModel camera_;
    FrameMesh& mesh_;
    std::vector<IndexSet> vertices_; // per piece: its vertices, by position and normal
    std::vector<Repeats> repeats_;   // per piece: its triangles, by their least corner
    const size_t threads_ = std::clamp<size_t>(processorsToRunOn(), 1, 8);
    static constexpr uint32_t kNoCorner = 0xffffffffu;
    static constexpr size_t kWindow = 4096;    // buckets of the latest corners
    static constexpr size_t kAhead = 16;       // lookups between a slot's prefetch and its use
    static constexpr size_t kLinkedFloats = 9; // of a RecordedCorner: eye position, normal, colour

    Chunk chunks_[2];
    unsigned next_ = 0; // the chunk the next add() fills
    std::thread committing_;
    std::exception_ptr failure_; // what commit() threw on its thread
    // The first stage's own.
    std::vector<Colour> colours_;   // per piece: its colour
    size_t last_ = 0;               // the piece last found
    std::vector<uint32_t> eyeHash_; // per corner: its recorded bits hashed
    // The second stage's own.
    std::vector<uint32_t> vertex_; // per corner left unlinked: its vertex
};

Welder::Welder(const double camera[16], FrameMesh& mesh) : build_(new Build(camera, mesh)) {}

Welder::~Welder() = default;

void Welder::add(const RecordedCorner* corners, size_t triangles) {
    build_->add(corners, triangles);
}

void Welder::finish() {
    build_->finish();
}
