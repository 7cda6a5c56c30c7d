#pragma once

#include "runner/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane::runner {

// The text itself when it is valid UTF-8, else an empty text; an absent text gives an empty text.
std::string toUtf8(const char* text);
bool isValidUtf8(std::string_view text);

// The command line's arguments after the program name, each through toUtf8, in order; none when
// the command line cannot be read.
std::vector<std::string> commandLineArgumentsUtf8(Platform& platform);

} // namespace korvane::runner
