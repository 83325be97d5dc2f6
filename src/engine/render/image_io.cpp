/*
 * Reads single pixels of an RGBA8 image, writes it to disk as a PNG through stb_image_write, and
 * reverses its row order in place.
 */
#include "engine/render/image_io.hpp"

#include <algorithm>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "engine/core/log.hpp"

namespace plat {

void Image8::pixel(int x, int y, uint8_t out[4]) const {
  // The buffer size is checked too, so width and height that promise more than rgba holds also
  // read as zeros.
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < std::size_t(width) * height * 4) {
    std::memset(out, 0, 4);
    return;
  }
  std::memcpy(out, &rgba[(std::size_t(y) * width + x) * 4], 4);
}

bool write_png(const std::string& path, const Image8& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < std::size_t(image.width) * image.height * 4) {
    log_error("image: nothing to write to " + path);
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    log_error("image: could not write " + path);
    return false;
  }
  return true;
}

void flip_rows(Image8& image) {
  const std::size_t row = std::size_t(image.width) * 4;
  // A buffer too short for its dimensions is left as it is.
  if (image.rgba.size() < row * image.height) return;
  // Stops at half the height, since going further would swap rows back; with 5 rows, row 2 stays
  // put.
  for (int y = 0; y < image.height / 2; ++y)
    std::swap_ranges(image.rgba.begin() + y * row, image.rgba.begin() + (y + 1) * row,
                     image.rgba.begin() + (image.height - 1 - y) * row);
}

}  // namespace plat
