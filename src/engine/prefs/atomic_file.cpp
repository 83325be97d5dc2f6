#include "engine/prefs/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace plat {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

void sync_parent(const std::string& path) {
#if !defined(__EMSCRIPTEN__)
  const fs::path parent = fs::path(path).parent_path();
  const std::string dir = parent.empty() ? std::string(".") : parent.string();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)path;
#endif
}

}  // namespace

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool sync_to_disk,
                           std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return fail("cannot create folder " + parent.string() + ": " + ec.message());
  }
  const std::string tmp = path + ".tmp";
  const std::string bak = path + ".bak";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + tmp + ": " + errno_text());
  const uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  std::string err;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      err = "write failed: " + errno_text();
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && sync_to_disk && ::fsync(fd) != 0) {
    ok = false;
    err = "flush to disk failed: " + errno_text();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = "close failed: " + errno_text();
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(err);
  }
  // The file being replaced stays as the backup: a hard link keeps the main file in place the
  // whole time; where links are not supported it moves, and a reader then finds the backup.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    const bool bak_gone = ::unlink(bak.c_str()) == 0 || errno == ENOENT;
    if (bak_gone && ::link(path.c_str(), bak.c_str()) != 0) std::rename(path.c_str(), bak.c_str());
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = "cannot replace " + path + ": " + errno_text();
    ::unlink(tmp.c_str());
    return fail(why);
  }
  if (sync_to_disk) sync_parent(path);
  return true;
}

std::optional<std::vector<uint8_t>> read_small_file(const std::string& path, std::size_t max_bytes, bool* too_large) {
  if (too_large) *too_large = false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> out;
  uint8_t buf[16384];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    if (n == 0) break;
    if (out.size() + n > max_bytes) {
      std::fclose(f);
      if (too_large) *too_large = true;
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return std::nullopt;
  return out;
}

std::optional<std::vector<uint8_t>> read_file_or_backup(const std::string& path,
                                                        const std::function<bool(const std::vector<uint8_t>&)>& valid) {
  constexpr std::size_t kMax = 4 * 1024 * 1024;
  for (const std::string& p : {path, path + ".bak"}) {
    auto bytes = read_small_file(p, kMax);
    if (bytes && (!valid || valid(*bytes))) return bytes;
  }
  return std::nullopt;
}

}  // namespace plat
