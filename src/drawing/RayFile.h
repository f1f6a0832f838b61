#pragma once

#include "files/ReplacingFile.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

// The ".ray" scene export: while a ray file is open every shape writes a record to it
// instead of drawing.

// The file of the export that is running, held by DrawSettings::rayFile from beginRayFile
// to endRayFile and by nothing else. It takes its target's place only once complete, so an
// export that fails part-way (a full disk) leaves an earlier file of that name intact.
class OpenRayFile {
public:
    explicit OpenRayFile(const char* path); // reports it if the file cannot be created
    // A stream that its owner opened and puts in place: commit() only flushes it, and a
    // write error stays in its flag for the owner to report.
    explicit OpenRayFile(std::FILE* stream) : stream_(stream) {}
    OpenRayFile(const OpenRayFile&) = delete;
    OpenRayFile& operator=(const OpenRayFile&) = delete;

    // Null if it could not be created.
    std::FILE* stream() const { return file_ ? file_->stream() : stream_; }
    bool commit(); // the file, complete, in its place

private:
    // A large export is megabytes, and each write call costs about as much as writing 4 KiB:
    // the stream gets a large buffer. It is declared first so that it outlives the stream.
    std::vector<char> buffer_;
    std::unique_ptr<ReplacingFile> file_; // null for a stream of the caller's
    std::FILE* stream_ = nullptr;
};

// Opens the file and writes the header; false, with a line on stderr naming the file, if it
// cannot be created. Finishes a ray file that is still open first.
bool beginRayFile(const char* path);
// The same without the warning line that beginRayFile prints first, for callers that export
// many files and print only what went wrong.
bool beginRayFileQuietly(const char* path);
// The same into a stream that the caller owns, flushes and puts in place itself.
void beginRayFileInto(std::FILE* stream);
// Finishes the open ray file, if any. The file takes the place of any earlier file of its
// name only now, once all of it has been written; false, with a line on stderr naming it,
// if it could not be, and then the earlier file is left as it was.
bool endRayFile();
void writeRayTransform(); // the current modelview matrix, opening a record
void writeRayMaterial();  // the stored diffuse colour

// A whole record: writeRayTransform(), the shape's opening line (`opening` with each "%f"
// replaced by the next of `values`, in the very text printf writes for it),
// writeRayMaterial(), the closing line.
void writeRayRecord(const char* opening, std::initializer_list<double> values, const char* closing);

// The longest text of one number below: "-", 309 digits of DBL_MAX, ".", six decimals.
constexpr int kFixedTextLength = 317;
// Writes `value` at `out` as printf's "%f" does (six decimals, the exact value rounded half
// to even, "-0.000000", "inf", "-nan") and returns the end; no terminating NUL. Writing
// the numbers of a large export through printf is most of its cost.
char* formatFixed(char* out, double value);
