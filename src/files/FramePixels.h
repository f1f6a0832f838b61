#pragma once

#include <vector>

// The width × height pixels of the frame just drawn into the current context's back
// buffer, as RGB rows bottom row first with no gaps between them: the layout saveBmp
// takes; with 4 channels RGBA rows, as savePngWithAlpha takes them. Leaves
// GL_PACK_ALIGNMENT at 1 and GL_PACK_ROW_LENGTH at width.
std::vector<unsigned char> readFramePixels(int width, int height, int channels = 3);
