// quill-keywright FILE: writes the environment's default key file, the standard key bindings of
// defkeys.cpp in the key file form the editor reads at start-up, with the keyboard flags at their
// start values. FILE is a host path. The build runs it and installs the file as "default.key" in
// the key directory beside the programs; it carries the editor library's verb tables, so a
// binding whose verb is missing or of another category stops the build with a message.
#include <cstdio>
#include <fstream>
#include <string>

#include "defkeys.h"
#include "keymgr.h"
#include "pf/module.h"
#include "verbtset.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quill-keywright FILE\n");
    return 2;
  }
  // The verb tables of the editor library, without handlers: only their names and categories count.
  static const sVerbHandler kNone[] = {{0, nullptr, nullptr}};
  cVerbSet classes(200, pf::ThisModule(), kNone), app(201, pf::ThisModule(), kNone),
      project(203, pf::ThisModule(), kNone), text(204, pf::ThisModule(), kNone), view(205, pf::ThisModule(), kNone),
      buffers(206, pf::ThisModule(), kNone);
  cKeyBindingManager keys;
  std::string error;
  if (!BindStandardKeys(keys, &error)) {
    std::fprintf(stderr, "quill-keywright: %s\n", error.c_str());
    return 1;
  }
  const std::string contents = keys.WriteKeyText();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out.flush()) {
    std::fprintf(stderr, "quill-keywright: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
