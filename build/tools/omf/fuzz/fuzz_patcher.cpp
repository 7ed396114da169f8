// Fuzz target: the object patcher over any object file, with every patch asked for.
#include "fuzz_io.h"
#include "patcher.h"

int PfFuzzPatcher(const uint8_t* data, size_t size) {
  const std::string input = omffuzz::Put("in.obj", data, size);
  const std::string output = omffuzz::Folder() + "\\out.obj";
  omffuzz::Run(mender::RunMender, {"mender", input, "-n", "-m", "-e", "-lCODE", "_TEXT", "-o" + output});
  return 0;
}
