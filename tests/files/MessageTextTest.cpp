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
