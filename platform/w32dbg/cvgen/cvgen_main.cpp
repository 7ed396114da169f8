// cvgen: adds CodeView 4 (NB09) made from the DWARF of a linked PE32 image to the image.
//   cvgen IMAGE [OUTPUT]
#include <cstdio>
#include <fstream>
#include <string>

#include "cvgen.h"
#include "pefile.h"

int main(int argc, char** argv) {
  using namespace cvtool;
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: cvgen IMAGE [OUTPUT]\n");
    return 2;
  }
  // With IMAGE alone the output path equals the input, so the image is converted in place.
  std::string in = argv[1], out = argc > 2 ? argv[2] : argv[1];
  PeFile pe;
  std::string err;
  std::vector<std::string> left;
  const pf::Status loaded = pe.load(in);
  if (!loaded.ok()) err = loaded.error().message;
  // The short circuit keeps CvConvert from running on an image that failed to load; either failure
  // leaves its reason in err and exits before any file is written.
  if (!loaded.ok() || !CvConvert(pe, in, err, &left)) {
    fprintf(stderr, "cvgen: %s\n", err.c_str());
    return 1;
  }
  // Sits beside the output, so the rename stays within one directory.
  std::string tmp = out + ".cvgen-tmp";
  {
    // The enclosing block destroys the stream, flushing and closing the file before the rename.
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(pe.bytes.data()), std::streamsize(pe.bytes.size()));
    if (!o) {
      fprintf(stderr, "cvgen: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) {
    fprintf(stderr, "cvgen: cannot replace %s\n", out.c_str());
    std::remove(tmp.c_str());
    return 1;
  }
  // Only a warning: the output is already in place and the exit status stays 0.
  if (!left.empty()) {
    fprintf(stderr, "cvgen: %zu variable%s not converted (no single place for the whole procedure):", left.size(),
            left.size() == 1 ? "" : "s");
    for (const std::string& v : left) fprintf(stderr, " %s", v.c_str());
    fprintf(stderr, "\n");
  }
  return 0;
}
