// One window and renderer for every GL test: opening a context is the slow part.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend/glfw/window.hpp"
#include "engine/core/core.hpp"
#include "engine/backend/gl/gl_renderer.hpp"
#include "engine/core/screen.hpp"

namespace plat::gltest {

struct Gl {
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  static Gl& get() {
    static Gl gl = [] {
      Gl g;
      WindowConfig cfg;
      cfg.width = 640;
      cfg.height = 360;
      cfg.vsync = false;
      cfg.title = "slipangle gl tests";
      g.window = Window::create(cfg);
      if (g.window) g.renderer = GlRenderer::create(*g.window);
      return g;
    }();
    return gl;
  }
};

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gl& gl = Gl::get();
    if (!gl.renderer) GTEST_SKIP() << "no GLES 3 context (no display?)";
    window = gl.window.get();
    renderer = gl.renderer.get();
    screen = Screen{window->framebuffer_width(), window->framebuffer_height()};
    engine.provide<Screen>(&screen);
  }
  // Draws `frames` frames of the engine and returns the last one.
  Image8 render(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.tick(1.0f / 60.0f);
      window->poll_events();
      renderer->draw(engine);
      if (i + 1 < frames) window->swap();
    }
    Image8 img = renderer->read_pixels();
    window->swap();
    return img;
  }
  // Keeps a copy for a person to look at when SLIPANGLE_SHOTS names a folder.
  static void keep(const Image8& img, const std::string& name) {
    if (const char* dir = std::getenv("SLIPANGLE_SHOTS")) write_png(std::string(dir) + "/" + name + ".png", img);
  }
  // Mean colour of a rectangle given in fractions of the image (top-left origin).
  static Color mean(const Image8& img, float fx0, float fy0, float fx1, float fy1) {
    const int x0 = int(fx0 * img.width), x1 = int(fx1 * img.width), y0 = int(fy0 * img.height), y1 = int(fy1 * img.height);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint8_t p[4];
        img.pixel(x, y, p);
        r += p[0], g += p[1], b += p[2];
        ++n;
      }
    if (!n) return {};
    return {float(r / n / 255), float(g / n / 255), float(b / n / 255), 1};
  }

  Engine engine;
  Screen screen;
  Window* window = nullptr;
  GlRenderer* renderer = nullptr;
};

}  // namespace plat::gltest
