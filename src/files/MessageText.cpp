/*
 * Escapes control characters for messages; one process-wide flag, off at first, decides whether
 * nameInMessage does so.
 */
#include "files/MessageText.h"

#include <cstdio>

namespace {
bool escapingNames = false;
}

std::string escapedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up, as in UTF-8, would be negative and pass for
        // control characters.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(byte));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string nameInMessage(const std::string& name) {
    return escapingNames ? escapedText(name) : name;
}

void escapeNamesInMessages() {
    escapingNames = true;
}
