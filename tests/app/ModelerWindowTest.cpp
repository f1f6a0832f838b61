#include "support/AppFixture.h"

#include "drawing/DrawSettings.h"
#include "drawing/Shapes.h"
#include "files/Bmp.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "viewing/OrbitCamera.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

// The two windows as they open: titles, sizes and where each part sits. What the parts do
// is for the commands' tests.
TEST(ModelerWindow, BuildsBothWindowsWithTheirLayout) {
    ModelerWindow record;
    auto geometry = [](Fl_Widget* w) {
        return std::to_string(w->x()) + "," + std::to_string(w->y()) + " " +
               std::to_string(w->w()) + "x" + std::to_string(w->h());
    };
    EXPECT_STREQ(record.mainWindow->label(), "Orvane Modeler (SP04)");
    EXPECT_EQ(record.mainWindow->w(), 395);
    EXPECT_EQ(record.mainWindow->h(), 326);
    EXPECT_EQ(geometry(record.menuBar), "0,0 395x25");
    EXPECT_EQ(geometry(record.controlList), "0,25 140x300");
    EXPECT_STREQ(record.controlList->label(), "Controls");
    EXPECT_EQ(record.controlList->textsize(), 10);
    EXPECT_EQ(geometry(record.sliderScroll), "145,25 250x300");
    EXPECT_EQ(record.sliderScroll->type(), Fl_Scroll::VERTICAL_ALWAYS);
    EXPECT_EQ(geometry(record.sliderPack), "145,25 225x300");
    EXPECT_EQ(record.sliderPack->children(), 0);

    EXPECT_STREQ(record.modelWindow->label(), "Model");
    EXPECT_EQ(record.modelWindow->w(), 340);
    EXPECT_EQ(record.modelWindow->h(), 296);
    EXPECT_EQ(geometry(record.view), "0,0 340x295"); // the placeholder, until Setup
    EXPECT_FALSE(record.mainWindow->shown());
    EXPECT_FALSE(record.modelWindow->shown());
}

// The control list takes up what the main window gains, the slider pane keeps its width at
// the right edge, and the view always fills the model window.
TEST(ModelerWindow, ResizingStretchesTheControlListAndTheView) {
    ModelerWindow record;
    record.mainWindow->size(595, 426);
    EXPECT_EQ(record.menuBar->w(), 595);
    EXPECT_EQ(record.controlList->w(), 340);
    EXPECT_EQ(record.controlList->h(), 400);
    EXPECT_EQ(record.sliderScroll->x(), 345);
    EXPECT_EQ(record.sliderScroll->w(), 250);
    EXPECT_EQ(record.sliderScroll->h(), 400);

    record.modelWindow->size(500, 401);
    EXPECT_EQ(record.view->w(), 500);
    EXPECT_EQ(record.view->h(), 400);
}

namespace {
// The menu bar as a person reads it: each menu on a line, its items in order, "(o)" and "(*)"
// for an unmarked and a marked radio item, "[ ]" and "[x]" for a toggle, "--" for a divider.
std::string describeMenus(const Fl_Menu_Item* item) {
    std::string text;
    for (; item->label(); item = item->next()) {
        text += std::string(item->label()) + ":";
        for (const Fl_Menu_Item* entry = item + 1; entry->label(); entry = entry->next()) {
            text += " ";
            if (entry->radio()) text += entry->value() ? "(*) " : "(o) ";
            if (entry->checkbox() && !entry->radio()) text += entry->value() ? "[x] " : "[ ] ";
            text += entry->label();
            if (entry->flags & FL_MENU_DIVIDER) text += " --";
        }
        text += "\n";
    }
    return text;
}
} // namespace

// Every item picks its command: the commands' own tests pick them from this very table.
TEST(ModelerWindow, MenuBarOffersTheCommandsWithTheStartUpMarks) {
    ModelerWindow record;
    EXPECT_EQ(describeMenus(record.menuBar->menu()),
              "File: Save Raytracer File Save Bitmap File -- Open Position File Save Position "
              "File -- Exit\n"
              "View: (*) Normal (o) Flat Shaded (o) Wireframe -- (o) High Quality (*) Medium "
              "Quality (o) Low Quality (o) Poor Quality\n"
              "Animate: [ ] Enable\n");
    for (const Fl_Menu_Item* item = record.menuBar->menu(); item->label(); item = item->next())
        for (const Fl_Menu_Item* entry = item + 1; entry->label(); entry = entry->next()) {
            EXPECT_NE(entry->callback(), nullptr) << entry->label();
            EXPECT_EQ(entry->labelsize(), 14) << entry->label();
        }
    EXPECT_STREQ(animateEnableItem->label(), "Enable");
}

class ModelerWindowCommands : public AppFixture {
protected:
    // Picks an item as the toolkit does: marks updated first, then the callback.
    void pick(int row) { window->menuBar->picked(&modelerMenu[row]); }
    bool marked(int row) const { return modelerMenu[row].value() != 0; }
};

TEST_F(ModelerWindowCommands, ViewItemsSetStyleAndDetailAndRedraw) {
    showWindows();
    struct Case {
        int row;
        ShadeMode shade;
        DetailLevel detail;
    };
    const Case cases[] = {
        {10, Wireframe, Medium}, {13, Wireframe, Low}, {9, Flat, Low},    {11, Flat, High},
        {8, Smooth, High},       {14, Smooth, Poor},   {8, Smooth, Poor}, {12, Smooth, Medium},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(modelerMenu[c.row].label());
        clearDamage();
        pick(c.row);
        EXPECT_EQ(DrawSettings::Get()->shadeMode, c.shade);
        EXPECT_EQ(DrawSettings::Get()->detailLevel, c.detail);
        EXPECT_TRUE(marked(c.row));
        EXPECT_NE(window->view->damage(), 0); // also when the item was marked already
        clearDamage();
    }
}

TEST_F(ModelerWindowCommands, RadioGroupsAreSplitByTheDivider) {
    pick(10); // "Wireframe"
    EXPECT_FALSE(marked(8));
    EXPECT_TRUE(marked(10));
    EXPECT_TRUE(marked(12)); // "Medium Quality" stays
    pick(13);                // "Low Quality"
    EXPECT_TRUE(marked(10));
    EXPECT_TRUE(marked(13));
    EXPECT_FALSE(marked(12));
}

TEST_F(ModelerWindowCommands, EnableCopiesItsMarkIntoAnimating) {
    for (bool expected : {true, false, true}) {
        pick(17);
        EXPECT_EQ(marked(17), expected);
        EXPECT_EQ(app->animating, expected);
    }
}

TEST_F(ModelerWindowCommands, ControlListShowsExactlyTheSelectedControls) {
    window->controlList->select(control::Tail + 1);
    window->controlList->select(control::XPosition + 1);
    window->controlList->do_callback();
    for (int i = 0; i < control::Count; ++i) {
        const bool shown = i == control::Tail || i == control::XPosition;
        EXPECT_EQ(app->sliderLabels[i]->visible() != 0, shown) << i;
        EXPECT_EQ(app->sliders[i]->visible() != 0, shown) << i;
    }

    window->controlList->deselect();
    window->controlList->do_callback();
    for (int i = 0; i < control::Count; ++i)
        EXPECT_FALSE(app->sliders[i]->visible()) << i;
}

namespace {
// Under the frame set-up, one unit sphere: a ray export writes one record.
class SphereView : public ModelerView {
public:
    using ModelerView::ModelerView;
    void draw() override {
        ModelerView::draw();
        shapeSphere(1);
    }
};

class RayExportCommand : public ModelerWindowCommands {
protected:
    RayExportCommand() {
        factory = [](int x, int y, int w, int h, const char* label) -> ModelerView* {
            return new SphereView(x, y, w, h, label);
        };
    }
};
} // namespace

// The record's matrix is the view's own, even when no GL context is current as the command
// starts (the one that was is gone).
TEST_F(RayExportCommand, RecordsCarryTheViewsModelviewMatrix) {
    showWindows();
    window->view->camera->setAzimuth(0.7f);
    { GlContext elsewhere; } // made current, then deleted: none is current now

    TempDir folder;
    const std::string path = folder.path("scene.ray");
    testing::internal::CaptureStderr();
    window->saveRaytracerFileAs(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ray file format output is buggy (wemb)\n");

    window->view->make_current();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    window->view->camera->applyView();
    const std::vector<double> mv = currentMatrix();
    std::string rows = "transform(\n";
    for (int i = 0; i < 4; ++i) {
        char row[128];
        std::snprintf(row, sizeof row, "    (%f,%f,%f,%f),\n", mv[i], mv[4 + i], mv[8 + i],
                      mv[12 + i]);
        rows += row;
    }
    const std::string text = readFile(path);
    EXPECT_NE(text.find(rows + "scale(1.000000,1.000000,1.000000,sphere {\n"), std::string::npos)
        << text;
}

namespace {
// The text of the alert that is open, read from inside its wait, and the alert closed.
struct AlertReading {
    std::string label;
    int width = 0;      // as the toolkit draws the label
    int plainWidth = 0; // of `expected`, every character drawn as itself
    std::string expected;

    static void read(void* data) {
        AlertReading& reading = *static_cast<AlertReading*>(data);
        Fl_Group* form = fl_message_icon()->parent();
        for (int i = 0; i < form->children(); ++i) {
            Fl_Widget* child = form->child(i);
            if (child == fl_message_icon() || !child->label() || !child->visible()) continue;
            if (std::string(child->label()).rfind("Could not", 0) != 0) continue;
            reading.label = child->label();
            fl_font(child->labelfont(), child->labelsize());
            int h = 0;
            fl_measure(child->label(), reading.width, h, 1);
            h = 0;
            fl_measure(reading.expected.c_str(), reading.plainWidth, h, 0);
        }
        (form->as_window() ? form->as_window() : form->window())->hide();
    }
};
} // namespace

// The toolkit draws whatever follows a label's last single '@' as a symbol, or drops it: a
// file named with one must still be named in full.
TEST_F(RayExportCommand, AlertNamesAFileWithAnAtSignInFull) {
    showWindows();
    TempDir folder;
    const std::string path = folder.path("pose@2x.ray");
    AlertReading reading;
    reading.expected = "Could not write the ray file \"" + path + "\".";
    Fl::add_timeout(0.05, AlertReading::read, &reading);
    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(100); // the disk fills up
        window->saveRaytracerFileAs(path.c_str());
    }
    Fl::remove_timeout(AlertReading::read, &reading); // in case no alert came
    testing::internal::GetCapturedStderr();
    ASSERT_NE(reading.label, "") << "no alert";
    EXPECT_EQ(reading.width, reading.plainWidth) << reading.label;
}

TEST_F(ModelerWindowCommands, CloseRequestOfEitherWindowHidesBoth) {
    for (int which = 0; which < 2; ++which) {
        showWindows();
        Fl_Window* closed = which == 0 ? window->mainWindow : window->modelWindow;
        Fl::handle(FL_CLOSE, closed); // what the window manager's close button sends
        EXPECT_FALSE(window->mainWindow->shown());
        EXPECT_FALSE(window->modelWindow->shown());
    }
}

TEST_F(ModelerWindowCommands, EscapeClosesNothing) {
    showWindows();
    for (Fl_Window* w : {window->mainWindow, window->modelWindow}) {
        Fl::e_keysym = FL_Escape;
        Fl::e_length = 0;
        Fl::handle(FL_KEYBOARD, w);
        Fl::handle(FL_SHORTCUT, w);
        w->do_callback(); // the toolkit's Escape shortcut reaches the callback like this
    }
    EXPECT_TRUE(window->mainWindow->shown());
    EXPECT_TRUE(window->modelWindow->shown());
}

namespace {
// What a person does in the "Save BMP File" chooser, done from inside the command's wait for
// it: what the chooser looked like, then the answer.
struct BitmapChooserVisit {
    BitmapChooserVisit(ModelerWindow* window, const char* file) : window(window), file(file) {}

    ModelerWindow* window;
    const char* file; // the file to save, or null to cancel
    std::string directory, pattern, title;
    int type = -1, previewAfterTicking = -1;
    int passes = 0; // of the command's event loop since the tick

    static void look(void* data) {
        BitmapChooserVisit& visit = *static_cast<BitmapChooserVisit*>(data);
        Fl_File_Chooser* chooser = visit.window->bitmapChooser;
        visit.directory = chooser->directory();
        visit.pattern = chooser->filter();
        visit.title = chooser->label();
        visit.type = chooser->type();
        chooser->preview(1); // the person ticks the preview box
        // Answered after two whole passes of the command's loop, whichever end of a pass the
        // toolkit runs its checks at. A timeout would not do: one set from a late timeout may
        // come due at once and run in the same pass, before the loop has had its turn.
        Fl::add_check(answer, data);
    }
    static void answer(void* data) {
        BitmapChooserVisit& visit = *static_cast<BitmapChooserVisit*>(data);
        if (++visit.passes < 2) {
            Fl::add_timeout(0.01, [](void*) {}); // checks alone would not wake the loop
            return;
        }
        Fl::remove_check(answer, data);
        Fl_File_Chooser* chooser = visit.window->bitmapChooser;
        visit.previewAfterTicking = chooser->preview();
        chooser->value(visit.file ? visit.file : "");
        chooser->hide();
    }
};

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

// Every snapshot asks with a chooser of its own that starts in the working folder, even after
// the previous one was taken elsewhere, and keeps its preview off.
TEST_F(ModelerWindowCommands, SaveBitmapFileAsksWithANewChooserFromTheWorkingFolder) {
    showWindows();
    TempDir folder;
    const std::string path = folder.path("view.bmp");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);

    BitmapChooserVisit visits[] = {{window, path.c_str()}, {window, nullptr}};
    for (BitmapChooserVisit& visit : visits) {
        SCOPED_TRACE(visit.file ? "saved" : "cancelled");
        Fl::add_timeout(0.05, BitmapChooserVisit::look, &visit);
        window->saveBitmapFile();
        EXPECT_EQ(withoutTrailingSlash(visit.directory), here);
        EXPECT_EQ(visit.pattern, "*.bmp");
        EXPECT_EQ(visit.title, "Save BMP File");
        EXPECT_EQ(visit.type, Fl_File_Chooser::CREATE);
        EXPECT_EQ(visit.previewAfterTicking, 0);
    }
    // The first chooser went to the folder and saved there; the second was cancelled.
    EXPECT_EQ(folder.names(), std::set<std::string>{"view.bmp"});
    int width = 0, height = 0;
    std::unique_ptr<unsigned char[]> pixels(loadBmp(path.c_str(), &width, &height));
    EXPECT_TRUE(pixels);
    EXPECT_EQ(width, window->view->w());
    EXPECT_EQ(height, window->view->h());
}

TEST_F(ModelerWindowCommands, ExitHidesBothWindows) {
    showWindows();
    pick(5);
    EXPECT_FALSE(window->mainWindow->shown());
    EXPECT_FALSE(window->modelWindow->shown());
}
