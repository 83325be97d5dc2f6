#include "engine/core/paths.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"

namespace plat {

std::string data_dir() {
  if (const char* env = std::getenv("SLIPANGLE_DATA"); env && *env) return env;
#if defined(__EMSCRIPTEN__)
  return "/data";
#elif defined(SLIPANGLE_DATA_DIR)
  return SLIPANGLE_DATA_DIR;
#else
  return "data";
#endif
}

std::string data_path(std::string_view relative) { return data_dir() + "/" + std::string(relative); }

bool read_text_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool read_data_file(std::string_view relative, std::string& out) {
  const std::string path = data_path(relative);
  if (read_text_file(path, out)) return true;
  log_error("cannot read data file " + path);
  return false;
}

}  // namespace plat
