// Whole-file writes that a kill can never half-do, for the files that live beside the preference
// store (recordings, personal bests). The same steps as the store's own save: write `F.tmp`,
// flush it, keep the current `F` as `F.bak`, rename `F.tmp` over `F`, flush the folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// True when `path` holds exactly `bytes` afterwards. On failure `error` says why and the previous
// file (if any) is untouched.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool sync_to_disk = true,
                           std::string* error = nullptr);

// The bytes of `path`, or of `path.bak` when the main file is missing or `valid` refuses it
// (a kill between the backup and the rename leaves only the backup). nullopt when neither serves.
std::optional<std::vector<uint8_t>> read_file_or_backup(
    const std::string& path, const std::function<bool(const std::vector<uint8_t>&)>& valid = {});

// The bytes of a file of at most `max_bytes`; nullopt when it cannot be read or is larger.
std::optional<std::vector<uint8_t>> read_small_file(const std::string& path, std::size_t max_bytes,
                                                    bool* too_large = nullptr);

}  // namespace plat
