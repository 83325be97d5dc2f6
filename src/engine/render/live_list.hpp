// Live components of one kind, so the passes that draw or sound them need not walk the scene.
//
// A catalogue component adds itself when it becomes live (enabled, on an active object) and
// removes itself when it stops being live; the engine guarantees the pair, also on destruction
// and at engine teardown. The list is process-wide; `in(engine)` keeps the ones of one engine,
// so several engines in one process (tests) never see each other's components.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

template <class T>
class LiveList {
 public:
  static void add(T* c) { list().push_back(c); }
  static void remove(T* c) {
    auto& l = list();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
  }
  // In the order they became live.
  static std::vector<T*> in(const Engine& e) {
    std::vector<T*> out;
    for (T* c : list())
      if (&c->engine() == &e) out.push_back(c);
    return out;
  }
  // Walks a snapshot, so `f` may enable, disable or destroy components.
  template <class F>
  static void each(const Engine& e, F&& f) {
    for (T* c : in(e)) f(*c);
  }
  static bool contains(const T* c) { return std::find(list().begin(), list().end(), c) != list().end(); }

 private:
  // Never destroyed: an engine torn down during static destruction still finds it.
  static std::vector<T*>& list() {
    static auto* l = new std::vector<T*>();
    return *l;
  }
};

}  // namespace plat
