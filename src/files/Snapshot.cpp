#include "files/Snapshot.h"

bool saveSnapshot(ModelerView&, Fl_Window&, const char*) { return false; }
