// placeholder
#include "backend.h"
namespace w32dbg {
std::unique_ptr<Backend> MakePtraceBackend() { return nullptr; }
}
