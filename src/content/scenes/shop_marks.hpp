// Marks on the garage's option lists, so a player always sees which option is on show, which one
// the car (or the driver) wears, and which are still locked: an amber frame and bar on the
// selected option, a green tick on the equipped one, a padlock on a locked one.
//
// Polled every frame like the rest of the shop: the controller and the purchases only write their
// fields and keys, and the marks follow.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core.hpp"

namespace content {

class ShopMarks : public plat::Component {
 public:
  // The option buttons, by option index; each carries children "Selected", "Equipped", "Lock".
  std::vector<plat::ObjRef> options;
  std::function<int()> selected;        // the option on show
  std::function<int()> equipped;        // the option in use
  std::function<bool(int)> owned;       // whether option i is the player's

  void update() override;
};

// Shows `mark` while `watched` is shown (the map whose page is on show).
class MarkWhileShown : public plat::Component {
 public:
  plat::ObjRef watched, mark;
  void update() override;
};

}  // namespace content
