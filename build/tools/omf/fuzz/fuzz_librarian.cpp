// Fuzz target: the librarian's inputs, the bytes taken as a library to add to a new one and as an
// object module to add.
#include "fuzz_io.h"
#include "librarian.h"

int PfFuzzLibrarian(const uint8_t* data, size_t size) {
  const std::string library = omffuzz::Put("in.lib", data, size);
  const std::string object = omffuzz::Put("in.obj", data, size);
  for (const std::string& input : {library, object}) {
    const std::string output = omffuzz::Folder() + "\\out.lib";
    DeleteFileA(output.c_str());
    omffuzz::Run(archivist::RunLibrarian, {"archivist", "/nologo", output, "+" + input + ";"});
  }
  return 0;
}
