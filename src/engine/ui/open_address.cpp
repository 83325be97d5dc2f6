#include "engine/ui/open_address.hpp"

#include <cctype>

namespace plat {

namespace {

constexpr std::size_t kMaxAddress = 2048;  // longer than any store or web page address we use

}  // namespace

bool AddressOpener::acceptable(std::string_view a, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (a.empty()) return fail("it is empty");
  if (a.size() > kMaxAddress) return fail("it is too long");
  for (unsigned char ch : a)
    if (ch < 0x21 || ch == 0x7f) return fail("it contains a space or a control character");
  constexpr std::string_view scheme = "https://";
  if (a.size() <= scheme.size()) return fail("it is not an https: address");
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != scheme[i]) return fail("it is not an https: address");
  // A host must follow: "https:///etc" or "https://?x" names no site.
  const char first = a[scheme.size()];
  if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':' || first == '\\')
    return fail("it names no host");
  if (why) why->clear();
  return true;
}

bool AddressOpener::open(std::string_view address) {
  std::string why;
  if (!acceptable(address, &why)) {
    // The address is shown cut short and with control characters escaped, so a hostile one
    // cannot forge lines in the log.
    std::string shown;
    for (unsigned char ch : address.substr(0, 200)) {
      if (ch < 0x20 || ch == 0x7f) {
        static const char* hex = "0123456789abcdef";
        shown += "\\x";
        shown += hex[ch >> 4];
        shown += hex[ch & 15];
      } else {
        shown += static_cast<char>(ch);
      }
    }
    log_warn("open address refused ('" + shown + "'): " + why);
    return false;
  }
  const std::string a(address);
  if (!launch(a)) {
    log_warn("open address failed: " + a);
    return false;
  }
  log_info("open address: " + a);
  return true;
}

bool open_address(const Engine& e, std::string_view address) {
  AddressOpener* o = e.service<AddressOpener>();
  if (!o) {
    log_warn("open address: no opener on this platform, '" + std::string(address.substr(0, 200)) + "' not opened");
    return false;
  }
  return o->open(address);
}

}  // namespace plat
