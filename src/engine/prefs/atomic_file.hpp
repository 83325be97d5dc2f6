// Whole-file writes that a kill can never half-do: the preference store's saves and the files that
// live beside it (recordings, personal bests). Write `F.tmp`, flush it, keep the current `F` as
// `F.bak`, rename `F.tmp` over `F`, flush the folder. Only regular files are ever replaced, linked
// or removed: something else at `F` stops the write, something else at `F.tmp` too (the temporary
// file is created exclusively, never through a link), and something else at `F.bak` only costs
// the backup.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// What is at a path, without following a link. `what` names anything but a regular file
// ("a folder", "a symbolic link", "a device", "a pipe", ...).
enum class FileKind { none, regular, other };
FileKind file_kind_at(const std::string& path, std::string* what = nullptr);

// True when `path` holds exactly `bytes` afterwards. On failure `error` says why and the previous
// file (if any) is untouched. `note` (when given) says why no backup was kept although the write
// went through.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool sync_to_disk = true,
                           std::string* error = nullptr, std::string* note = nullptr);

// The bytes of `path`, or of `path.bak` when the main file is missing or `valid` refuses it
// (a kill between the backup and the rename leaves only the backup). nullopt when neither serves.
std::optional<std::vector<uint8_t>> read_file_or_backup(
    const std::string& path, const std::function<bool(const std::vector<uint8_t>&)>& valid = {});

// The bytes of a file of at most `max_bytes`; nullopt when it cannot be read or is larger.
std::optional<std::vector<uint8_t>> read_small_file(const std::string& path, std::size_t max_bytes,
                                                    bool* too_large = nullptr);

}  // namespace plat
