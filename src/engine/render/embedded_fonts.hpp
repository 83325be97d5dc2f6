// The two font faces built into the program (cmake/Fonts.cmake cuts them from the Debian DejaVu
// fonts down to the characters the game draws, and embeds them).
#pragma once

#include <cstddef>

extern const unsigned char slipangle_font_regular[];
extern const std::size_t slipangle_font_regular_size;
extern const unsigned char slipangle_font_bold[];
extern const std::size_t slipangle_font_bold_size;
