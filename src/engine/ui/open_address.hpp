// Opening a web or store address in the system's browser or store app.
//
// Only `https:` addresses are opened; anything else (file:, javascript:, data:, intent
// schemes, text with control characters or spaces) is refused and logged, because an address
// can come from configuration or a remote list and must never become a way to run or read
// something on the player's device. The native opener hands the address to `xdg-open` as one
// argument, with no shell in between; the web opener opens a new tab without giving the new page
// a handle back to the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.hpp"

namespace plat {

class AddressOpener {
 public:
  virtual ~AddressOpener() = default;
  // Checks the address and opens it. True when it was handed to the system.
  bool open(std::string_view address);
  // True for an address this opener would open; otherwise `why` says what is wrong.
  static bool acceptable(std::string_view address, std::string* why = nullptr);

 protected:
  // Only ever called with an acceptable address.
  virtual bool launch(const std::string& address) = 0;
};

// The platform's own opener: xdg-open on the desktop, a new tab in the browser.
class SystemAddressOpener : public AddressOpener {
 public:
  // `program` is looked up on PATH unless it contains a '/'. Native only; the web ignores it.
  explicit SystemAddressOpener(std::string program = "xdg-open");
  ~SystemAddressOpener() override;

 protected:
  bool launch(const std::string& address) override;

 private:
  void reap();
  std::string program_;
  std::vector<int> children_;  // launched, not yet waited for
};

// Remembers what it was asked to open (tests, headless runs).
class RecordingAddressOpener : public AddressOpener {
 public:
  std::vector<std::string> opened;

 protected:
  bool launch(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
};

// What game code calls: opens through the engine's AddressOpener service (logged when none).
bool open_address(const Engine& e, std::string_view address);

}  // namespace plat
