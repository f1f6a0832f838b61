/*
 * Checks the controls as the program offers them, and their record type by itself. The fixture
 * test walks the window's list and the application's sliders in step with kExpected, whose values
 * are written out here rather than read from the program's table, so a changed default or a
 * swapped row shows up. The other tests need no window: they build ControlSpec objects directly.
 */
#include "app/Controls.h"
#include "support/AppFixture.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Value_Slider.H>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {
struct Row {
    const char* name;
    float minimum, maximum, step, value;
};

// The controls as a person meets them in the program, row by row.
const Row kExpected[] = {
    {"X Position", -5, 5, 0.1f, 0},      {"Y Position", -5, 5, 0.1f, 0},
    {"Z Position", -5, 5, 0.1f, 0},      {"Animation", 0, 200, 1, 0},
    {"Dodecahedron 0n/Off", 0, 1, 1, 0}, {"Fire 0n/Off", 0, 1, 1, 0},
    {"Chest Angle", -15, 10, 0.5f, -13}, {"Neck Angle", -15, 10, 0.5f, -13},
    {"Head Angle", -30, 30, 1, 0},       {"Tail", -14, 15, 0.5f, 5},
    {"Tail Base", -14, 15, 0.5f, 0},     {"Wing Span", 10, 70, 1, 35},
    {"Wing Flap", 23, 70, 1, 30},        {"RF Tight", 0, 90, 1, 30},
    {"RF Shin", 30, 150, 1, 100},        {"RF Ankle", -100, 60, 1, -70},
    {"LF Tight", 0, 90, 1, 60},          {"LF Shin", 30, 150, 1, 40},
    {"LF Ankle", -100, 60, 1, -70},      {"RB Tight", 40, 100, 1, 60},
    {"RB Shin", 30, 150, 1, 40},         {"RB Ankle", -100, 60, 1, -70},
    {"LB Tight", 0, 90, 1, 50},          {"LB Shin", 30, 150, 1, 100},
    {"LB Ankle", -100, 60, 1, -70},
};
} // namespace

// What a person finds in the program: the list's lines in this order and, for each, a
// slider with this range, step and start value.
using Controls = AppFixture;
TEST_F(Controls, ListAndSlidersOfferTheCreaturesControlsInOrder) {
    // Stops the test on a mismatch, since the loop runs to the list's size and would read past the
    // end of kExpected if the list were longer.
    ASSERT_EQ(window->controlList->size(), int(std::size(kExpected)));
    for (int i = 0; i < window->controlList->size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        // Fl_Browser numbers its lines from 1, the sliders array from 0.
        EXPECT_STREQ(window->controlList->text(i + 1), kExpected[i].name);
        const Fl_Value_Slider* slider = app->sliders[i];
        EXPECT_EQ(slider->minimum(), kExpected[i].minimum);
        EXPECT_EQ(slider->maximum(), kExpected[i].maximum);
        // The slider holds its step as a ratio in double precision, which may differ from 0.1f in
        // the last places; the cast compares at the precision of the table.
        EXPECT_EQ(float(slider->step()), kExpected[i].step);
        EXPECT_EQ(slider->value(), kExpected[i].value);
    }
}

TEST(ControlSpec, DefaultsAndCopies) {
    ControlSpec fresh;
    EXPECT_EQ(fresh.minimum, 0.0f);
    EXPECT_EQ(fresh.maximum, 1.0f);
    EXPECT_EQ(fresh.step, 0.1f);
    EXPECT_EQ(fresh.value, 0.0f);

    ControlSpec tail("Tail", -14, 15, 0.5f, 5);
    ControlSpec copy(tail);
    fresh = tail;
    for (const ControlSpec* record : {&copy, &fresh}) {
        EXPECT_STREQ(record->name, "Tail");
        EXPECT_EQ(record->minimum, -14.0f);
        EXPECT_EQ(record->maximum, 15.0f);
        EXPECT_EQ(record->step, 0.5f);
        EXPECT_EQ(record->value, 5.0f);
    }
    // The rest of the field is padded with NULs, whatever it held before.
    for (size_t i = std::strlen("Tail"); i < sizeof fresh.name; ++i)
        ASSERT_EQ(fresh.name[i], '\0');

    // Source and destination are one object here: an assignment that cleared the name before
    // copying it would lose the text.
    ControlSpec& self = tail;
    tail = self;
    EXPECT_STREQ(tail.name, "Tail");
    EXPECT_EQ(tail.value, 5.0f);
}

TEST(ControlSpec, OverlongNameIsCutInsideTheField) {
    const std::string longName(200, 'x');
    ControlSpec overlong(longName.c_str(), 0, 1, 1, 0);
    // One byte stays for the closing NUL, so a field of N bytes keeps N - 1 of the 200 characters.
    EXPECT_EQ(std::strlen(overlong.name), sizeof overlong.name - 1);
}
