#include "files/Bmp.h"

bool saveBmp(const char*, int, int, const unsigned char*) { return false; }
unsigned char* loadBmp(const char*, int*, int*) { return nullptr; }
