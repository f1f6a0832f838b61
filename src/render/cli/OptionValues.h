#pragma once

#include "render/options/RenderOptions.h"

#include <string>

// The values of the command line's options, each read from its text into the options: false
// after one line on stderr that names the option and says what is wrong with the value.
bool parseSize(const std::string& text, RenderOptions& options);
bool parseStyle(const std::string& text, RenderOptions& options);
bool parseQuality(const std::string& text, RenderOptions& options);
bool parseSetting(const std::string& text, RenderOptions& options); // one --set
bool parseCamera(const std::string& text, RenderOptions& options);
bool parseSamples(const std::string& text, RenderOptions& options);
bool parseBackground(const std::string& text, RenderOptions& options);
bool parsePngLevel(const std::string& text, RenderOptions& options);
bool parseFramesPerSecond(const std::string& text, RenderOptions& options); // --fps
bool parseKey(const std::string& text, RenderOptions& options);             // one --key
bool parseInterpolation(const std::string& text, RenderOptions& options);
// With keys (--key or --keys before it) its values are the keys' frames.
bool parseAnimation(const std::string& text, RenderOptions& options);
bool parseShard(const std::string& text, RenderOptions& options);
bool parseJobs(const std::string& text, RenderOptions& options);

// "Error: " and the message, on stderr in one line whatever it holds; false.
bool refuse(const std::string& message);
std::string inQuotes(const std::string& text); // in double quotes
