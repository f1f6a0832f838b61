#pragma once

#include <vector>

class Fl_Window;
class ModelerView;

// Draws one fresh frame of the view into its back buffer, reads it back and saves it as a
// BMP at path, exactly the view's size. False if the file could not be written.
bool saveSnapshot(ModelerView& view, Fl_Window& modelWindow, const char* path);

// The width × height pixels of the frame just drawn into the current context's back
// buffer, as RGB rows bottom row first with no gaps between them: the layout saveBmp
// takes. Leaves GL_PACK_ALIGNMENT at 1 and GL_PACK_ROW_LENGTH at width.
std::vector<unsigned char> readFramePixels(int width, int height);
