// Replay of a fuzz target's inputs (pffuzz.h), on the host's file system.
#include "pffuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pftest {

std::vector<std::string> ReplayFuzzFolder(const std::string& folder, FuzzBody body) {
  std::vector<std::string> files;
  for (const char* part : {"corpus", "findings"}) {
    // With an error code, a folder that is missing is passed over instead of throwing, so a target
    // may have no findings.
    std::error_code error;
    std::filesystem::path path = std::filesystem::path(folder) / part;
    if (!std::filesystem::is_directory(path, error)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      // Names that start with a dot are left out.
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path().string());
    }
  }
  // A directory lists its files in no fixed order; sorting makes each replay run alike.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    // Binary, so no line-end translation changes the input.
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    body(bytes.data(), bytes.size());
  }
  return files;
}

}  // namespace pftest
