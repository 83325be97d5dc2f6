/*
 * Forwards five named operations to the Director service, four as event marks and the camera
 * through its own call; with no Director registered, a press does nothing here.
 */
#include "game/replay/run_marks.hpp"

#include "game/replay/director.hpp"

namespace replay {

RunMarks::RunMarks() {
  auto mark = [this](EventKind k) {
    if (auto* d = engine().service<Director>()) d->mark(k);
  };
  op("pause", [mark] { mark(EventKind::pause); });
  op("resume", [mark] { mark(EventKind::resume); });
  op("continue_gold", [mark] { mark(EventKind::continue_gold); });
  op("continue_video", [mark] { mark(EventKind::continue_video); });
  op("camera", [this] {
    if (auto* d = engine().service<Director>()) d->mark_camera();
  });
}

}  // namespace replay
