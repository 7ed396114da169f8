// What the class wizard's test programs share: the sample project copied into a test's folder and
// hwcli run there.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pftest.h"

namespace hwtest {

inline std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadHost(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  char buffer[4096];
  size_t n;
  while (f && (n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  if (f) fclose(f);
  return text;
}

// Copies the sample project into `dir`; answers each file's text by name.
inline std::vector<std::pair<std::string, std::string>> CopyFixture(const pftest::TempDir& dir) {
  const std::string fixture = std::string(HW_FIXTURE_DIR) + "/app";
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : FilesOf(fixture)) {
    std::string text = ReadHost(fixture + "/" + name);
    dir.write(name, text);
    files.emplace_back(name, text);
  }
  return files;
}

// Runs hwcli (or, for a line starting with "@db10", its build with the ten-entry message
// database) in `dir` with the words of `line`; standard error goes with the output.
inline pftest::RunResult RunHwcli(const pftest::TempDir& dir, const std::string& line) {
  std::vector<std::string> argv = pftest::Words(line);
  std::string program = HWCLI_PATH;
  if (!argv.empty() && argv[0] == "@db10") {
    program = HWCLI_DB10_PATH;
    argv.erase(argv.begin());
  }
  argv.insert(argv.begin(), program);
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, options);
}

}  // namespace hwtest
