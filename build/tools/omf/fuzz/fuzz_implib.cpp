// Fuzz target: the import-library maker's inputs, the bytes taken as a DLL (its export tables) and
// as a module-definition file.
#include "fuzz_io.h"
#include "implib.h"

int PfFuzzImplib(const uint8_t* data, size_t size) {
  const std::string dll = omffuzz::Put("in.dll", data, size);
  const std::string def = omffuzz::Put("in.def", data, size);
  for (const std::string& input : {dll, def}) {
    const std::string output = omffuzz::Folder() + "\\implib.lib";
    DeleteFileA(output.c_str());
    omffuzz::Run(stubsmith::RunImplib, {"stubsmith", output, input});
  }
  return 0;
}
