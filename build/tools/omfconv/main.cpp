// omfconvert: the converter on host files, for tests and by hand.
//   omfconvert coff2omf IN OUT | omf2coff IN OUT | lib2archive IN OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "omfconv.h"

// The exit status is 2 for a wrong number of arguments, 1 when opening, converting or writing
// fails, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: omfconvert coff2omf|omf2coff|lib2archive IN OUT\n");
    return 2;
  }
  std::string mode = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "omfconvert: cannot open %s\n", argv[2]);
    return 1;
  }
  omfconv::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Starts out as the error for an unmatched mode, so the check after the chain covers a bad mode
  // and a failed conversion alike.
  pf::Result<omfconv::Bytes> out = pf::MakeError("unknown mode " + mode);
  if (mode == "coff2omf") out = omfconv::CoffToOmf(bytes, argv[2]);
  else if (mode == "omf2coff") out = omfconv::OmfToCoff(bytes, argv[2]);
  else if (mode == "lib2archive") out = omfconv::OmfLibraryToCoffArchive(bytes, argv[2]);
  if (!out) {
    std::fprintf(stderr, "omfconvert: %s\n", out.error().message.c_str());
    return 1;
  }
  // Opened only once the conversion has succeeded, so a failed one leaves an existing output file
  // as it was.
  std::ofstream o(argv[3], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out->data()), std::streamsize(out->size()));
  if (!o) {
    std::fprintf(stderr, "omfconvert: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
