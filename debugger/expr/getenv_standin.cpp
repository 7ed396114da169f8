// Stand-in for CExpr::GetEnv: see getenv_standin.h.
#include "getenv_standin.h"

#include <cstring>
#include <string>
#include <windows.h>

namespace CExpr {

bool GetEnv(const char* name, int high, char* value) {
  if (value && high >= 0) value[0] = 0;
  DWORD need = GetEnvironmentVariableA(name, nullptr, 0);
  if (need == 0) return true;
  std::string buf(need, '\0');
  DWORD n = GetEnvironmentVariableA(name, buf.data(), need);
  // The count n leaves out the terminator, so n >= need means the value grew between the calls; a
  // variable set to nothing gives 0 and counts as not set.
  if (n == 0 || n >= need) return true;
  if (value && high >= 0) {
    size_t k = n < DWORD(high) ? n : size_t(high);
    memcpy(value, buf.data(), k);
    value[k] = 0;
  }
  return false;
}

}  // namespace CExpr
