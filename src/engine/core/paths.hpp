// Where the game's data tables live.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Folder of the data tables: $SLIPANGLE_DATA when set, "/data" in the browser build (packed into
// the download), else the source tree's data/ folder the build was configured with.
std::string data_dir();
// data_dir() + "/" + relative. `relative` is a name the game chose, never player input.
std::string data_path(std::string_view relative);
// Reads a whole file; false when it cannot be read (nothing is logged: the caller says why).
bool read_text_file(const std::string& path, std::string& out);
// Reads a whole data file; false (and a log line naming it) when it cannot be read.
bool read_data_file(std::string_view relative, std::string& out);

}  // namespace plat
