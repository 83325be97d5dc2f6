// Vibration of the device the game is held in: a service the platform layer provides where the
// device can buzz (the browser build, through navigator.vibrate); elsewhere nobody provides it and
// callers do nothing.
#pragma once

namespace plat {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // One buzz of about `milliseconds`; a device that cannot vibrate ignores it.
  virtual void vibrate(int milliseconds) = 0;
};

}  // namespace plat
