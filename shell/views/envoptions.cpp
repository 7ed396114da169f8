// The least of the environment's option block (see envoptions.h).
#include "envoptions.h"

#include <cstring>

namespace atrium::EnvOptions {
namespace {
BYTE g_eoBlock[kBlockBytes];
bool g_eoReady = false;
}  // namespace

BYTE* Block() {
  if (!g_eoReady) Reset();
  return g_eoBlock;
}

void Reset() {
  std::memset(g_eoBlock, 0, sizeof g_eoBlock);
  g_eoBlock[kSaveWorkspaceOnExit] = 1;
  g_eoReady = true;
}

}  // namespace atrium::EnvOptions
