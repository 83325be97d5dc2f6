// Writing images: screenshots and test renders as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// An RGBA8 image, row 0 at the top.
struct Image8 {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // Out-of-range coordinates read transparent black.
  void pixel(int x, int y, uint8_t out[4]) const;
};

// Writes `image` as a PNG file. False (and a log line naming the path) when the image is empty
// or the file cannot be written.
bool write_png(const std::string& path, const Image8& image);

// Turns rows read back from GL (row 0 at the bottom) into top-first rows, in place.
void flip_rows(Image8& image);

}  // namespace plat
