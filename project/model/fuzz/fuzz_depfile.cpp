// Fuzz target: a project's dependency file (.DPD) as the project manager reads it when it opens a
// project that tracks dependencies (both forms, the current one and the old one it rewrites),
// then the cycle check over what it read.
#include "fuzz_common.h"
#include "projectdoc.h"
#include "roster_deps.h"

int PfFuzzDependencyFile(const uint8_t* data, size_t size) {
  roster_fuzz::Quiet quiet;
  roster::CreateProjectDocument()->OnNewDocument();
  SETPROJECTOPTIONS(2, 0);
  auto& opt = const_cast<tagALL_OPT&>(*static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()));
  opt.make.makeFlags |= 1u;  // dependencies tracked
  FREEDEPS();
  const std::string path = roster_fuzz::WriteInput("P.DPD", data, size);
  if (READDEPS(path.c_str(), 0)) CHECKDEPS();
  FREEDEPS();
  roster::DestroyProjectDocument();
  roster::ClearPendingUpdate(~0u);
  SETPROJECTOPTIONS(2, 0);
  return 0;
}
