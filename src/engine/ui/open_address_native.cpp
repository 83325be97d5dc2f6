// The desktop opener: spawns the opener program with the address as its only argument. No
// shell is involved, so nothing in the address is ever interpreted as a command.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/ui/open_address.hpp"

extern char** environ;

namespace plat {

SystemAddressOpener::SystemAddressOpener(std::string program) : program_(std::move(program)) {}

SystemAddressOpener::~SystemAddressOpener() { reap(); }

void SystemAddressOpener::reap() {
  // Never blocks: an opener still running is left to finish on its own.
  std::erase_if(children_, [](int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

bool SystemAddressOpener::launch(const std::string& address) {
  reap();
  std::string prog = program_, arg = address;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log_warn("open address: cannot start '" + prog + "': " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

}  // namespace plat
