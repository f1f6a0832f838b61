/*
 * Finds an extension by index in the path text alone, touching no file.
 */
#include "files/FileName.h"

std::string::size_type extensionStart(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = path.rfind('.');
    // In "a.b/c" the dot (1) precedes nameStart (4), giving 5.
    return dot == std::string::npos || dot <= nameStart ? path.size() : dot;
}
