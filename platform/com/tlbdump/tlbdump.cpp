// tlbdump FILE: a type library's listing on the standard output (the form is in README.md).
#include <cstdio>

#include "listing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tlbdump FILE\n");
    return 2;
  }
  ITypeLib* lib = nullptr;
  HRESULT hr = pf::com::LoadTypeLibFromText(argv[1], &lib);
  if (FAILED(hr)) {
    std::fprintf(stderr, "tlbdump: %s: %s (0x%08X)\n", argv[1], tlblist::LoadError(hr).c_str(),
                 static_cast<unsigned>(hr));
    return 1;
  }
  tlblist::Node root;
  hr = tlblist::List(lib, &root);
  lib->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "tlbdump: %s: cannot read type information (0x%08X)\n", argv[1], static_cast<unsigned>(hr));
    return 1;
  }
  std::fputs(tlblist::Print(root).c_str(), stdout);
  return 0;
}
