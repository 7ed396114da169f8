// File kinds, their filters and descriptions.
#include "atelier/filekinds.h"

#include <cstring>

namespace atelier {

namespace {

// Maps between file kind numbers, file dialog filters, extensions and descriptive titles, with one
// static table as the source for nearly all of it. The filter builders write description and
// pattern pairs into a string owned by the caller, and KindFromFilterEntry later walks the same
// pairs to turn the user's choice back into a kind. Lookups that start from a filter or
// description fall back to kind 201, while KindFromPath reports an unknown extension as FALSE.
struct FkKind {
  int kind;
  const char* description;
  const char* pattern;
  UINT titleId;
  const char* defExt;  // the dialog's default extension (no dot)
};

const FkKind kKinds[] = {
    {200, "Resource script (*.rc)", "*.rc", 541, "rc"},
    {201, "Binary resource (*.res)", "*.res", 542, "res"},
    {202, "Executable (*.exe; *.dll)", "*.exe;*.dll", 547, "exe"},
    {203, "Icon (*.ico)", "*.ico", 543, "ico"},
    {204, "Cursor (*.cur)", "*.cur", 544, "cur"},
    {205, "Bitmap (*.bmp; *.dib)", "*.bmp;*.dib", 545, "bmp"},
    {206, "Font (*.fnt)", "*.fnt", 546, "fnt"},
};

const FkKind* FkFind(int kind) {
  for (const FkKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

void FkAppend(const FkKind& k, OPENFILENAMEA& ofn, std::string& filter) {
  filter.append(k.description).push_back('\0');
  filter.append(k.pattern).push_back('\0');
  // The count adds to what the structure holds on entry; clearing the filter does not reset it.
  ++ofn.nMaxCustFilter;
}

// The filter's entries end with an extra NUL; the string keeps its own terminator for that.
void FkFinish(OPENFILENAMEA& ofn, const std::string& filter) { ofn.lpstrFilter = filter.c_str(); }

}  // namespace

const char* KindDescription(int kind) {
  const FkKind* k = FkFind(kind);
  return k ? k->description : "";
}

const char* KindPattern(int kind) {
  const FkKind* k = FkFind(kind);
  return k ? k->pattern : "";
}

// The structure ends up pointing into the filter string, so the string must stay alive and
// unchanged while the dialog uses it.
void BuildFilterAll(OPENFILENAMEA& ofn, std::string& filter) {
  filter.clear();
  for (const FkKind& k : kKinds) FkAppend(k, ofn, filter);
  ofn.lpstrDefExt = "rc";
  FkFinish(ofn, filter);
}

void BuildFilterForKind(int kind, OPENFILENAMEA& ofn, std::string& filter) {
  filter.clear();
  const FkKind* k = FkFind(kind);
  // An unknown kind gives an empty filter and leaves the default extension alone.
  if (!k) return FkFinish(ofn, filter);
  FkAppend(*k, ofn, filter);
  if (kind == 200) FkAppend(*FkFind(201), ofn, filter);
  if (kind == 201) FkAppend(*FkFind(200), ofn, filter);
  ofn.lpstrDefExt = k->defExt;
  FkFinish(ofn, filter);
}

int KindFromFilterEntry(const OPENFILENAMEA& ofn) {
  const char* p = ofn.lpstrFilter;
  if (!p) return 201;
  // The filter index counts pairs from 1, so 2 skips two strings; 0 or an index past the end gives
  // 201.
  for (DWORD index = 1; *p; ++index) {
    if (index == ofn.nFilterIndex) return KindFromDescription(p);
    p += std::strlen(p) + 1;  // the description
    p += std::strlen(p) + 1;  // the pattern
  }
  return 201;
}

int KindFromDescription(const char* description) {
  for (const FkKind& k : kKinds)
    if (description && std::strcmp(k.description, description) == 0) return k.kind;
  return 201;
}

BOOL KindFromPath(const char* path, int* kind) {
  if (!path) return FALSE;
  const char* dot = nullptr;
  for (const char* p = path + std::strlen(path); p > path;) {
    --p;
    // Stopping at a separator keeps a dot in a folder name from counting: "C:\a.rc\file" has no
    // extension.
    if (*p == '\\' || *p == ':') break;
    if (*p == '.') {
      dot = p;
      break;
    }
  }
  if (!dot) return FALSE;
  static const struct {
    const char* ext;
    int kind;
  } kExtensions[] = {{".rc", 200}, {".res", 201}, {".exe", 202}, {".dll", 202}, {".ico", 203},
                     {".cur", 204}, {".bmp", 205}, {".dib", 205}, {".fnt", 206}};
  for (const auto& e : kExtensions)
    if (lstrcmpiA(dot, e.ext) == 0) {
      if (kind) *kind = e.kind;
      return TRUE;
    }
  return FALSE;
}

void DescribeFile(int kind, int platform, BOOL mfc, CString& out) {
  out.Empty();
  const FkKind* k = FkFind(kind);
  if (!k) return;
  CString prefix, name;
  if (mfc) prefix.LoadString(664);
  // Platforms 210 to 212 map to strings 661 to 663; others leave the name empty.
  if (platform >= 210 && platform <= 212) name.LoadString(661 + (platform - 210));
  AfxFormatString2(out, k->titleId, prefix, name);
}

int PlatformFromBitness(int platform, BOOL is32Bit) {
  // A 16-bit file is always 210; a 32-bit one keeps 212 and otherwise becomes 211.
  if (!is32Bit) return 210;
  return platform == 212 ? 212 : 211;
}

void DefaultExtension(int kind, CString& out) {
  std::string pattern = KindPattern(kind);
  // Drops the star, and the cut below drops later patterns: "*.exe;*.dll" becomes ".exe".
  if (pattern.size() > 1) pattern.erase(0, 1);
  size_t semi = pattern.find(';');
  if (semi != std::string::npos) pattern.erase(semi);
  out = pattern.c_str();
}

}  // namespace atelier
