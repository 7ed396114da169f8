// The type-library source of a document class (see odl.h).
#include "sprout/odl.h"

#include <windows.h>

#include <pf/com.h>

#include <cstdio>

#include "sprout/xlit.h"

namespace sprout {

namespace {

// The source as written, '$NAME$' marking the places filled in; tabs indent.
constexpr const char kOdlText[] =
    "/*\r\n"
    " *$FILENAME$\r\n"
    "*/\r\n"
    "\r\n"
    "[\r\n"
    "\tuuid($DEFGUID$),\r\n"
    "\tversion(1.0)\r\n"
    "]\r\n"
    "\r\n"
    "library $CLASS$Library\r\n"
    "{\r\n"
    "\timportlib(\"$IMPORTLIB$\");\r\n"
    "\r\n"
    "\t//{{AFX_ODL_CLASS\r\n"
    "\r\n"
    "\t[\r\n"
    "\t\tuuid($GUID$),\r\n"
    "\t]\r\n"
    "\tdispinterface $CLASS$\r\n"
    "\t{\r\n"
    "\t\tproperties:\r\n"
    "\t\t//\tNOTE -  Hookwright will overwrite property information here.\r\n"
    "\t\t//\t\t\tDo not edit this section.\r\n"
    "\t\t//{{AFX_ODL_PROP($CLASS$)\r\n"
    "\t\t//}}AFX_ODL_PROP\r\n"
    "\r\n"
    "\t\tmethods:\r\n"
    "\t\t//\tNOTE -  Hookwright will maintain method information here.\r\n"
    "\t\t//\t\t\tDo not edit this section.\r\n"
    "\t\t//{{AFX_ODL_METHOD($CLASS$)\r\n"
    "\t\t//}}AFX_ODL_METHOD\r\n"
    "\r\n"
    "\t}\r\n"
    "\r\n"
    "\t//}}AFX_ODL_CLASS\r\n"
    "\r\n"
    "\t[\r\n"
    "\t\tuuid($GUID$),\r\n"
    "\t]\r\n"
    "\tcoclass _$CLASS$\r\n"
    "\t{\r\n"
    "\t\tdispinterface $CLASS$;\r\n"
    "\t}\r\n"
    "}\r\n";

constexpr size_t kOdlBuffer = 8192;

}  // namespace

COdlWriter::COdlWriter(std::string_view projectFile, bool form32) : form32_(form32) {
  path_.assign(projectFile);
  size_t slash = path_.find_last_of("\\/");
  size_t dot = path_.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path_.resize(dot);
  path_ += ".odl";
}

std::string COdlWriter::FormatGuid(const GUID& g) { return GuidPlainForm(g); }

std::string COdlWriter::ExpandPlaceholders(std::string_view className, const GUID& libraryGuid) const {
  const size_t slash = path_.find_last_of("\\/");
  const std::string fileName = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string out;
  std::string_view text = kOdlText;
  while (!text.empty()) {
    size_t at = text.find('$');
    if (at == std::string_view::npos) {
      out.append(text);
      break;
    }
    out.append(text.substr(0, at));
    text.remove_prefix(at + 1);
    size_t close = text.find('$');
    std::string_view name = text.substr(0, close);
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
    if (name == "CLASS") {
      out.append(className);
    } else if (name == "FILENAME") {
      out += fileName;
    } else if (name == "GUID") {
      GUID g{};
      if (SUCCEEDED(CoCreateGuid(&g))) out += FormatGuid(g);
    } else if (name == "DEFGUID") {
      out += FormatGuid(libraryGuid);
    } else if (name == "IMPORTLIB") {
      out += form32_ ? "stdole32.tlb" : "stdole.tlb";
    }
  }
  if (out.size() > kOdlBuffer - 1) out.resize(kOdlBuffer - 1);
  return out;
}

bool COdlWriter::Write(std::string_view className, const GUID& libraryGuid) {
  HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::string text = ExpandPlaceholders(className, libraryGuid);
  DWORD n = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
  return true;
}

}  // namespace sprout
