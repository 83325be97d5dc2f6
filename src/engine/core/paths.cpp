/*
 * Finds the data folder and reads whole files into strings; read_data_file joins the path, reads
 * through read_text_file and logs a failure.
 */
#include "engine/core/paths.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/core/log.hpp"

namespace plat {

std::string data_dir() {
  // A variable that is set but empty counts as unset; otherwise paths would start at the
  // filesystem root.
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

// stdio, not streams: the streams' locale machinery is a large part of the browser download.
bool read_text_file(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[16384];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  // fread returns 0 at the end and on an error alike, so ferror decides, and it must run before
  // fclose. out changes only on success.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) out = std::move(text);
  return ok;
}

bool read_data_file(std::string_view relative, std::string& out) {
  const std::string path = data_path(relative);
  if (read_text_file(path, out)) return true;
  log_error("cannot read data file " + path);
  return false;
}

}  // namespace plat
