// What the OMF tools' fuzz targets share: a reporting interface that keeps nothing and answers
// no input, and a folder of the run's own for the files the tools read and write.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolio.h"

namespace omffuzz {

class SilentIo : public omf::ToolIo {
 public:
  void Output(const std::string&) override {}
  void Message(const tToolMsg&) override {}
  void File(const char*, int) override {}
  void Activity(const tToolData&) override {}
  void CmdLine(int, char**) override {}
  bool Progress(long) override { return false; }
  bool ReadStdinLine(std::string&) override { return false; }
  bool StdinEnded() override { return true; }
  bool BreakRaised() override { return false; }
};

// The folder's Windows name, made at first use.
inline const std::string& Folder() {
  static const std::string folder = [] {
    char base[MAX_PATH] = {};
    GetTempPathA(sizeof base, base);
    std::string path = std::string(base) + "omffuzz" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

// Writes the bytes as a file of the folder; answers its Windows name.
inline std::string Put(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = Folder() + "\\" + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
  }
  return path;
}

// Runs a tool's engine over its words (the tool's name first).
template <class Engine>
int Run(Engine engine, std::initializer_list<std::string> words) {
  std::vector<std::string> args(words);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  SilentIo io;
  return engine(static_cast<int>(args.size()), argv.data(), io);
}

}  // namespace omffuzz
