#include "engine/render/ribbons.hpp"

#include "engine/render/live_list.hpp"

namespace plat {

// Listed from awake to destruction rather than while enabled: switched-off sources still draw.
void RibbonSource::awake() { LiveList<RibbonSource>::add(this); }
RibbonSource::~RibbonSource() { LiveList<RibbonSource>::remove(this); }

std::vector<const RibbonSource*> RibbonSource::in(const Engine& e) {
  std::vector<const RibbonSource*> out;
  for (RibbonSource* s : LiveList<RibbonSource>::in(e))
    if (s->object().active_in_hierarchy()) out.push_back(s);
  return out;
}

}  // namespace plat
