/*
 * Turns the platform's command line into UTF-8 arguments, checking each one byte by byte. An
 * argument that is not valid UTF-8 becomes an empty text but keeps its place, so the positions of
 * the others do not shift.
 */
#include "runner/command_line.h"

namespace korvane::runner {

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the length, the first bits of the code and the smallest code
            // that needs this length. C3 A9 starts with 3 and ends as E9, above 80, so it passes;
            // C0 80 decodes to 0 and is refused as overlong.
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values beyond Unicode are not text.
        if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        p += length;
    }
    return true;
}

std::string toUtf8(const char* text) {
    if (!text)
        return {};
    std::string_view view(text);
    if (!isValidUtf8(view))
        return {};
    return std::string(view);
}

std::vector<std::string> commandLineArgumentsUtf8(Platform& platform) {
    std::optional<std::vector<std::string>> line = platform.commandLine();
    std::vector<std::string> arguments;
    if (!line || line->empty())
        return arguments;
    // The empty case has returned above, so this subtraction cannot wrap around.
    arguments.reserve(line->size() - 1);
    for (std::size_t i = 1; i < line->size(); ++i)
        arguments.push_back(toUtf8((*line)[i].c_str()));
    return arguments;
}

} // namespace korvane::runner
