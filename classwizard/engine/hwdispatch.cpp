// Dispatch maps: the type tables, the model of a class's automation interface read from its
// AFX_DISPATCH_MAP and AFX_DISPATCH blocks, the writers of those blocks, of new functions' bodies
// and of the .odl blocks, the checks of the property and method dialogs, and the Automation Server
// page's operations without the window.
#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "hwauto.h"

// ---- tables ----

namespace {

// One row ties a type code to its C spelling, its VT_ name and the code it has as a parameter. 255
// in the last field means it can't be a parameter; an empty C spelling means no C text leads to
// the row.
struct VarTypeRow {
  uint16_t code;
  const char* cType;
  const char* vtName;
  uint8_t argCode;
};

// The lookups return the first row that fits, so the order matters where something appears twice.
// Code 8 is written as "CString", though "BSTR" is read as 8 too. "void" and "VT_EMPTY" give 0,
// not 24, and "VT_I2" gives 2, not 22 or 23.
const VarTypeRow kVarTypes[] = {
    {0, "void", "VT_EMPTY", 255},         {1, "NULL", "VT_NULL", 255},
    {2, "short", "VT_I2", 2},             {3, "long", "VT_I4", 3},
    {4, "float", "VT_R4", 4},             {5, "double", "VT_R8", 5},
    {6, "CY", "VT_CY", 6},                {7, "DATE", "VT_DATE", 7},
    {8, "CString", "VT_BSTR", 8},         {8, "BSTR", "VT_BSTR", 8},
    {9, "LPDISPATCH", "VT_DISPATCH", 9},  {10, "SCODE", "VT_ERROR", 10},
    {11, "BOOL", "VT_BOOL", 11},          {12, "VARIANT", "VT_VARIANT", 12},
    {13, "LPUNKNOWN", "VT_UNKNOWN", 13},  {16, "char", "VT_I1", 255},
    {17, "unsigned char", "VT_UI1", 255}, {18, "unsigned short", "VT_UI2", 2},
    {19, "unsigned long", "VT_UI4", 3},   {20, "double", "VT_I8", 255},
    {21, "double", "VT_I8", 255},         {22, "short", "VT_I2", 2},
    {23, "unsigned short", "VT_I2", 255}, {24, "void", "VT_EMPTY", 255},
    {25, "", "VT_HRESULT", 10},           {29, "", "VT_USERDEFINED", 255},
    {30, "char *", "VT_LPSTR", 8},        {31, "", "VT_LPWSTR", 255},
    {64, "", "VT_FILETIME", 255},         {65, "", "VT_BLOB", 255},
    {66, "LPSTREAM", "VT_STREAM", 255},   {67, "LPSTORAGE", "VT_STORAGE", 255},
    {68, "", "VT_STREAMED_OBJECT", 255},  {69, "", "VT_STORED_OBJECT", 255},
    {71, "", "VT_CF", 255},               {72, "CLSID", "VT_CLSID", 255},
};

// The token field is the lexer's token kind for spellings of more than one word, such as "short
// FAR*". Rows whose text is a single word or empty share 46, so a search by that number would not
// tell them apart.
struct ArgTypeRow {
  uint8_t code;
  const char* cText;
  const char* vtsName;
  int token;
};

// A by-reference code is the by-value code plus 64: short is 2 and short FAR* is 66. ArgCodeForVt
// computes it that way, so a new pair of rows must keep the distance.
const ArgTypeRow kArgTypes[] = {
    {0, "", "VTS_NONE", 46},
    {2, "short", "VTS_I2", 46},
    {3, "long", "VTS_I4", 46},
    {4, "float", "VTS_R4", 46},
    {5, "double", "VTS_R8", 46},
    {6, "const CY FAR&", "VTS_CY", 26},
    {7, "DATE", "VTS_DATE", 46},
    {8, "LPCSTR", "VTS_BSTR", 46},
    {9, "LPDISPATCH", "VTS_DISPATCH", 46},
    {10, "SCODE", "VTS_SCODE", 46},
    {11, "BOOL", "VTS_BOOL", 46},
    {12, "const VARIANT FAR&", "VTS_VARIANT", 27},
    {13, "LPUNKNOWN", "VTS_UNKNOWN", 46},
    {66, "short FAR*", "VTS_PI2", 28},
    {67, "long FAR*", "VTS_PI4", 29},
    {68, "float FAR*", "VTS_PR4", 30},
    {69, "double FAR*", "VTS_PR8", 31},
    {70, "CY FAR*", "VTS_PCY", 32},
    {71, "DATE FAR*", "VTS_PDATE", 33},
    {72, "BSTR FAR*", "VTS_PBSTR", 34},
    {73, "LPDISPATCH FAR*", "VTS_PDISPATCH", 35},
    {74, "SCODE FAR*", "VTS_PSCODE", 36},
    {75, "BOOL FAR*", "VTS_PBOOL", 37},
    {76, "VARIANT FAR*", "VTS_PVARIANT", 38},
    {77, "LPUNKNOWN FAR*", "VTS_PUNKNOWN", 39},
};

struct CodeText {
  int code;
  const char* text;
};

// Holds by-value types only. A type that SetVt marked as by reference has no row here, and
// OdlVarType returns "Invalid" for it.
const CodeText kOdlVarTypes[] = {{0, "void"},     {2, "short"},       {3, "long"},    {4, "float"},     {5, "double"},
                                 {6, "CURRENCY"}, {7, "DATE"},        {8, "BSTR"},    {9, "IDispatch *"}, {11, "Boolean"},
                                 {12, "VARIANT"}, {13, "IUnknown *"}, {10, "SCODE"}};

const CodeText kOdlArgTypes[] = {
    {2, "short"},        {3, "long"},      {4, "float"},    {5, "double"},       {6, "CURRENCY"},   {7, "DATE"},
    {8, "BSTR"},         {9, "IDispatch *"}, {10, "SCODE"},  {11, "Boolean"},     {12, "VARIANT"},   {13, "IUnknown *"},
    {66, "short *"},     {67, "long *"},   {68, "float *"}, {69, "double *"},    {70, "CURRENCY *"}, {71, "DATE *"},
    {72, "BSTR *"},      {73, "IDispatch **"}, {74, "SCODE *"}, {75, "Boolean *"}, {76, "VARIANT *"},
    // A pointer to an interface pointer, as the dispatch map's VTS_PUNKNOWN passes it.
    {77, "IUnknown **"}};

// Message texts by number. Each "%s" is filled in order from the arguments of ShowIdMessage, so
// changing the order of the marks in a text also changes which value appears where.
const CodeText kAutomationTexts[] = {
    {32769, "Syntax Error :  Illegal characters %s\nFile : %s\nText : %s"},
    {32771, "Synrax Error : Unknown Macro %s\nFile : %s\nText : %s"},
    {32772, "Syntax Error : Illegal parameter %s\nFile : %s\nText : %s"},
    {32773, "Syntax Error : Illegal Vartype %s\nFile : %s\nText : %s"},
    {32774, "Function %s : Argument type don't match"},
    {32776, "Function %s : The size of parameter list is different from Dispatch Map"},
    {32777, "Please enter an external name"},
    {32784, "Please enter an internal name"},
    {32785, "You need to select a type for this method."},
    {32786, "The method already has a parameter name %s, please enter a different name"},
    {32787, "You need to select a parameter type"},
    {32788, "%s type don't match."},
    {32790, "Please enter a method name."},
    {32791, "The function name already exists, please enter a different name."},
    {32792, "The property name already exists, please enter a different name."},
    {32793, "Please select a type library file first."},
    {32794, "Type %s is not supported by OLE Automation\nFile : %s\nText : %s"},
    {32795, "Invalid identifier %s specified."},
    {10431, "%s already exist, do you want to append to the end of file?"},
    {61697, "Failed to open document."},
};

// Both texts begin with "<unknown", which the client generator searches for in its finished output
// to find members it can't write. Changing that beginning here would let such members through as
// code.
const char kUnknownVarType[] = "<unknown vartype>";
const char kUnknownArgType[] = "<unknown argtype>";

// printf with up to three texts for "%s"; other conversions stay as they are.
std::string DpFormat(const char* format, const std::string& a, const std::string& b, const std::string& c) {
  // Inserted text is not scanned again, so a "%s" inside a file line or a name is shown literally.
  // A fourth "%s" in the format would be dropped.
  const std::string* args[3] = {&a, &b, &c};
  std::string out;
  int next = 0;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < 3) out += *args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

int VtFromVtName(const std::string& name) {
  for (const VarTypeRow& r : kVarTypes)
    if (name == r.vtName) return r.code;
  return -1;
}

// Rows with an empty C spelling are skipped, or else an empty text would match the first of them.
// The VT_ name is returned along with the code because AddEntry and Init take the type by that
// name. On failure the name is cleared and the result is -1.
int VtFromCType(const std::string& text, std::string& vtName) {
  for (const VarTypeRow& r : kVarTypes)
    if (*r.cType && text == r.cType) {
      vtName = r.vtName;
      return r.code;
    }
  vtName.clear();
  return -1;
}

const char* VtName(int code) {
  for (const VarTypeRow& r : kVarTypes)
    if (r.code == code) return r.vtName;
  return kUnknownVarType;
}

const char* VtCType(int code) {
  for (const VarTypeRow& r : kVarTypes)
    if (r.code == code) return r.cType;
  return kUnknownVarType;
}

// For long, ArgCodeForVt(3, false) is 3 and ArgCodeForVt(3, true) is 67. The test for 255 comes
// before the addition, since 255 + 64 would wrap round to 63 in a byte and no longer mean "no such
// parameter".
uint8_t ArgCodeForVt(int vt, bool byReference) {
  for (const VarTypeRow& r : kVarTypes)
    if (r.code == vt) return r.argCode == 255 || !byReference ? r.argCode : static_cast<uint8_t>(r.argCode + 64);
  return 255;
}

uint8_t ArgCodeFromVtsName(const std::string& name) {
  for (const ArgTypeRow& r : kArgTypes)
    if (name == r.vtsName) return r.code;
  return 255;
}

// An empty text matches the VTS_NONE row and gives 0, not 255, so a caller that requires a type
// has to test for an empty text itself, as HwCheckParameter does.
uint8_t ArgCodeFromCText(const std::string& text) {
  for (const ArgTypeRow& r : kArgTypes)
    if (text == r.cText) return r.code;
  return 255;
}

const char* ArgCText(int code) {
  for (const ArgTypeRow& r : kArgTypes)
    if (r.code == code) return r.cText;
  return kUnknownArgType;
}

const char* ArgVtsName(int code) {
  for (const ArgTypeRow& r : kArgTypes)
    if (r.code == code) return r.vtsName;
  return kUnknownArgType;
}

// Supplies the table's spelling for a type the lexer recognised as one token. On failure the text
// is left unchanged.
uint8_t ArgFromToken(int tokenKind, std::string& cText) {
  for (const ArgTypeRow& r : kArgTypes)
    if (r.token == tokenKind) {
      cText = r.cText;
      return r.code;
    }
  return 255;
}

uint8_t ArgFromCText(const std::string& text, std::string& vtsName) {
  for (const ArgTypeRow& r : kArgTypes)
    if (text == r.cText) {
      vtsName = r.vtsName;
      return r.code;
    }
  return 255;
}

const char* OdlVarType(int vt) {
  for (const CodeText& r : kOdlVarTypes)
    if (r.code == vt) return r.text;
  return "Invalid";
}

const char* OdlArgType(int code) {
  for (const CodeText& r : kOdlArgTypes)
    if (r.code == code) return r.text;
  return "Invalid";
}

const char* HwAutomationText(int id) {
  for (const CodeText& r : kAutomationTexts)
    if (r.code == id) return r.text;
  return "";
}

// Looks up the text, fills it in and adds the exclamation icon to the caller's flags. The host's
// answer is returned, so with MB_YESNO the caller can compare it with IDYES.
int ShowIdMessage(iHookwrightHost& host, int id, unsigned flags, const std::string& a, const std::string& b,
                  const std::string& c) {
  std::string text = DpFormat(HwAutomationText(id), a, b, c);
  return host.ShowMessage(kHwCaption, text.c_str(), flags | MB_ICONEXCLAMATION);
}

// Accepts ASCII letters, digits and the underscore, with no digit first: "x2" passes, "2x" and an
// empty text don't. The characters are read as unsigned, so bytes from 128 up fall outside the
// ranges. C++ keywords are not looked for.
bool IsValidIdentifier(iHookwrightHost& host, const std::string& text, bool showMessage) {
  bool ok = !text.empty();
  for (size_t i = 0; ok && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    ok = letter || (i > 0 && c >= '0' && c <= '9');
  }
  if (!ok && showMessage) ShowIdMessage(host, 32795, MB_OK, "\"" + text + "\"");
  return ok;
}

// ---- the model ----

cParserException::cParserException(int id, const std::string& offending) : messageId(id) {
  // An offending text longer than the buffer is cut to fit; it is only shown in a message.
  std::strncpy(text, offending.c_str(), sizeof text - 1);
}

// CY and VARIANT parameters are declared as references, but InvokeHelper takes them through its
// variable arguments as pointers, hence the address sign: a CY named cost is passed as &cost.
void cDispatchParam::FormatArgumentName(std::string& out) const { out = (code == 6 || code == 12 ? "&" : "") + name; }

// Fills an entry from the texts of a macro or a dialog. The setter and invoke kind are stored for
// dkPropertyEx only; other kinds keep the values they had. An empty type name leaves vt as it was,
// and an unknown one throws cParserException, which the block readers catch.
int cDispatchEntry::Init(int k, const char* external, const char* member, const char* vtName, const char* setter,
                         int invoke) {
  kind = k;
  externalName.clear();
  // The external name comes from the map block as a quoted literal. The quotes are dropped here,
  // and FormatMapLine puts them back when writing.
  for (const char* p = external ? external : ""; *p; ++p)
    if (*p != '"') externalName += *p;
  memberName = member ? member : "";
  if (kind == dkPropertyEx) {
    setFunction = setter ? setter : "";
    invokeKind = invoke;
  }
  if (vtName && *vtName) {
    int code = VtFromVtName(vtName);
    if (code < 0) throw cParserException(32773, vtName);
    vt = static_cast<uint16_t>(code);
  }
  return 1;
}

// Code 0 is VTS_NONE, which stands for an empty list, so it adds nothing. The vector is created
// with the first real parameter; until then params is null, which is why users of it test the
// pointer first.
void cDispatchEntry::AddParam(uint8_t code, const std::string& name) {
  if (code == 0) return;
  if (!params) params = std::make_unique<std::vector<cDispatchParam>>();
  params->push_back({code, name});
}

bool cDispatchEntry::AddParamByVtsName(const std::string& vtsName, const std::string& name) {
  uint8_t code = ArgCodeFromVtsName(vtsName);
  if (code == 255) return false;
  AddParam(code, name);
  return true;
}

cDispatchParam* cDispatchEntry::FindParam(const std::string& name) {
  if (params)
    for (cDispatchParam& p : *params)
      if (p.name == name) return &p;
  return nullptr;
}

// Compares a map entry with one declaration from the header. 1 means they belong together, 0 that
// the declaration is for something else, and -1 that the names agree but the types or parameters
// don't, which has then been shown to the user.
short cDispatchEntry::MatchDeclaration(cDispatchEntry& declaration, iHookwrightHost& host) {
  // A DISP_PROPERTY_EX entry has two declarations, and this recognises the second. The setter is
  // matched by name alone; its type is not compared.
  if (!setFunction.empty() && setFunction == declaration.memberName) {
    flags |= dfHasSetterDecl;
    declaration.flags |= dfDeclIsSetter;
    return 1;
  }
  if (memberName != declaration.memberName) return 0;
  const std::string& name = declaration.memberName;
  if (vt != declaration.vt) {
    ShowIdMessage(host, 32788, MB_OK, name);
    return -1;
  }
  const size_t mine = ParamCount(), theirs = declaration.ParamCount();
  if (mine == 0 && theirs > 0) {
    ShowIdMessage(host, 32774, MB_OK, name);
    return -1;
  }
  if (mine != theirs) {
    ShowIdMessage(host, 32776, MB_OK, name);
    return -1;
  }
  // The map block lists only parameter types, so the names are taken over from the header once the
  // codes agree. If a later parameter differs, the names already copied stay, but the result is
  // -1.
  for (size_t i = 0; i < mine; ++i) {
    if ((*params)[i].code != (*declaration.params)[i].code) {
      ShowIdMessage(host, 32774, MB_OK, name);
      return -1;
    }
    (*params)[i].name = (*declaration.params)[i].name;
  }
  flags |= dfHasDecl;
  declaration.flags |= dfDeclMatched;
  return 1;
}

// One shared name is enough: the external name, the member or, where this entry has one, the
// setter.
bool cDispatchEntry::ConflictsWith(const cDispatchEntry& candidate) const {
  return externalName == candidate.externalName || memberName == candidate.memberName ||
         (!setFunction.empty() && setFunction == candidate.setFunction);
}

// 0x4000 is the VT_BYREF bit, so a pointer to short is stored as 0x4002. No row of the type table
// has the bit, so VtCType and VtName give the unknown text for such a type.
uint16_t cDispatchEntry::SetVt(uint16_t code, bool byReference) {
  vt = static_cast<uint16_t>(code + (byReference ? 0x4000 : 0));
  return vt;
}

// Every name is added with ", " after it and the last two characters are then cut, giving for
// example "a, &b". No parameters give an empty text.
void cDispatchEntry::FormatArgumentNames(std::string& out) const {
  out.clear();
  if (!params) return;
  for (const cDispatchParam& p : *params) {
    std::string one;
    p.FormatArgumentName(one);
    out += one + ", ";
  }
  if (out.size() >= 2) out.resize(out.size() - 2);
}

void cDispatchEntry::FormatParamDeclarations(std::string& out) const {
  out.clear();
  if (!params) return;
  for (const cDispatchParam& p : *params) out += std::string(ArgCText(p.code)) + " " + p.name + ", ";
  if (out.size() >= 2) out.resize(out.size() - 2);
}

// The VTS_ macros are string literals that the compiler joins, so they are separated by spaces and
// not commas. An invoke kind other than 1 marks an accessor read from a type library, which has no
// parameter list; its value's type is used: a put of a long gives "VTS_I4 ".
void cDispatchEntry::FormatVtsList(std::string& out) const {
  out.clear();
  if (invokeKind != 1) {
    out = std::string(ArgVtsName(ArgCodeForVt(vt, false))) + " ";
    return;
  }
  if (!params || params->empty()) {
    out = "VTS_NONE";
    return;
  }
  for (const cDispatchParam& p : *params) out += std::string(ArgVtsName(p.code)) + " ";
}

cDispatchMap::cDispatchMap(std::string name, std::string implementation)
    : className(std::move(name)), implementationFile(std::move(implementation)) {}

// The map owns the entry. The returned pointer stays valid while other entries are added, because
// the vector holds pointers to the entries, not the entries themselves. If Init throws, nothing is
// added.
cDispatchEntry* cDispatchMap::AddEntry(int kind, const char* external, const char* member, const char* vtName,
                                       const char* setter, int invoke) {
  auto entry = std::make_unique<cDispatchEntry>();
  if (!entry->Init(kind, external, member, vtName, setter, invoke)) return nullptr;
  entries.push_back(std::move(entry));
  return entries.back().get();
}

void cDispatchMap::RemoveEntry(const cDispatchEntry* entry) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->get() == entry) {
      entries.erase(it);
      return;
    }
}

void cDispatchMap::DeleteAllEntries() {
  while (!entries.empty()) entries.pop_back();
}

// The candidate itself is skipped by address, so an entry already in the map can be checked after
// an edit without clashing with itself.
bool cDispatchMap::HasConflict(const cDispatchEntry& candidate) const {
  for (const auto& e : entries)
    if (e.get() != &candidate && e->ConflictsWith(candidate)) return true;
  return false;
}

// Pairs each header declaration with the first entry that accepts it. A mismatch stops the merge
// and fails the whole load. Declarations that match nothing become entries of their own, so a
// later rewrite of the header block keeps them. The source list is emptied because some of its
// pointers have been moved away.
bool cDispatchMap::MergeDeclarations(cDispatchMap& declarations, iHookwrightHost& host) {
  for (auto& d : declarations.entries)
    for (auto& e : entries) {
      short r = e->MatchDeclaration(*d, host);
      if (r == 1) break;
      if (r == -1) return false;
    }
  for (auto& d : declarations.entries)
    if (!(d->flags & (dfDeclMatched | dfDeclIsSetter))) entries.push_back(std::move(d));
  declarations.entries.clear();
  return true;
}

// Searches from the end, so if several maps have the same name the last one added is found.
cDispatchMap* cDispatchMapList::FindByClassName(const std::string& name) const {
  for (auto it = maps.rbegin(); it != maps.rend(); ++it)
    if ((*it)->className == name) return it->get();
  return nullptr;
}

// ---- the reader ----

namespace {

std::string ItemText(CLexer& lexer, int& token) {
  char text[CLexer::kItemText];
  token = lexer.ReadItem(text);
  return text;
}

// Reads up to the block "//{{<word>(<className>"; false at the end of the input.
bool FindBlockStart(CLexer& lexer, const char* word, const std::string& className) {
  // Blocks of other kinds or for other classes are passed over and the search goes on. On success
  // the lexer is just behind the class name, so callers first have to skip the rest of the marker
  // line.
  for (;;) {
    int t = 0;
    ItemText(lexer, t);
    if (t == ltEnd) return false;
    if (t != ltBlockBegin) continue;
    if (ItemText(lexer, t) != word) continue;
    ItemText(lexer, t);  // "("
    if (ItemText(lexer, t) == className) return true;
  }
}

}  // namespace

// Shows the line in which parsing failed, cut to 80 characters. lineStart is a member that the
// reading loops move forward at each line end. With a line from 100 to 240, the 80 characters from
// 100 are shown; a negative length becomes zero.
void cDispatchReader::ReportParseError(const std::string& text, const std::string& path, long lineEnd,
                                       const cParserException& e) {
  long length = std::min<long>(lineEnd - lineStart, 80);
  std::string line = lineStart >= 0 && static_cast<size_t>(lineStart) <= text.size()
                         ? text.substr(static_cast<size_t>(lineStart), static_cast<size_t>(std::max<long>(length, 0)))
                         : std::string();
  // The line without its line end (CR LF or a bare line feed).
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ShowIdMessage(m_owner.Host(), e.messageId, MB_OK, e.text, path, line);
}

// Parses the DISP_ macros of every matching block in the source file into one map. A file without
// such a block gives an empty map with hasMapBlock unset; null means that the file couldn't be
// read or had an error, and both have been reported.
std::unique_ptr<cDispatchMap> cDispatchReader::ReadMapBlock(const std::string& className, const std::string& path) {
  std::string text;
  if (!HwReadFile(path, text)) {
    ShowIdMessage(m_owner.Host(), 61697, MB_OK);
    return nullptr;
  }
  auto map = std::make_unique<cDispatchMap>(className, path);
  CTextLexer lexer(text);
  try {
    while (FindBlockStart(lexer, "AFX_DISPATCH_MAP", className)) {
      map->hasMapBlock = 1;
      lexer.SkipStatement();
      lineStart = lexer.offset;
      for (;;) {
        int t = 0;
        std::string macro = ItemText(lexer, t);
        if (t == ltEnd || t == ltBlockEnd) break;
        if (t == ltNewLine) {
          lineStart = lexer.offset;
          continue;
        }
        std::string found = ItemText(lexer, t);
        if (t != ltOpenParen) throw cParserException(32769, found);
        std::string args[4];
        // Each accepted macro begins with four arguments: class, external name, member, and then a
        // type or, for DISP_PROPERTY_EX, the setter. What follows the fourth depends on the macro,
        // so it is handled separately below.
        for (int i = 0; i < 4; ++i) {
          if (i > 0) {
            found = ItemText(lexer, t);
            if (t != ltComma) throw cParserException(32769, found);
          }
          args[i] = ItemText(lexer, t);
        }
        found = ItemText(lexer, t);
        // Only DISP_PROPERTY ends after four arguments. The two other known macros are reported as
        // a syntax error at the parenthesis, anything else as an unknown macro.
        if (t == ltCloseParen) {
          if (macro == "DISP_PROPERTY") {
            map->AddEntry(dkProperty, args[1].c_str(), args[2].c_str(), args[3].c_str(), "", 1);
            continue;
          }
          if (macro == "DISP_FUNCTION" || macro == "DISP_PROPERTY_EX") throw cParserException(32769, ")");
          throw cParserException(32771, macro);
        }
        if (t != ltComma) throw cParserException(32769, found);
        if (macro == "DISP_PROPERTY_EX") {
          std::string type = ItemText(lexer, t);
          ItemText(lexer, t);
          if (t != ltCloseParen) throw cParserException(32771, macro);
          map->AddEntry(dkPropertyEx, args[1].c_str(), args[2].c_str(), type.c_str(), args[3].c_str(), 1);
        } else if (macro == "DISP_FUNCTION") {
          cDispatchEntry* entry = map->AddEntry(dkFunction, args[1].c_str(), args[2].c_str(), args[3].c_str(), "", 1);
          // The VTS_ names run up to the closing parenthesis with no commas between them. They are
          // stored without parameter names, which MatchDeclaration fills in from the header.
          // VTS_NONE is accepted and adds nothing.
          for (;;) {
            std::string vts = ItemText(lexer, t);
            if (t == ltCloseParen) break;
            if (t == ltEnd) vts.clear();
            if (t == ltEnd || !entry->AddParamByVtsName(vts, "")) throw cParserException(32772, vts);
          }
        } else {
          throw cParserException(32771, macro);
        }
      }
    }
  } catch (const cParserException& e) {
    // Moves the lexer on from the failing item, so that its offset can serve as the end of the
    // line to show. One bad line gives up the whole map.
    lexer.SkipStatement();
    ReportParseError(text, path, lexer.offset, e);
    return nullptr;
  }
  return map;
}

// Reads the class's declarations from the header and merges them into the map from ReadMapBlock,
// one block at a time. False means a read error, a syntax error or a declaration that contradicts
// the map; the user has been told in each case.
bool cDispatchReader::ReadDeclarationBlock(cDispatchMap& map, const std::string& path) {
  std::string text;
  if (!HwReadFile(path, text)) {
    ShowIdMessage(m_owner.Host(), 61697, MB_OK);
    return false;
  }
  CTextLexer lexer(text);
  try {
    while (FindBlockStart(lexer, "AFX_DISPATCH", map.className)) {
      // Set only when a block is found. Flush takes an empty headerFile to mean that there is no
      // declaration block to rewrite.
      map.headerFile = path;
      cDispatchMap declarations(map.className);
      lexer.SkipStatement();
      lineStart = lexer.offset;
      for (;;) {
        int t = 0;
        std::string word = ItemText(lexer, t);
        if (t == ltEnd || t == ltBlockEnd) {
          if (!map.MergeDeclarations(declarations, m_owner.Host())) return false;
          break;
        }
        if (t == ltNewLine) {
          lineStart = lexer.offset;
          continue;
        }
        if (t != ltWord) continue;
        // afx_msg is optional: if it is there, the type is the next item, otherwise the word just
        // read is the type.
        std::string type = word == "afx_msg" ? ItemText(lexer, t) : word;
        std::string name = ItemText(lexer, t);
        std::string vtName;
        if (VtFromCType(type, vtName) < 0) throw cParserException(32794, type);
        std::string found = ItemText(lexer, t);
        if (t == ltOpenParen) {
          cDispatchEntry* entry = declarations.AddEntry(dkFunction, "", name.c_str(), vtName.c_str(), "", 1);
          for (;;) {
            std::string paramType = ItemText(lexer, t);
            if (t == ltCloseParen || t == ltEnd) break;
            if (t == ltComma) continue;
            // Types such as "short FAR*" arrive as one token of this range, and the text is
            // replaced by the table's spelling so that ArgFromCText finds it. Types outside the
            // range have to be plain words.
            if (t >= ltConstCyFarRef && t <= ltUnknownFarPtr) ArgFromToken(t, paramType);
            else if (t != ltWord) throw cParserException(32794, paramType);
            std::string vtsName;
            if (ArgFromCText(paramType, vtsName) == 255) throw cParserException(32794, paramType);
            std::string paramName = ItemText(lexer, t);
            entry->AddParamByVtsName(vtsName, paramName);
          }
        } else if (t == ltSemicolon) {
          declarations.AddEntry(dkProperty, "", name.c_str(), vtName.c_str(), "", 1);
        } else {
          throw cParserException(32769, found);
        }
      }
    }
  } catch (const cParserException& e) {
    lexer.SkipStatement();
    ReportParseError(text, path, lexer.offset, e);
    return false;
  }
  return true;
}

// The source file is read first, because the declarations are checked against its entries. If
// either step fails the result is null, so a half-read class is not handed out.
std::unique_ptr<cDispatchMap> cDispatchReader::Load(const std::string& className,
                                                    const std::string& implementationFile,
                                                    const std::string& headerFile) {
  auto map = ReadMapBlock(className, m_owner.MakeProjectPath(implementationFile));
  if (!map) return nullptr;
  if (!ReadDeclarationBlock(*map, m_owner.MakeProjectPath(headerFile))) return nullptr;
  return map;
}

// ---- the writers ----

bool HwFindBlockBody(const std::string& text, const char* word, const std::string& className, bool afterBlockBegin,
                     long& begin, long& end, long from) {
  // Only the text from `from` on is scanned, so that value is added back to the lexer's offsets
  // and begin and end count from the start of the whole text. With afterBlockBegin the word counts
  // only straight after an opening marker; without it, any item that equals the word will do.
  CTextLexer lexer(text.substr(static_cast<size_t>(from)));
  for (;;) {
    int t = 0;
    std::string item = ItemText(lexer, t);
    if (t == ltEnd) return false;
    if (afterBlockBegin) {
      if (t != ltBlockBegin) continue;
      item = ItemText(lexer, t);
    }
    if (item != word) continue;
    ItemText(lexer, t);
    if (ItemText(lexer, t) != className) continue;
    break;
  }
  lexer.SkipStatement();
  // The body starts empty and grows by whole lines: end moves at each line end and so stops at the
  // start of the closing marker's line. That line keeps its indentation, and an empty body gives
  // begin == end, which turns the replacement into an insertion.
  begin = end = from + lexer.offset;
  char token[CLexer::kItemText];
  for (;;) {
    int t = lexer.NextTokenText(token);
    if (t == ltBlockEnd) return true;
    // A block without its end marker is left as it stands (its body would run to the end of the file).
    if (t == ltEnd) return false;
    if (t == ltNewLine) end = from + lexer.offset;
  }
}

// A plain property is declared as a member variable, the others as functions. For a get/set
// property the type code doubles as an argument code, as the two tables agree from 2 to 13: code 6
// gives a getter returning CY and a setter taking "const CY FAR&".
void cDispatchWriter::FormatDeclaration(const cDispatchEntry& e, std::string& out) const {
  std::string params;
  switch (e.kind) {
    case dkProperty:
      out = "\t" + std::string(e.vt == 8 ? "CString" : VtCType(e.vt)) + " " + e.memberName + ";\r\n";
      break;
    case dkPropertyEx:
      out = "\tafx_msg " + std::string(VtCType(e.vt)) + " " + e.memberName + "();\r\n" + "\tafx_msg void " +
            e.setFunction + "(" + ArgCText(e.vt) + " newValue);\r\n";
      break;
    default:
      e.FormatParamDeclarations(params);
      out = "\tafx_msg " + std::string(VtCType(e.vt)) + " " + e.memberName + "(" + params + ");\r\n";
      break;
  }
}

// Must produce the argument order that ReadMapBlock parses, since the block is read back the next
// time the class is selected.
void cDispatchWriter::FormatMapLine(const cDispatchEntry& e, std::string& out) const {
  const std::string& c = m_map.className;
  std::string vts;
  switch (e.kind) {
    case dkProperty:
      out = "\tDISP_PROPERTY(" + c + ", \"" + e.externalName + "\", " + e.memberName + ", " + VtName(e.vt) + ")\r\n";
      break;
    case dkPropertyEx:
      out = "\tDISP_PROPERTY_EX(" + c + ", \"" + e.externalName + "\", " + e.memberName + ", " + e.setFunction + ", " +
            VtName(e.vt) + ")\r\n";
      break;
    default:
      e.FormatVtsList(vts);
      out = "\tDISP_FUNCTION(" + c + ", \"" + e.externalName + "\", " + e.memberName + ", " + VtName(e.vt) + ", " + vts +
            ")\r\n";
      break;
  }
}

// A plain property is only a variable, so it gets no body and the text stays empty.
void cDispatchWriter::FormatBodies(const cDispatchEntry& e, std::string& out) const {
  const std::string& c = m_map.className;
  std::string params;
  out.clear();
  if (e.kind == dkPropertyEx) {
    out = "\r\n" + std::string(VtCType(e.vt)) + " " + c + "::" + e.memberName + "()\r\n{\r\n\t // TODO\r\n}\r\n\r\n" +
          "\r\nvoid " + c + "::" + e.setFunction + "(" + ArgCText(e.vt) + " newValue)\r\n{\r\n\t // TODO\r\n}\r\n\r\n";
  } else if (e.kind == dkFunction) {
    e.FormatParamDeclarations(params);
    out = "\r\n" + std::string(VtCType(e.vt)) + " " + c + "::" + e.memberName + "(" + params +
          ")\r\n{\r\n\t // TODO\r\n}\r\n\r\n";
  }
}

// Writes the block anew from the model, so anything inside it that the model doesn't hold is
// replaced. A file without the block is not an error: that edit is left out, and new bodies can
// still be appended. All changes go out in a single Commit.
bool cDispatchWriter::UpdateBlock(const std::string& path, bool isImplementation, bool appendImplementations) {
  cFileEditList edits(path);
  if (!edits.readable) {
    ShowIdMessage(m_host, 61697, MB_OK);
    return false;
  }
  long begin = 0, end = 0;
  if (HwFindBlockBody(edits.Original(), isImplementation ? "AFX_DISPATCH_MAP" : "AFX_DISPATCH", m_map.className,
                      false, begin, end)) {
    std::string body, one;
    // The kinds are written in a fixed order: variables, get/set properties, functions. MFC
    // numbers a map's entries by position, and cOdlBlockWriter gives out its ids in the same
    // order, so the two must be changed together.
    for (int kind : {dkProperty, dkPropertyEx, dkFunction})
      for (const auto& e : m_map.entries) {
        if (e->kind != kind) continue;
        if (isImplementation) FormatMapLine(*e, one);
        else FormatDeclaration(*e, one);
        body += one;
      }
    edits.AddEdit(static_cast<int32_t>(begin), static_cast<int32_t>(end - begin), body.data(),
                  static_cast<int32_t>(body.size()));
  }
  std::string bodies;
  if (appendImplementations) {
    for (auto& e : m_map.entries) {
      if (!e->isNew) continue;
      e->isNew = 0;
      std::string one;
      FormatBodies(*e, one);
      bodies += one;
    }
    if (!bodies.empty()) edits.Append(bodies.data(), static_cast<int32_t>(bodies.size()));
  }
  std::string problem;
  if (!edits.Commit(&problem)) {
    m_host.ShowMessage(kHwCaption, problem.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Each call uses up one id, so the order of the calls decides the numbers: with two properties,
// the first method is written with id(3). Every parameter is marked [in], whatever its type.
std::string cOdlBlockWriter::Line(const cDispatchEntry& e, bool method) {
  std::string params;
  if (e.params)
    for (const cDispatchParam& p : *e.params) params += std::string("[in] ") + OdlArgType(p.code) + " " + p.name + ", ";
  if (params.size() >= 2) params.resize(params.size() - 2);
  std::string line = "\t[id(" + std::to_string(nextId++) + ")] " + OdlVarType(e.vt) + " " + e.externalName;
  return line + (method ? "(" + params + ");\r\n" : ";\r\n");
}

// Starts numbering at 1 and writes the properties before the methods, which continue the count. An
// unreadable file returns false without a message.
bool cOdlBlockWriter::Update(const std::string& path) {
  nextId = 1;
  cFileEditList edits(path);
  if (!edits.readable) return false;
  long begin = 0, end = 0;
  if (HwFindBlockBody(edits.Original(), "AFX_ODL_PROP", m_map.className, true, begin, end)) {
    std::string body;
    for (int kind : {dkProperty, dkPropertyEx})
      for (const auto& e : m_map.entries)
        if (e->kind == kind) body += Line(*e, false);
    edits.AddEdit(static_cast<int32_t>(begin), static_cast<int32_t>(end - begin), body.data(),
                  static_cast<int32_t>(body.size()));
  }
  // Searched in the unedited text again, so these offsets don't depend on how long the new
  // property block is.
  if (HwFindBlockBody(edits.Original(), "AFX_ODL_METHOD", m_map.className, true, begin, end)) {
    std::string body;
    for (const auto& e : m_map.entries)
      if (e->kind == dkFunction) body += Line(*e, true);
    edits.AddEdit(static_cast<int32_t>(begin), static_cast<int32_t>(end - begin), body.data(),
                  static_cast<int32_t>(body.size()));
  }
  std::string problem;
  if (!edits.Commit(&problem)) {
    m_host.ShowMessage(kHwCaption, problem.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// ---- the dialogs' checks ----

namespace {

// Stands in for the window: it keeps the message text, so that IsValidIdentifier can be reused by
// checks that return their complaint and show nothing.
struct QuietHost : iHookwrightHost {
  std::string text;
  int ShowMessage(const char*, const char* t, unsigned) override {
    text = t;
    return IDOK;
  }
  bool AskFunctionName(std::string&) override { return true; }
};

std::string IdentifierProblem(const std::string& name) {
  QuietHost quiet;
  return IsValidIdentifier(quiet, name, true) ? std::string() : quiet.text;
}

}  // namespace

// Returns an empty text if the function can be added, otherwise the message to show. The entry is
// filled in before the test for conflicts, so after a name clash it already holds the new names.
std::string HwCheckFunction(const cDispatchMap& map, cDispatchEntry& entry, const std::string& externalName,
                            const std::string& internalName, const std::string& returnType) {
  if (externalName.empty()) return HwAutomationText(32777);
  if (std::string why = IdentifierProblem(externalName); !why.empty()) return why;
  if (internalName.empty()) return HwAutomationText(32784);
  if (std::string why = IdentifierProblem(internalName); !why.empty()) return why;
  std::string vtName;
  VtFromCType(returnType, vtName);
  entry.Init(dkFunction, externalName.c_str(), internalName.c_str(), vtName.c_str(), "", 1);
  if (map.HasConflict(entry)) return HwAutomationText(32791);
  return "";
}

// Works like the function check, but a setter name is required only with getSet, and the type has
// to be one the table knows. Init runs only after that, so its type name is a valid one.
std::string HwCheckProperty(const cDispatchMap& map, cDispatchEntry& entry, bool getSet, const std::string& externalName,
                            const std::string& memberName, const std::string& setName, const std::string& type) {
  if (externalName.empty()) return HwAutomationText(32777);
  if (std::string why = IdentifierProblem(externalName); !why.empty()) return why;
  if (memberName.empty()) return HwAutomationText(32790);
  if (std::string why = IdentifierProblem(memberName); !why.empty()) return why;
  if (getSet) {
    if (setName.empty()) return HwAutomationText(32790);
    if (std::string why = IdentifierProblem(setName); !why.empty()) return why;
  }
  std::string vtName;
  if (type.empty() || VtFromCType(type, vtName) < 0) return HwAutomationText(32785);
  entry.Init(getSet ? dkPropertyEx : dkProperty, externalName.c_str(), memberName.c_str(), vtName.c_str(),
             setName.c_str(), 1);
  if (map.HasConflict(entry)) return HwAutomationText(32792);
  return "";
}

// param is the parameter being edited, so keeping its own name is not a duplicate; if it is null,
// any existing parameter with that name is. The code is set only when every check has passed.
std::string HwCheckParameter(cDispatchEntry& entry, const cDispatchParam* param, const std::string& name,
                             const std::string& typeText, uint8_t& code) {
  if (name.empty()) return HwAutomationText(32784);
  if (std::string why = IdentifierProblem(name); !why.empty()) return why;
  const cDispatchParam* same = entry.FindParam(name);
  if (same && same != param) return DpFormat(HwAutomationText(32786), name, "", "");
  if (typeText.empty() || ArgCodeFromCText(typeText) == 255) return HwAutomationText(32787);
  code = ArgCodeFromCText(typeText);
  return "";
}

// Proposes names: "count" gives m_count for a variable, or GetCount and SetCount for a get/set
// property. The setter name is cleared for a variable.
void HwPropertyNames(const std::string& externalName, bool getSet, std::string& member, std::string& setName) {
  if (!getSet) {
    member = "m_" + externalName;
    setName.clear();
    return;
  }
  std::string capital = externalName;
  if (!capital.empty()) capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
  member = "Get" + capital;
  setName = "Set" + capital;
}

// ---- the Automation Server page's operations ----

std::string cAutomationServer::OdlPath() const {
  // Swaps the project file's extension for .odl. A dot counts only behind the last slash:
  // "calc.prj" gives "calc.odl", while "app.v2\calc" has its dot in the directory and becomes
  // "app.v2\calc.odl".
  const std::string& prj = m_project.projectPath;
  size_t dot = prj.find_last_of('.');
  size_t slash = prj.find_last_of("\\/");
  return (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? prj : prj.substr(0, dot)) + ".odl";
}

// True means that the class is known to the project, not that its map was read: if Load fails, map
// is null, which the other operations test for.
bool cAutomationServer::SelectClass(const std::string& name) {
  cMapInfo* record = m_project.SelectClass(name);
  if (!record) return false;
  className = name;
  map = reader.Load(name, record->sourceFile, record->headerFile);
  return true;
}

void cAutomationServer::AddEntry(std::unique_ptr<cDispatchEntry> entry) {
  if (!map) return;
  entry->isNew = 1;
  // Read before the move on the next line, after which the pointer is null.
  const bool property = entry->kind != dkFunction;
  map->entries.push_back(std::move(entry));
  dirty = 1;
  Flush();
  m_project.SaveAll();
  // After a property the blocks are written once more by the next Flush (the bodies are not: they
  // are no longer new).
  if (property) dirty = 1;
}

// Only changes the model and marks it; the files follow at the next Flush, unlike AddEntry, which
// writes at once.
void cAutomationServer::DeleteEntry(size_t index) {
  if (map && index < map->entries.size()) map->entries.erase(map->entries.begin() + static_cast<long>(index));
  dirty = 1;
}

// Brings the source, the header and the .odl file into line with the model, then has the host open
// the header and the source. The header is left out if no declaration block was found in it.
// Nothing happens without changes or without a map.
void cAutomationServer::Flush() {
  if (!dirty || !map) return;
  cDispatchWriter writer(m_project.Host(), *map);
  // The map block and the new bodies go into the implementation file in one rewrite.
  writer.UpdateBlock(map->implementationFile, true, true);
  if (!map->headerFile.empty()) writer.UpdateBlock(map->headerFile, false);
  cOdlBlockWriter odl(m_project.Host(), *map);
  odl.Update(OdlPath());
  dirty = 0;
  if (!map->headerFile.empty()) m_project.Host().OpenSourceFile(map->headerFile);
  m_project.Host().OpenSourceFile(map->implementationFile);
}

// One row per entry in the map's own order, so a row's number can serve as the index for
// DeleteEntry and ImplementationRows.
std::vector<std::string> cAutomationServer::EntryRows() const {
  std::vector<std::string> rows;
  if (!map) return rows;
  for (const auto& e : map->entries) {
    const char* prefix = e->kind == dkProperty     ? "DISP_PROPERTY : "
                         : e->kind == dkPropertyEx ? "DISP_PROPERTY_EX : "
                                                   : "DISP_FUNCTION : ";
    rows.push_back(prefix + e->externalName);
  }
  return rows;
}

std::vector<std::string> cAutomationServer::ImplementationRows(size_t index) const {
  std::vector<std::string> rows;
  if (!map || index >= map->entries.size()) return rows;
  std::string text;
  cDispatchWriter(m_project.Host(), *map).FormatDeclaration(*map->entries[index], text);
  size_t start = 0;
  // Each declaration ends in CR LF, so the next begins two characters after the CR. A get/set
  // property gives two rows, the others one; the leading tab is dropped for display.
  for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 2) {
    std::string line = text.substr(start, cr - start);
    if (!line.empty() && line[0] == '\t') line.erase(0, 1);
    rows.push_back(line);
  }
  return rows;
}
