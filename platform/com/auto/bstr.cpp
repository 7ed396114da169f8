// Counted strings: a block of the task allocator holding the length in bytes (4 bytes), the text
// and a 16-bit zero; the BSTR points at the text.
#include <cstring>
#include <limits>

#include "pf/oleauto.h"

namespace {

constexpr size_t kPrefix = sizeof(DWORD);

// A string of `bytes` bytes copied from `from` (when not null), zero-ended; null when memory runs
// out or the size does not fit the length field.
BSTR Make(const void* from, size_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max() - kPrefix - 2 * sizeof(OLECHAR)) return nullptr;
  // One unit more than needed: an odd byte count still ends with a whole zero unit.
  size_t total = kPrefix + bytes + 2 * sizeof(OLECHAR);
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(total));
  if (!block) return nullptr;
  DWORD len = static_cast<DWORD>(bytes);
  std::memcpy(block, &len, kPrefix);
  BYTE* text = block + kPrefix;
  if (from) {
    std::memcpy(text, from, bytes);
  } else {
    std::memset(text, 0, bytes);
  }
  std::memset(text + bytes, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

size_t WideLen(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return Make(psz, WideLen(psz) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* pch, UINT cch) {
  return Make(pch, static_cast<size_t>(cch) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) { return Make(psz, len); }

STDAPI_(INT) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
  if (!pbstr) return FALSE;
  // The new text may be (part of) the old one: copy first, free after.
  BSTR fresh = SysAllocStringLen(psz, cch);
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

STDAPI_(INT) SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  if (!psz) {
    SysFreeString(*pbstr);
    *pbstr = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(WideLen(psz)));
}

STDAPI_(void) SysFreeString(BSTR bstr) {
  if (bstr) CoTaskMemFree(reinterpret_cast<BYTE*>(bstr) - kPrefix);
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  DWORD len;
  std::memcpy(&len, reinterpret_cast<BYTE*>(bstr) - kPrefix, kPrefix);
  return len;
}

STDAPI_(UINT) SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

namespace pf::com {

std::u16string WideOfText(std::string_view text) {
  std::u16string out;
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return out;
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(out.data()),
                      n);
  return out;
}

BSTR BstrFromText(std::string_view text) {
  std::u16string wide = WideOfText(text);
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

namespace {
std::string Narrow(const OLECHAR* text, size_t n) {
  std::string out;
  if (!text || n == 0 || n > static_cast<size_t>(std::numeric_limits<int>::max())) return out;
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return out;
  out.resize(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
  return out;
}
}  // namespace

std::string TextOfBstr(BSTR bstr) { return Narrow(bstr, SysStringLen(bstr)); }

std::string TextOfWide(const OLECHAR* text) { return text ? Narrow(text, WideLen(text)) : std::string(); }

}  // namespace pf::com
