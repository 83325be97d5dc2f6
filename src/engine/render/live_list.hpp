// Live components of one kind, so the passes that draw or sound them need not walk the scene.
//
// A catalogue component adds itself when it becomes live (enabled, on an active object) and
// removes itself when it stops being live; the engine guarantees the pair, also on destruction
// and at engine teardown. Each engine keeps its own lists (a service it owns), so several engines
// in one process (tests) never see each other's components, and a list dies with its engine.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

template <class T>
class LiveList {
 public:
  static void add(T* c) { c->engine().template own<Items>().items.push_back(c); }
  static void remove(T* c) {
    if (Items* l = c->engine().template service<Items>())
      l->items.erase(std::remove(l->items.begin(), l->items.end(), c), l->items.end());
  }
  // In the order they became live.
  static std::vector<T*> in(const Engine& e) {
    const Items* l = e.service<Items>();
    return l ? l->items : std::vector<T*>{};
  }
  // Walks a snapshot, so `f` may enable, disable or destroy components.
  template <class F>
  static void each(const Engine& e, F&& f) {
    for (T* c : in(e)) f(*c);
  }
  static bool contains(const T* c) {
    const Items* l = c->engine().template service<Items>();
    return l && std::find(l->items.begin(), l->items.end(), c) != l->items.end();
  }

 private:
  struct Items {
    std::vector<T*> items;
  };
};

}  // namespace plat
