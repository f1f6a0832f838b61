// Names and values in messages: every control character shown as an escape, so that a
// problem stays one line; file names in the shared code only once the renderer asks.

#include "files/MessageText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(MessageText, ControlCharactersAreShownAsEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.png", "plain name.png"},
        {"two\nlines", "two\\nlines"},
        {"tab\there", "tab\\x09here"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"cr\r", "cr\\x0d"},
        {"del\x7f", "del\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"back\\slash", "back\\slash"},                           // not a control character
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"}, // UTF-8 stays as it is
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapedText(text), shown) << text;
}

// The modeler never turns it on: its messages keep a name as it is.
TEST(MessageText, NamesAreEscapedOnlyOnceAskedFor) {
    EXPECT_EQ(nameInMessage("a\nb"), "a\nb");
    escapeNamesInMessages();
    EXPECT_EQ(nameInMessage("a\nb"), "a\\nb");
}

// A long text keeps its start and its end (a path's file name), cut between whole UTF-8
// characters, and its escapes; one of the longest length shown stays whole.
TEST(MessageText, LongTextsAreShortenedInTheMiddle) {
    const std::string whole(kLongestShownText, 'a');
    EXPECT_EQ(escapedText(whole), whole);
    const std::string path = std::string(5000, 'd') + "/\n" + std::string(300, 'e') + "/f.png";
    EXPECT_EQ(escapedText(path), std::string(200, 'd') + "..." + std::string(194, 'e') + "/f.png");
    // Two-byte characters across both cuts: the cuts move out to whole characters.
    std::string accents;
    for (int i = 0; i < 1000; ++i)
        accents += "\xc3\xa9";
    const std::string shown = escapedText("x" + accents);
    EXPECT_EQ(shown, "x" + accents.substr(0, 198) + "..." + accents.substr(0, 200));
    EXPECT_EQ(escapedText(std::string(1 << 20, '\n')).size(), 2 * 200 + 3 + 2 * 200);
}
