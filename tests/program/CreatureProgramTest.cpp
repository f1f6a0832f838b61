// The creature as a person sees it in the "Model" window: where it stands, how the sliders
// pose it, how the View menu's styles and quality levels draw it, and golden pictures of the
// default pose in each style.

#include "program/harness/Golden.h"
#include "program/harness/ModelView.h"
#include "program/harness/Modeler.h"
#include "program/harness/Pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

const Rgb black{0, 0, 0};

int litPixels(const Image& shot) {
    return shot.width * shot.height - shot.count(black);
}

// The smallest rectangle holding every pixel that is not black.
Rect litBounds(const Image& shot) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.pixel(x, y) != black) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// The body's diffuse colour (0.2, 0.7, 0.5) under white light: green strongest, then blue,
// then red, in about those proportions, neither dark nor washed out by a highlight.
bool isLitBody(Rgb c) {
    if (c.g < 60 || c.g > 250) return false;
    const double red = double(c.r) / c.g, blue = double(c.b) / c.g;
    return std::abs(red - 0.2 / 0.7) < 0.1 && std::abs(blue - 0.5 / 0.7) < 0.1;
}

class Creature : public ::testing::Test {
protected:
    XServer server;
    Modeler modeler{server};
};

TEST_F(Creature, StandsLitInTheMiddleOfABlackView) {
    const Image shot = steadyModel(modeler);
    ASSERT_EQ(shot.width, layout::ModelWidth);
    ASSERT_EQ(shot.height, layout::ModelHeight);

    // The camera looks at the chest's centre: the middle of the view is the lit chest.
    const int midX = shot.width / 2, midY = shot.height / 2;
    const Image chest = shot.crop({midX - 5, midY - 5, 11, 11});
    for (int y = 0; y < chest.height; ++y)
        for (int x = 0; x < chest.width; ++x)
            EXPECT_TRUE(isLitBody(chest.pixel(x, y)))
                << "chest pixel " << x << "," << y << " is " << chest.pixel(x, y).hex();

    // Black all round; the creature, wings spread, stands centred with room to spare.
    const int corner = 30;
    for (const Rect& area :
         {Rect{0, 0, corner, corner}, Rect{shot.width - corner, 0, corner, corner},
          Rect{0, shot.height - corner, corner, corner},
          Rect{shot.width - corner, shot.height - corner, corner, corner}})
        EXPECT_EQ(shot.crop(area).count(black), corner * corner) << "corner " << area.describe();
    const Rect bounds = litBounds(shot);
    EXPECT_NEAR(bounds.x + bounds.width / 2.0, midX, 5) << "lit area " << bounds.describe();
    EXPECT_GT(bounds.width, shot.width / 2) << "lit area " << bounds.describe();
    EXPECT_GT(bounds.height, shot.height / 2) << "lit area " << bounds.describe();
    EXPECT_GT(bounds.x, 0);
    EXPECT_GT(bounds.y, 0);
    EXPECT_LT(bounds.x + bounds.width, shot.width);
    EXPECT_LT(bounds.y + bounds.height, shot.height);
    // Mostly the body's colour (the eyes, pupils and shadowed sides make up the rest).
    int body = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            body += isLitBody(shot.pixel(x, y));
    EXPECT_GT(body, litPixels(shot) / 2);
}

// Each pose control moves part of the creature: its slider at either end changes the
// picture, and differently. The position controls hold values but move nothing.
TEST(CreatureSliders, PoseControlsChangeThePicturePositionControlsDoNot) {
    struct Case {
        std::string control;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"Head Angle", true},
        {"Wing Flap", true},
        {"Tail Base", true},
        {"X Position", false},
    };
    XServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.control + "\"");
        Modeler modeler(server);
        const Image start = steadyModel(modeler);
        revealFirstControl(modeler, c.control);
        dragFirstSliderTo(modeler, SliderEnd::Minimum);
        if (!c.moves) {
            EXPECT_EQ(steadyModel(modeler).countDifferent(start), 0) << "at its minimum";
            dragFirstSliderTo(modeler, SliderEnd::Maximum);
            EXPECT_EQ(steadyModel(modeler).countDifferent(start), 0) << "at its maximum";
            continue;
        }
        const Image minimum = modelChangedFrom(modeler, start, "the control at its minimum", 50);
        dragFirstSliderTo(modeler, SliderEnd::Maximum);
        const Image maximum = modelChangedFrom(modeler, minimum, "the control at its maximum", 50);
        EXPECT_GT(maximum.countDifferent(start), 50);
    }
}

// Every style and every quality level draws its own picture, and going back to "Normal" and
// "Medium Quality" gives the first picture again, pixel for pixel.
TEST_F(Creature, StylesAndQualityLevelsEachDrawTheirOwnPicture) {
    const Image normal = steadyModel(modeler);

    modeler.pickMenuItem("View", "Wireframe");
    const Image wireframe = modelChangedFrom(modeler, normal, "the creature in wireframe", 1000);
    modeler.pickMenuItem("View", "Flat Shaded");
    const Image flat = modelChangedFrom(modeler, wireframe, "the creature flat shaded", 1000);
    EXPECT_GT(flat.countDifferent(normal), 1000) << "\"Flat Shaded\" looks like \"Normal\"";
    // Outlines only: the wireframe lights fewer pixels than the filled styles.
    EXPECT_LT(litPixels(wireframe), litPixels(normal));
    EXPECT_EQ(litPixels(flat), litPixels(normal)) << "flat shading changed the outline";
    modeler.pickMenuItem("View", "Normal");
    EXPECT_EQ(modelChangedFrom(modeler, flat, "the creature drawn \"Normal\" again")
                  .countDifferent(normal),
              0);

    // Finest first. Curved shapes are polygons inscribed in them, so fewer divisions cover
    // fewer pixels, and in wireframe they also draw fewer lines.
    const std::vector<std::string> levels = {"High Quality", "Medium Quality", "Low Quality",
                                             "Poor Quality"};
    for (const std::string style : {"Normal", "Wireframe"}) {
        SCOPED_TRACE("in the style \"" + style + "\"");
        Image medium = normal;
        if (style == "Wireframe") {
            modeler.pickMenuItem("View", style);
            medium = modelChangedFrom(modeler, normal, "the creature in wireframe again");
            EXPECT_EQ(medium.countDifferent(wireframe), 0);
        }
        std::map<std::string, Image> shots = {{"Medium Quality", medium}};
        Image previous = medium;
        for (const std::string& level : levels) {
            if (shots.count(level)) continue;
            modeler.pickMenuItem("View", level);
            shots[level] = previous =
                modelChangedFrom(modeler, previous, "the creature at " + level);
        }
        modeler.pickMenuItem("View", "Medium Quality");
        EXPECT_EQ(modelChangedFrom(modeler, previous, "the creature at Medium Quality again")
                      .countDifferent(medium),
                  0);
        for (size_t finer = 0; finer < levels.size(); ++finer)
            for (size_t coarser = finer + 1; coarser < levels.size(); ++coarser) {
                SCOPED_TRACE("\"" + levels[finer] + "\" against \"" + levels[coarser] + "\"");
                const Image& fine = shots[levels[finer]];
                const Image& coarse = shots[levels[coarser]];
                EXPECT_GT(fine.countDifferent(coarse), 500);
                EXPECT_GT(litPixels(fine), litPixels(coarse));
            }
    }
}

// The default pose in the three styles, each picked from the View menu in turn.
TEST_F(Creature, DefaultPoseMatchesItsGoldenPictures) {
    const std::vector<std::pair<std::string, std::string>> styles = {
        {"Normal", "creature-normal"},
        {"Flat Shaded", "creature-flat-shaded"},
        {"Wireframe", "creature-wireframe"},
    };
    Image previous = steadyModel(modeler);
    for (const auto& [item, golden] : styles) {
        SCOPED_TRACE("in the style \"" + item + "\"");
        if (item != "Normal") {
            modeler.pickMenuItem("View", item);
            previous = modelChangedFrom(modeler, previous, "the creature drawn \"" + item + "\"");
        }
        EXPECT_TRUE(matchesGolden(previous, golden));
    }
}

} // namespace
