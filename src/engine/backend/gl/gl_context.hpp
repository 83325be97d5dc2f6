// What the GL renderer needs of whoever made its context: the drawing surface's size. The window
// provides it; the renderer never reaches into the window itself.
#pragma once

namespace plat {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // The surface in pixels, as drawn (device pixels, after any resolution factor).
  virtual int framebuffer_width() const = 0;
  virtual int framebuffer_height() const = 0;
};

}  // namespace plat
