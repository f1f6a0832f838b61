/*
 * Checks the application object from creation to deletion, and the widgets it sets up. The plain
 * tests handle the single instance themselves, creating it through Get() or a set up function and,
 * where its end matters, deleting it. The fixture tests start from a modeler already set up, with
 * `app` and `window` at hand, and call the slider callback and the timer function directly instead
 * of waiting for events. Those that look at layout or damage show the windows first.
 */
#include "support/AppFixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Value_Slider.H>

#include <algorithm>
#include <memory>
#include <vector>

TEST(ModelerApplication, RunBeforeSetupFailsWithoutShowingAnything) {
    testing::internal::CaptureStderr();
    // Get() creates the instance if there is none. It is not deleted here, so it may carry over
    // into the next test, which relies only on its not having been set up.
    EXPECT_EQ(ModelerApplication::Get()->Run(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: ModelerApplication must be initialized before Run()!\n");
    EXPECT_EQ(Fl::first_window(), nullptr);
}

TEST(ModelerApplication, GetReturnsOneInstanceUntilItIsDestroyed) {
    ModelerApplication* first = ModelerApplication::Get();
    EXPECT_EQ(first->ControlCount(), -1);
    EXPECT_EQ(ModelerApplication::Get(), first);
    delete first;
    // The new instance may land at the freed address, so comparing the two pointers would prove
    // nothing.
    ModelerApplication* second = ModelerApplication::Get();
    EXPECT_EQ(second->ControlCount(), -1);
    delete second;
}

// The renderer's controls live in no window; a new set up, or the end of the application,
// deletes them, as deleting the windows deletes the modeler's.
TEST(ModelerApplication, WindowlessControlsGoWithTheApplication) {
    auto trackers = [](ModelerApplication* app) {
        // A tracker registers the address of its own widget pointer with FLTK, so it must not move
        // when the vector grows; hence one heap object per tracker.
        std::vector<std::unique_ptr<Fl_Widget_Tracker>> tracked;
        for (int i = 0; i < app->ControlCount(); ++i) {
            tracked.emplace_back(new Fl_Widget_Tracker(app->sliders[i]));
            tracked.emplace_back(new Fl_Widget_Tracker(app->sliderLabels[i]));
        }
        return tracked;
    };
    auto allDeleted = [](const std::vector<std::unique_ptr<Fl_Widget_Tracker>>& tracked) {
        return std::all_of(tracked.begin(), tracked.end(),
                           [](const auto& t) { return t->deleted(); });
    };
    ModelerApplication* app = setUpControlsOnly();
    // Trackers have to be taken before the next set up: afterwards the arrays hold the new
    // widgets, and the old ones can no longer be reached.
    const auto first = trackers(app);
    setUpControlsOnly();
    EXPECT_TRUE(allDeleted(first)) << "a second set up of the controls";
    // `app` is still good here, because a second set up reuses the instance; after the delete
    // below, the next set up has to make a new one.
    const auto second = trackers(app);
    setUpModeler(makePlainView);
    EXPECT_TRUE(allDeleted(second)) << "the modeler set up after the controls alone";
    delete app;
    const auto third = trackers(setUpControlsOnly());
    delete ModelerApplication::Get();
    EXPECT_TRUE(allDeleted(third)) << "the application deleted";
}

using ModelerApplicationSetup = AppFixture;

TEST_F(ModelerApplicationSetup, BuildsOneListLineLabelAndSliderPerControl) {
    EXPECT_EQ(app->ControlCount(), 25);
    EXPECT_FALSE(app->animating);
    ASSERT_EQ(window->controlList->size(), 25);
    // Two children per control, the label at 2i and the slider at 2i + 1: control 2 has children 4
    // and 5, and 25 controls make 50.
    ASSERT_EQ(window->sliderPack->children(), 50);
    for (int i = 0; i < control::Count; ++i) {
        SCOPED_TRACE(controls[i].name);
        EXPECT_STREQ(window->controlList->text(i + 1), controls[i].name);
        EXPECT_FALSE(window->controlList->selected(i + 1));

        Fl_Box* label = app->sliderLabels[i];
        EXPECT_EQ(window->sliderPack->child(2 * i), label);
        EXPECT_EQ(label->label(), controls[i].name); // the table's own text, not a copy
        EXPECT_EQ(label->labelsize(), 10);
        EXPECT_EQ(label->box(), FL_FLAT_BOX);
        EXPECT_EQ(label->w(), 225);
        EXPECT_EQ(label->h(), 20);
        EXPECT_FALSE(label->visible());

        Fl_Value_Slider* slider = app->sliders[i];
        EXPECT_EQ(window->sliderPack->child(2 * i + 1), slider);
        EXPECT_EQ(slider->type(), FL_HOR_SLIDER);
        EXPECT_EQ(slider->minimum(), double(controls[i].minimum));
        EXPECT_EQ(slider->maximum(), double(controls[i].maximum));
        EXPECT_EQ(float(slider->step()), controls[i].step);
        EXPECT_EQ(app->ReadControl(i), double(controls[i].value));
        EXPECT_EQ(slider->w(), 225);
        EXPECT_EQ(slider->h(), 20);
        EXPECT_FALSE(slider->visible());
        EXPECT_EQ(slider->callback(), &ModelerApplication::SliderChanged);
    }
}

TEST_F(ModelerApplicationSetup, SlidersShowTheirValuesWithTheDecimalsOfTheirStep) {
    struct Case {
        control::Index index;
        const char* shown;
    };
    // Steps of 0.1 and 0.5 call for one decimal, a step of 1 for none: the start value -13 reads
    // "-13.0", but 35 reads "35".
    const Case cases[] = {{control::XPosition, "0.0"},
                          {control::ChestAngle, "-13.0"},
                          {control::WingSpan, "35"},
                          {control::DodecahedronSwitch, "0"}};
    for (const Case& c : cases) {
        // format() is not told the size of the array, so it must be roomy enough for the longest
        // text.
        char text[128] = "";
        app->sliders[c.index]->format(text);
        EXPECT_STREQ(text, c.shown) << controls[c.index].name;
    }
}

TEST_F(ModelerApplicationSetup, ReplacesThePlaceholderByTheFactoryView) {
    ASSERT_NE(window->view, nullptr);
    EXPECT_EQ(window->modelWindow->children(), 1);
    EXPECT_EQ(window->modelWindow->child(0), window->view);
    // resizable() is a bare pointer that does not follow a swap of children, so the set up must
    // point it at the new view itself.
    EXPECT_EQ(window->modelWindow->resizable(), window->view);
    EXPECT_EQ(window->view->x(), 0);
    EXPECT_EQ(window->view->y(), 0);
    EXPECT_EQ(window->view->w(), 340);
    EXPECT_EQ(window->view->h(), 296);
    EXPECT_EQ(window->view->label(), nullptr);
}

// The three values break the sliders' rules on purpose: 250 is above Animation's maximum of 200,
// 0.37 is off Tail's step of 0.5, and 20 is below Wing Flap's minimum of 23.
TEST_F(ModelerApplicationSetup, WriteControlStoresTheValueUnclampedAndUnsnapped) {
    app->WriteControl(control::Animation, 250);
    EXPECT_EQ(app->ReadControl(control::Animation), 250.0);
    app->WriteControl(control::Tail, 0.37);
    EXPECT_EQ(app->ReadControl(control::Tail), 0.37);
    app->WriteControl(control::WingFlap, 20);
    EXPECT_EQ(app->ReadControl(control::WingFlap), 20.0);
}

TEST_F(ModelerApplicationSetup, RevealAndConcealShowAndHideLabelAndSlider) {
    app->RevealControl(control::Tail);
    app->RevealControl(control::ZPosition);
    EXPECT_TRUE(app->sliderLabels[control::Tail]->visible());
    EXPECT_TRUE(app->sliders[control::Tail]->visible());
    EXPECT_TRUE(app->sliders[control::ZPosition]->visible());

    // Fl_Pack places its children when it draws, so the positions below mean nothing until the
    // windows have been shown.
    showWindows();
    // The pack stacks the shown widgets in index order, whatever the order of the calls.
    EXPECT_EQ(app->sliderLabels[control::ZPosition]->y(), 25);
    // Hidden widgets take up no room: each shown one is 20 high, so the tops run 25, 45, 65, 85
    // with no gap for the controls between these two.
    EXPECT_EQ(app->sliders[control::ZPosition]->y(), 45);
    EXPECT_EQ(app->sliderLabels[control::Tail]->y(), 65);
    EXPECT_EQ(app->sliders[control::Tail]->y(), 85);

    app->ConcealControl(control::Tail);
    app->ConcealControl(control::ZPosition);
    for (int i = 0; i < control::Count; ++i) {
        EXPECT_FALSE(app->sliderLabels[i]->visible());
        EXPECT_FALSE(app->sliders[i]->visible());
    }
}

TEST_F(ModelerApplicationSetup, SliderChangeRedrawsTheView) {
    showWindows();
    // Showing the windows can leave damage behind, which would pass for the redraw that the
    // callback is to ask for.
    clearDamage();
    app->sliders[control::Tail]->do_callback();
    EXPECT_NE(window->view->damage(), 0);
}

TEST_F(ModelerApplicationSetup, TimerTickRedrawsOnlyWhileAnimatingAndRearms) {
    showWindows();
    clearDamage();
    ModelerApplication::TimerTick(nullptr);
    EXPECT_EQ(window->view->damage(), 0);
    // The timer goes on while nothing is animated, so switching `animating` on later needs no
    // restart.
    EXPECT_TRUE(Fl::has_timeout(ModelerApplication::TimerTick, nullptr));

    app->animating = true;
    ModelerApplication::TimerTick(nullptr);
    EXPECT_NE(window->view->damage(), 0);
    // Without this, the redraw just requested would still be pending and the idle tick below would
    // seem to have caused it.
    clearDamage();

    app->animating = false;
    ModelerApplication::TimerTick(nullptr);
    EXPECT_EQ(window->view->damage(), 0);
    // The ticks above armed a timeout that would otherwise fire in the event loop of a later test.
    Fl::remove_timeout(ModelerApplication::TimerTick, nullptr);
}

TEST_F(ModelerApplicationSetup, RunReturnsZeroOnceBothWindowsAreHidden) {
    // Hide the windows from inside the loop, as the Exit command does; the armed timer
    // must not keep the loop alive.
    Fl::add_timeout(
        0.2, [](void* data) { static_cast<ModelerWindow*>(data)->exit(); }, window);
    // Keeps the windows off the visible screen while the loop runs.
    for (Fl_Window* w : {window->mainWindow, window->modelWindow})
        w->position(-2000, -2000);
    // Blocks until the timeout above fires after 0.2 seconds. FLTK's loop lasts as long as a
    // window is shown, so exit() has to hide both.
    EXPECT_EQ(app->Run(), 0);
    EXPECT_FALSE(window->mainWindow->shown());
    EXPECT_FALSE(window->modelWindow->shown());
}
