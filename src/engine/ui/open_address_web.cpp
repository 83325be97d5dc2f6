// The browser opener: a new tab, with no handle back to the game's page. The address reaches
// the page's script as a string argument, never as script text.
#include <emscripten.h>

#include "engine/ui/open_address.hpp"

namespace plat {

SystemAddressOpener::SystemAddressOpener(std::string program) : program_(std::move(program)) {}

SystemAddressOpener::~SystemAddressOpener() = default;

void SystemAddressOpener::reap() {}

bool SystemAddressOpener::launch(const std::string& address) {
  const int ok = EM_ASM_INT({
    try {
      window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer');
      return 1;
    } catch (e) {
      return 0;
    }
  }, address.c_str());
  return ok != 0;
}

}  // namespace plat
