#pragma once

class Fl_Window;
class ModelerView;

// Draws one fresh frame of the view into its back buffer, reads it back and saves it as a
// BMP at path, exactly the view's size. False if the file could not be written.
bool saveSnapshot(ModelerView& view, Fl_Window& modelWindow, const char* path);
