#pragma once

#include <string>

// Where the extension of the last name in path begins (the index of its dot), or
// path.size() for a name without one. A dot that starts the name (".fly", "frames/.obj")
// begins no extension: such a name is all stem.
std::string::size_type extensionStart(const std::string& path);
