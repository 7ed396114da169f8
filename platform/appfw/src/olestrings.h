// Texts between the library's characters and the component runtime's wide ones.
#pragma once

#include <pf/com.h>

#include <vector>

#include "appfw/string.h"

// A terminated wide copy of a text (NULL reads as empty).
inline std::vector<OLECHAR> AfxOleWideText(LPCTSTR text) {
  std::vector<OLECHAR> out;
  if (!text) text = "";
  int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  out.resize(n > 0 ? (size_t)n : 1, 0);
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(out.data()), n);
  return out;
}

// The library's text of a wide one (NULL reads as empty).
inline CString AfxOleNarrowText(LPCOLESTR text) {
  CString out;
  if (!text) return out;
  int n = ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return out;
  ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text), -1, out.GetBuffer(n), n, nullptr, nullptr);
  out.ReleaseBuffer();
  return out;
}
