#pragma once

#include <vector>

// The width × height pixels of the frame just drawn into the current context's back
// buffer, as RGB rows bottom row first with no gaps between them: the layout saveBmp
// takes. Leaves GL_PACK_ALIGNMENT at 1 and GL_PACK_ROW_LENGTH at width.
std::vector<unsigned char> readFramePixels(int width, int height);
