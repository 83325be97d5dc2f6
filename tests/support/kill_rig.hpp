// A writer killed mid-write, for the tests that a kill (the phone reclaims the tab, the player
// swipes the game away) never loses what was already written.
//
// The writer runs in a child process and reports through a pipe every value whose write has
// returned. The parent lets it report a number of them, waits a varying moment into the next
// write, kills it with SIGKILL and collects what it reported before it died.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/core/log.hpp"

namespace kill_rig {

struct Killed {
  int32_t last_reported = 0;  // the largest value the writer reported
  bool by_signal = false;     // it died of the kill, not of its own end
};

// `write(report)` loops writing; `report(v)` tells the parent that `v` is written, and returns
// false once the parent stopped listening.
template <class Writer>
Killed kill_mid_write(int reports_before_kill, int round, Writer&& write) {
  Killed out;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return out;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return out;
  }
  if (pid == 0) {
    close(fds[0]);
    // Never outlive the test if it dies first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    plat::Log::get().set_capacity(16);
    write([fd = fds[1]](int32_t v) { return ::write(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v); });
    _exit(0);
  }
  close(fds[1]);
  for (int n = 0; n < reports_before_kill; ++n) {
    int32_t v = 0;
    if (read(fds[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) {
      ADD_FAILURE() << "the writer stopped reporting after " << n << " writes";
      break;
    }
    out.last_reported = std::max(out.last_reported, v);
  }
  const auto spin_until = std::chrono::steady_clock::now() + std::chrono::microseconds((round * 337) % 3000);
  while (std::chrono::steady_clock::now() < spin_until) {
  }
  kill(pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  out.by_signal = WIFSIGNALED(status);
  // Writes it reported before dying count as written too.
  int32_t v = 0;
  while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) out.last_reported = std::max(out.last_reported, v);
  close(fds[0]);
  return out;
}

}  // namespace kill_rig
