// Automation scripts: one JSON object per line, each naming one command.
//
//   {"tap": "Canvas/Menu/Career"}            press and release a widget by object path
//   {"press": "Canvas/Drive/Accel"}          hold a widget (an on-screen control) ...
//   {"release": "Canvas/Drive/Accel"}        ... and let it go
//   {"touch": [960, 540]}                    a finger tap at a screen point (reference pixels)
//   {"touch_down": [x, y], "id": 2}          a finger goes down and stays (id optional, default 1)
//   {"touch_up": 2}                          that finger lifts
//   {"drag": [x0, y0, x1, y1], "frames": 20} a finger drag over some frames (default 10)
//   {"key_down": 13} {"key_up": 13} {"key": 13}
//   {"wait_frames": 30} {"wait_seconds": 1.5}
//   {"wait_scene": "MainMenu", "timeout": 30} wait until that scene is loaded (game seconds)
//   {"set": "TCoins", "value": 100}          write a key (a float when value has a fraction)
//   {"get": "TCoins"}                        print {"get": key, "value": v}
//   {"read": "Canvas/Coins"}                 print what a player sees of that object
//   {"call": "Canvas/Menu", "op": "career_btn"} run a named operation of a component there
//   {"dump": true}  or  {"dump": ["Canvas/Coins", ...]}   print the state as JSON
//   {"tilt": 12.5}                           the tilt sensor reads this roll (degrees, + turns
//                                            right) every frame from now on ...
//   {"tilt": null}                           ... and goes quiet (a sensor that stops)
//   {"gamepad": {"axes": [lx, ly, rx, ry], "buttons": [b0, b1, ...]}}  a pad in the standard
//                                            layout, held until the next gamepad line; buttons
//                                            are 0..1 or true/false, missing ones are up
//   {"gamepad": null}                        the pad is unplugged
//
// The whole script is parsed before anything runs: a malformed line stops the run with its number.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ScriptCommand {
  enum class Kind {
    tap, press, release, touch, touch_down, touch_up, drag, key_down, key_up, key,
    wait_frames, wait_seconds, wait_scene, set, get, read, call, dump, tilt, gamepad
  };
  Kind kind{};
  int line = 0;
  std::string text;                 // path, key, scene or op target
  std::string op;                   // for call
  std::vector<float> numbers;       // points, values
  std::vector<std::string> paths;   // for dump
  int id = 1;                       // touch id
  int frames = 10;                  // drag length
  double amount = 0;                // wait amount, timeout, key code, value
  bool value_is_float = false;
  bool off = false;                 // tilt / gamepad: null, the device stops
  std::vector<float> buttons;       // gamepad button values
};

struct ScriptParse {
  std::vector<ScriptCommand> commands;
  std::string error;  // "line 3: ..." when the script is malformed
  bool ok() const { return error.empty(); }
};

ScriptParse parse_script(const std::string& text);

}  // namespace plat
