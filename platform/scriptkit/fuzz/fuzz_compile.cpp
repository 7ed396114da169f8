// Fuzz target: the scripting kit's compiler over any source text, with the test extension set's
// names known (nothing is run: a compiled image is only freed).
#include <cstddef>
#include <cstdint>
#include <string>

#include "testset/kittestset.h"
#include "pf/scriptkit.h"

int PfFuzzScriptCompile(const uint8_t* data, size_t size) {
  static ebHINSTANCE instance = [] {
    int status = 0;
    ebHINSTANCE inst = ebInit(7, 0, &status);
    kittest::RegisterTestSet(inst);
    return inst;
  }();
  const std::string source(reinterpret_cast<const char*>(data), size);
  ebSCRIPTIMAGE image{};
  if (kittest::Compile(instance, source.c_str(), image)) kittest::FreeImage(image);
  return 0;
}
