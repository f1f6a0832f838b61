/*
 * Turns text into a printable form byte by byte, dropping the middle of a long one, with one
 * process-wide switch deciding whether file names pass through it.
 */
#include "files/MessageText.h"

#include <cstdio>

namespace {
bool escapingNames = false;
}

namespace {
// The bytes of `text` from `begin` to `end`, escaped.
void appendEscaped(const std::string& text, std::size_t begin, std::size_t end, std::string& out) {
    for (std::size_t i = begin; i < end; ++i) {
        // Unsigned, since where char is signed a UTF-8 byte above 0x7f would be negative and pass
        // for a control character.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(byte));
            out += escape;
        } else {
            out += text[i];
        }
    }
}

// False at the end of the text, which stops the tail's search there.
bool continuesCharacter(const std::string& text, std::size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;
}
} // namespace

std::string escapedText(const std::string& text) {
    std::string out;
    // Counts bytes before escaping: 400 escape characters still pass whole and come out as 1600.
    if (text.size() <= kLongestShownText) {
        out.reserve(text.size());
        appendEscaped(text, 0, text.size(), out);
        return out;
    }
    // The start and the end, where a path has its file's name, each cut between whole
    // UTF-8 characters.
    const std::size_t kept = kLongestShownText / 2;
    std::size_t head = kept, tail = text.size() - kept;
    // If a two-byte character starts at 199, head drops from 200 to 199 and leaves it out whole.
    while (head > 0 && continuesCharacter(text, head))
        --head;
    while (continuesCharacter(text, tail))
        ++tail;
    appendEscaped(text, 0, head, out);
    out += "...";
    appendEscaped(text, tail, text.size(), out);
    return out;
}

std::string nameInMessage(const std::string& name) {
    return escapingNames ? escapedText(name) : name;
}

void escapeNamesInMessages() {
    escapingNames = true;
}
