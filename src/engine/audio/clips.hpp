// The sound clips of an engine, by name, and the recipes that make them.
//
// A game that makes its sounds from code hands the registry a recipe per name; the clip is made
// the first time someone asks for it, so a run that never asks (or asks for few) never pays for
// the rest. A clip known only by name and length (a scene's stand-in, added before its recipe ran)
// gets the made samples in place, so whoever already holds it starts to hear it.
//
// Where nothing sounds (a headless run's silent backend) making samples is wasted work: with
// synthesis off, a lookup gives a clip of the recipe's length and no samples (sources still
// play it for exactly as long), and turning synthesis on fills it in at its next lookup.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.hpp"

namespace plat {

class Engine;

// Each engine has its own clips and recipes, made with it and gone with it.
class Clips {
 public:
  using Recipe = std::function<std::shared_ptr<AudioClip>()>;

  // The current engine's clips (`Engine::current()`), or the process's own when none is alive.
  static Clips& get();
  static Clips& of(Engine& e);

  // Adding replaces a clip of the same name (holders of the old one keep it).
  std::shared_ptr<AudioClip> add(std::shared_ptr<AudioClip> c);
  // The recipe for `name`, replacing an earlier one; nothing is made yet. `length` is how long
  // the clip it makes lasts (s), so a lookup with synthesis off can stand in for it; 0 when not
  // known (such a clip is made even with synthesis off).
  void provide(std::string name, Recipe make, float length = 0);
  bool has_recipe(std::string_view name) const { return recipes_.count(name) > 0; }
  // Makes the clip from its recipe unless it already has samples. Returns whether it was made.
  bool make(std::string_view name);

  // The clip of that name, made from its recipe when it has no samples yet. `clip` logs a missing
  // name once; `find` is for optional clips and logs nothing.
  std::shared_ptr<AudioClip> clip(std::string_view name);
  std::shared_ptr<AudioClip> find(std::string_view name);

  // Whether lookups make samples from recipes (on unless switched off). make() always does.
  void set_synthesis(bool on) { synthesis_ = on; }
  bool synthesis() const { return synthesis_; }

  std::size_t size() const { return clips_.size(); }
  // Forgets every clip and recipe.
  void clear();

 private:
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
  struct Kept {
    Recipe make;
    float length = 0;
  };
  // The clip for a lookup: made, or with synthesis off a stand-in of the recipe's length.
  void prepare(std::string_view name);
  std::map<std::string, Kept, std::less<>> recipes_;
  bool synthesis_ = true;
  std::set<std::string, std::less<>> reported_;
};

}  // namespace plat
