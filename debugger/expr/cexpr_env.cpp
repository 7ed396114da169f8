// CExpr::GetEnv (cexpr_env.h): the variable is read through the layer's environment block, so a
// variable set by the program's own SetEnvironmentVariableA is seen as well.
#include "cexpr_env.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace CExpr {

bool GetEnv(const char* name, int high, char* value) {
  if (value && high >= 0) value[0] = 0;
  if (!name || !*name) return true;
  DWORD need = GetEnvironmentVariableA(name, nullptr, 0);
  if (need == 0) return true;
  std::string buf(need, '\0');
  DWORD n = GetEnvironmentVariableA(name, buf.data(), need);
  if (n >= need) return true;
  if (value && high >= 0) {
    size_t k = n < DWORD(high) ? n : size_t(high);
    memcpy(value, buf.data(), k);
    value[k] = 0;
  }
  return false;
}

}  // namespace CExpr
