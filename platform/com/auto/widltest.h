// The tests' widl oracle: compiles an IDL fixture of testdata/ into a type library with `widl -t`
// (Debian's wine64-tools, with oaidl.idl from libwine-dev and the standard OLE type library it
// imports). Without them the caller skips.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pftest.h"

namespace widltest {

inline std::string FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (std::filesystem::exists(p)) return p;
  return std::string();
}

// Why widl cannot run here, or empty when it can.
inline std::string Missing() {
  if (!pftest::HaveTool("widl")) return "widl (wine64-tools) is not installed";
  if (FirstExisting({"/usr/include/wine/wine/windows/oaidl.idl", "/usr/include/wine/windows/oaidl.idl"}).empty())
    return "oaidl.idl (libwine-dev) is not installed";
  if (FirstExisting({"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/stdole2.tlb",
                     "/usr/lib/wine/x86_64-windows/stdole2.tlb"})
          .empty())
    return "stdole2.tlb (wine64) is not installed";
  return std::string();
}

// Compiles testdata/NAME.idl into DIR/NAME.tlb; the host path of the library, or empty (with the
// compiler's messages in *why).
inline std::string Compile(const pftest::TempDir& dir, const std::string& name, std::string* why) {
  std::string include = std::filesystem::path(
      FirstExisting({"/usr/include/wine/wine/windows/oaidl.idl", "/usr/include/wine/windows/oaidl.idl"})).parent_path();
  std::string libs = std::filesystem::path(FirstExisting({"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/stdole2.tlb",
                                                          "/usr/lib/wine/x86_64-windows/stdole2.tlb"}))
                         .parent_path();
  std::string out = dir.host(name + ".tlb");
  pftest::RunResult r = pftest::Run({"widl", "-t", "-o", out, "-I", include, "-L", libs,
                                     std::string(PF_COM_TESTDATA) + "/" + name + ".idl"},
                                    {.err = pftest::RunOptions::kWithOut});
  if (!r.ok() || !std::filesystem::exists(out)) {
    *why = r.out;
    return std::string();
  }
  return out;
}

inline std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace widltest
