#pragma once

#include <string>

// orvane-render's manual: the text --help prints.
//
// Its layout is kept simple enough to be a manual page as well: section titles in capitals
// at the left margin, option names and example commands indented by 4 blanks, the text
// about them by 8, paragraphs apart by an empty line.
const char* renderManual();

// The same text as a manual page (roff, section 1), for `man`.
std::string renderManualPage(const char* version);
