#include "engine/prefs/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/log.hpp"

namespace plat {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

const char* kind_of(const fs::file_status& st) {
  switch (st.type()) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::fifo: return "a pipe";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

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

FileKind file_kind_at(const std::string& path, std::string* what) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return FileKind::none;
  if (st.type() == fs::file_type::regular) return FileKind::regular;
  if (what) *what = kind_of(st);
  return FileKind::other;
}

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool sync_to_disk,
                           std::string* error, std::string* note) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return fail("cannot create folder " + printable(parent.string()) + ": " + ec.message());
  }
  const std::string tmp = path + ".tmp";
  const std::string bak = path + ".bak";

  // The file may have been swapped for something else since it was read: only a regular file is
  // ever replaced.
  if (std::string what; file_kind_at(path, &what) == FileKind::other)
    return fail(printable(path) + " is " + what + " now, not a regular file; left as it is");
  // Created afresh and never through a link, so a link planted at the temporary name cannot
  // redirect the write. A regular file left there by a write that was cut off is ours: it goes.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(tmp.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && file_kind_at(tmp) == FileKind::regular && ::unlink(tmp.c_str()) == 0)
    fd = ::open(tmp.c_str(), flags, 0644);
  if (fd < 0) {
    std::string what;
    const bool foreign = file_kind_at(tmp, &what) == FileKind::other;
    return fail("cannot create " + printable(tmp) + ": " + (foreign ? "it is " + what + ", left as it is" : errno_text()));
  }
  bool ok = write_all(fd, bytes);
  std::string err = ok ? "" : "write failed: " + errno_text();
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

  // Keep the file being replaced as the backup. A hard link keeps the main file in place the
  // whole time; where links are not supported the file moves, and a reader that finds no main
  // file loads the backup, which is then the newest complete write. Only a regular backup is
  // replaced; anything else there stays, and the write goes on without a fresh backup.
  if (file_kind_at(path) == FileKind::regular) {
    std::string what;
    const FileKind at_bak = file_kind_at(bak, &what);
    if (at_bak == FileKind::other) {
      if (note) *note = "backup " + printable(bak) + " is " + what + ", not a regular file; no backup kept";
    } else {
      // An unremovable backup stays stale; the main file is still replaced atomically below.
      const bool bak_gone = at_bak == FileKind::none || ::unlink(bak.c_str()) == 0 || errno == ENOENT;
      if (bak_gone && ::link(path.c_str(), bak.c_str()) != 0) std::rename(path.c_str(), bak.c_str());
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string why = "cannot replace " + printable(path) + ": " + errno_text();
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
