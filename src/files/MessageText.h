#pragma once

#include <cstddef>
#include <string>

// `text` fit for one line of a message: each control character (a newline, a tab, an
// escape, DEL) as "\n" for a newline and "\xNN" for any other, so that a name or a value
// can neither break a message in two nor drive the terminal. A text longer than
// kLongestShownText bytes (a path of thousands, a line of megabytes) is shown as its first
// and last half of that, with "..." between them.
std::string escapedText(const std::string& text);
const std::size_t kLongestShownText = 400;

// A file name in a message of the code the two programs share: escaped as above once
// escapeNamesInMessages() has been called (by orvane-render, whose scripts read each
// problem as one line), and as it is otherwise (the modeler's messages stay as they are).
std::string nameInMessage(const std::string& name);
void escapeNamesInMessages();
