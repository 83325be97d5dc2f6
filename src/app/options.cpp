/*
 * Turns the command-line arguments into an AppOptions, or into one message saying what was wrong.
 * parse_options walks the arguments once from left to right, stops at the first problem, and
 * checks flags against each other only after the walk. Numbers go through helpers that refuse
 * trailing text and overflow, so a typing slip ends in an error and not in a shortened value.
 */
#include "app/options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

bool parse_double(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it on success, so a leftover value would make
  // good input fail.
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // end must have reached the terminator, which refuses "1.5x"; isfinite turns away "inf" and
  // "nan", which strtod accepts.
  return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool parse_long(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // The base is fixed at 10, so "010" is ten and "0x10" is refused at the x.
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

bool valid_key(const std::string& k) {
  if (k.empty() || k.size() > 200) return false;
  // The cast matters where char is signed: bytes of non-ASCII UTF-8 text are negative there and
  // would pass for control characters.
  for (char c : k)
    if (static_cast<unsigned char>(c) < 0x20 || c == '=') return false;
  return true;
}

}  // namespace

// Written by hand, so a new flag in parse_options or a changed default in AppOptions has to be
// repeated here.
std::string usage_text() {
  return "usage: slipangle [options]\n"
         "  --headless            run without a window (null renderer and audio)\n"
         "  --bot                 let the driving bot drive in a level\n"
         "  --prefs FILE          preference store file to use\n"
         "  --set KEY=VALUE       write a key before start (int, or float with a decimal point)\n"
         "  --scene NAME          first scene (default: the start-up chain)\n"
         "  --seconds S           run S seconds of game time, then save and exit\n"
         "  --frames N            run N frames, then save and exit\n"
         "  --script FILE         automation commands, one JSON object per line\n"
         "  --dump-prefs          print every key as one JSON object on exit\n"
         "  --record FILE         write the level run's recording to FILE when the run ends\n"
         "  --replay FILE         play a recording (exit 2 when it cannot be played, 1 when it\n"
         "                        comes out otherwise than recorded)\n"
         "  --fixed-step HZ       physics steps per second (default 60)\n"
         "  --screenshot FILE     write a PNG of the last frame (with --frames)\n"
         "  --log-level LEVEL     print log lines from LEVEL up: debug, info, warning (default), error\n"
         "  --help                this text\n"
         "  --version             the version\n";
}

ParseResult parse_options(const std::vector<std::string>& args) {
  ParseResult r;
  AppOptions& o = r.options;
  // The result still carries the options read so far, so callers must check ok() before using
  // them.
  auto fail = [&](std::string msg) {
    r.error = std::move(msg);
    return r;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      // Takes the next argument whatever it looks like: "--prefs --bot" names a file called
      // "--bot". Advancing i keeps the loop from reading the value as a flag.
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--bot") o.bot = true;
    else if (a == "--dump-prefs") o.dump_prefs = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--prefs") {
      if (!value(v) || v.empty()) return fail("--prefs needs a file name");
      o.prefs_path = v;
    } else if (a == "--set") {
      if (!value(v)) return fail("--set needs KEY=VALUE");
      const auto eq = v.find('=');
      if (eq == std::string::npos) return fail("--set " + v + ": expected KEY=VALUE");
      PrefAssignment as;
      as.key = v.substr(0, eq);
      const std::string val = v.substr(eq + 1);
      if (!valid_key(as.key)) return fail("--set " + v + ": bad key");
      // The decimal point alone picks the type: "speed=2.0" is a float, "speed=2" an integer, and
      // "speed=1e3" is refused because without a point it has to be a plain whole number.
      if (val.find('.') != std::string::npos) {
        double d;
        if (!parse_double(val, d)) return fail("--set " + v + ": '" + val + "' is not a number");
        as.value = static_cast<float>(d);
      } else {
        long n;
        // long is wider than 32 bits on some platforms, so the range is checked before the cast to
        // int.
        if (!parse_long(val, n) || n < INT32_MIN || n > INT32_MAX)
          return fail("--set " + v + ": '" + val + "' is not a 32-bit integer");
        as.value = static_cast<int>(n);
      }
      // Repeated --set flags add up in order, while for the other flags that take a value the last
      // one wins.
      o.sets.push_back(std::move(as));
    } else if (a == "--scene") {
      if (!value(v) || v.empty()) return fail("--scene needs a scene name");
      o.scene = v;
    } else if (a == "--seconds") {
      double d;
      // The order of the tests matters: d has no value until parse_double has filled it.
      if (!value(v) || !parse_double(v, d) || d < 0) return fail("--seconds needs a number of seconds >= 0");
      o.seconds = d;
    } else if (a == "--frames") {
      long n;
      if (!value(v) || !parse_long(v, n) || n < 0) return fail("--frames needs a whole number >= 0");
      // Zero is a real request here, distinct from the empty optional that means the flag was not
      // given.
      o.frames = n;
    } else if (a == "--script") {
      if (!value(v) || v.empty()) return fail("--script needs a file name");
      o.script_path = v;
    } else if (a == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
      o.screenshot_path = v;
    } else if (a == "--record") {
      if (!value(v) || v.empty()) return fail("--record needs a file name");
      o.record_path = v;
    } else if (a == "--replay") {
      if (!value(v) || v.empty()) return fail("--replay needs a file name");
      o.replay_path = v;
    } else if (a == "--log-level") {
      if (!value(v) || !parse_log_level(v, o.log_level)) return fail("--log-level needs debug, info, warning or error");
    } else if (a == "--fixed-step") {
      double d;
      if (!value(v) || !parse_double(v, d) || d < 1 || d > 1000) return fail("--fixed-step needs a rate in Hz (1..1000)");
      o.fixed_step_hz = d;
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  // Checked after the loop so that a clash is caught whichever flag comes first.
  if (!o.replay_path.empty() && o.bot) return fail("--replay plays a recording: it cannot be combined with --bot");
  if (!o.replay_path.empty() && !o.scene.empty()) return fail("--replay starts in the recording's scene: leave out --scene");
  return r;
}

}  // namespace plat
