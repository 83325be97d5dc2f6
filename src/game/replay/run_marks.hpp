// Tells the run recorder about presses that are not driving controls. The gameplay scene binds
// its pause, resume, camera and continue buttons to these operations beside their own handlers.
#pragma once

#include "engine/core/core.hpp"

namespace replay {

class RunMarks : public plat::Component {
 public:
  RunMarks();
};

}  // namespace replay
