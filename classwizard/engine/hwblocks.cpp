// Reading the marked blocks of the project's sources, and the data maps.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hookwright.h"
#include "hwtext.h"

using namespace hwtext;

namespace {

// These three flags are handed to Warn together with their message. They are file-wide, so all
// parser objects share them.
bool g_warnInitBlockWithoutClass = true;
bool g_warnInitLineWithoutMember = true;
bool g_warnDataMapWithoutClass = true;

const char kNotMfc[] =
    "Please make sure that source files are compatible with MFC conventions. Also please make sure that all "
    "necessary header files are part of the project.";

// Gives the form in which entries are stored: the line feed and leading blanks go, while anything
// behind the statement stays. A line "    afx_msg void OnOk();" is kept as "afx_msg void OnOk();".
std::string Entry(const std::string& line) {
  std::string e = StripLf(line);
  return e.substr(SkipBlanks(e, 0));
}

// Inside a block: 1 ends it, 0 is skipped, 2 is an entry.
int BlockLine(const std::string& line, const char* endMarker) {
  // The end marker is itself a comment, so it has to be looked for before comments are dropped. It
  // is matched as a substring: "//}}AFX_MSG" is also found in "//}}AFX_MSG_MAP".
  if (cProjectParser::IsCommentLine(line)) return line.find(endMarker) != std::string::npos ? 1 : 0;
  // A listed directive is dropped as a line, but the lines it guards still count as entries,
  // whichever way the condition would go.
  if (cProjectParser::IsConditionalLine(line) || cProjectParser::IsBlankLine(line)) return 0;
  return 2;
}

}  // namespace

bool cProjectParser::IsCommentLine(const std::string& line) { return StartsAfterBlanks(line, "//"); }

bool cProjectParser::IsConditionalLine(const std::string& line) {
  for (const char* d : {"#ifdef", "#ifndef", "#endif", "#if", "#undef"})
    if (StartsAfterBlanks(line, d)) return true;
  return false;
}

// Accepts a blank line with or without its line feed, since the last line of a file may lack one.
// The size test comes first and keeps line[i] in range.
bool cProjectParser::IsBlankLine(const std::string& line) {
  size_t i = SkipBlanks(line, 0);
  return i == line.size() || (line[i] == '\n' && i + 1 == line.size());
}

// ---- the four block readers ----

namespace {

// Reports an unreadable file itself, so the block readers can just return on false; the classes
// read so far stay as they are.
bool ReadLines(cProjectParser& p, const std::string& path, std::vector<std::string>& lines) {
  std::string raw;
  if (!HwReadFile(path, raw)) {
    p.Message(Fmt("Error opening source file %s.", path));
    return false;
  }
  lines = HwTextLines(raw);
  return true;
}

// Returns the first class whose name matches without regard to case, or null. The object belongs
// to classes; growing that vector moves the owning pointer, not the object, so the result stays
// valid while classes are added.
cMapInfo* LookupClass(cProjectParser& p, const std::string& name) {
  for (auto& c : p.classes)
    if (HwEqualNoCase(c->className, name)) return c.get();
  return nullptr;
}

}  // namespace

// Creates the cMapInfo entries that the other block readers look up by name, so it has to run
// before them. Entries are appended without looking for an earlier one of the same name, and
// LookupClass then returns the first.
void cProjectParser::ReadAfxMsgFile(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(*this, path, lines)) return;
  // The parenthesis is part of the marker; without it "//{{AFX_MSG_MAP(" would open a block here
  // too.
  static const char kBegin[] = "//{{AFX_MSG(";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsAfterBlanks(lines[i], kBegin)) continue;
    size_t at = SkipBlanks(lines[i], SkipBlanks(lines[i], 0) + std::strlen(kBegin));
    auto cls = std::make_unique<cMapInfo>();
    cls->className = Word(lines[i], at, " \t)");
    cls->sourceFile = "";
    cls->headerFile = ProjectRelative(path);
    // Runs on the outer index, so the search resumes behind the block. If the end marker is
    // absent, the rest of the file is read as entries.
    for (++i; i < lines.size(); ++i) {
      int what = BlockLine(lines[i], "//}}AFX_MSG");
      if (what == 1) break;
      if (what == 2) {
        auto e = std::make_unique<cProtoTypeEntry>();
        e->text = Entry(lines[i]);
        cls->prototypes.push_back(std::move(e));
      }
    }
    classes.push_back(std::move(cls));
  }
}

// For "BEGIN_MESSAGE_MAP(CMyDlg, CDialog)" className becomes "CMyDlg", the comma and blank are
// skipped, and baseName becomes "CDialog". Without the macro the result is false and both outputs
// keep their old values.
bool cProjectParser::ParseBeginMessageMap(const std::string& line, std::string& className, std::string& baseName) {
  static const char kBegin[] = "BEGIN_MESSAGE_MAP(";
  size_t at = line.find(kBegin);
  if (at == std::string::npos) return false;
  at = SkipBlanks(line, at + std::strlen(kBegin));
  className = Word(line, at, " \t,");
  at += className.size();
  while (at < line.size() && (IsBlank(line[at]) || line[at] == ',')) ++at;
  baseName = Word(line, at, " \t)");
  return true;
}

void cProjectParser::ReadAfxMsgMapFile(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(*this, path, lines)) return;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsAfterBlanks(lines[i], "BEGIN_MESSAGE_MAP(")) continue;
    std::string name, base;
    // The result can be ignored, because the test above has already found the macro on this line.
    ParseBeginMessageMap(lines[i], name, base);
    cMapInfo* cls = LookupClass(*this, name);
    if (!cls) continue;
    // Set before the marked block is looked for, so a class whose map has no such block still gets
    // its source file and base class.
    cls->sourceFile = ProjectRelative(path);
    cls->baseClassName = base;
    // The block of this map: its marker comes before the map's end (a map without one has none).
    size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      if (IsCommentLine(lines[j]) && lines[j].find("//{{AFX_MSG_MAP") != std::string::npos) break;
      if (lines[j].find("END_MESSAGE_MAP(") != std::string::npos ||
          StartsAfterBlanks(lines[j], "BEGIN_MESSAGE_MAP(")) {
        // One past the size means "no block", and the test below also catches running off the end.
        // Since i still stands on the BEGIN line, the outer loop finds a map that follows.
        j = lines.size() + 1;
        break;
      }
    }
    if (j >= lines.size()) continue;
    for (i = j + 1; i < lines.size(); ++i) {
      int what = BlockLine(lines[i], "//}}AFX_MSG_MAP");
      if (what == 1) break;
      if (what == 2) {
        auto e = std::make_unique<cMapMacroEntry>();
        e->text = Entry(lines[i]);
        cls->mapEntries.push_back(std::move(e));
      }
    }
  }
}

// Adds the dialog id and the data members to classes that ReadAfxMsgFile has created. The readers
// for initial values and data maps match against these members, so they need this pass first. A
// block of an unknown class is passed over without a message.
void cProjectParser::ReadAfxDataFile(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(*this, path, lines)) return;
  static const char kBegin[] = "//{{AFX_DATA(";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsAfterBlanks(lines[i], kBegin)) continue;
    // The class name starts right behind "("; the next line must be the enum with the dialog id.
    std::string name = Word(lines[i], SkipBlanks(lines[i], 0) + std::strlen(kBegin), " \t)");
    if (i + 1 >= lines.size()) {
      Message("Unexpected end of source file.");
      continue;
    }
    const std::string& enumLine = lines[++i];
    if (enumLine.find("enum") == std::string::npos) continue;
    size_t eq = enumLine.find('=');
    if (eq == std::string::npos) {
      Message("Missing  '=' in AFX_DATA.");
      continue;
    }
    // For "enum { IDD = IDD_ABOUT };" this gives "IDD_ABOUT". The brace is a delimiter too, for an
    // id written directly before it.
    std::string dialogId = Word(enumLine, SkipBlanks(enumLine, eq + 1), " \t}");
    cMapInfo* cls = LookupClass(*this, name);
    if (!cls) continue;
    cls->dialogId = dialogId;
    for (++i; i < lines.size(); ++i) {
      int what = BlockLine(lines[i], "//}}AFX_DATA");
      if (what == 1) break;
      if (what != 2) continue;
      auto m = std::make_unique<cDataMemberInfo>();
      m->lineText = Entry(lines[i]);
      ParseDataMemberLine(m->lineText, m->typeName, m->memberName);
      cls->dataMembers.push_back(std::move(m));
    }
  }
}

// Splits the line into two words: "CString m_name;" gives type "CString" and name "m_name".
void cProjectParser::ParseDataMemberLine(const std::string& line, std::string& type, std::string& name) {
  size_t at = SkipBlanks(line, 0);
  type = Word(line, at, " \t");
  at = SkipBlanks(line, at + type.size());
  name = Word(line, at, " \t;");
}

void cProjectParser::ReadAfxDataInitFile(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(*this, path, lines)) return;
  static const char kBegin[] = "//{{AFX_DATA_INIT(";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsAfterBlanks(lines[i], kBegin)) continue;
    size_t at = SkipBlanks(lines[i], SkipBlanks(lines[i], 0) + std::strlen(kBegin));
    std::string name = Word(lines[i], at, " \t)");
    cMapInfo* cls = LookupClass(*this, name);
    if (!cls) {
      Warn(g_warnInitBlockWithoutClass,
           "AFX_DATA map for AFX_DATA_INIT(\"" + name + "\") not found in the project.\n" + kNotMfc);
      continue;
    }
    for (++i; i < lines.size(); ++i) {
      int what = BlockLine(lines[i], "//}}AFX_DATA_INIT");
      if (what == 1) break;
      if (what == 2) ParseDataInitLine(StripLf(lines[i]), *cls);
    }
  }
}

void cProjectParser::ParseDataInitLine(const std::string& line, cMapInfo& cls) {
  size_t at = SkipBlanks(line, 0);
  std::string name = Word(line, at, " \t=");
  // Advances by the full length before the name is cut to 131 characters, so the search for "="
  // starts at the right place.
  at += name.size();
  if (name.size() > 131) name.resize(131);
  at = SkipBlanks(line, at);
  if (at >= line.size() || line[at] != '=') {
    Message(Fmt("'=' expected in AFX_DATA_INIT for %s", name));
    return;
  }
  at = SkipBlanks(line, at + 1);
  std::string value;
  bool isString = false;
  if (at < line.size() && line[at] == '"') {
    // Finds the closing quote, passing over one that follows a backslash. The outer quotes are
    // dropped and escapes stay as written; for "" the loop stops at once and the value is empty.
    size_t close = at + 1;
    while (close < line.size() && !(line[close] == '"' && line[close - 1] != '\\')) ++close;
    if (close >= line.size()) {
      Message(Fmt("\" expected in AFX_DATA_INIT for %s", name));
      return;
    }
    value = line.substr(at + 1, close - at - 1);
    isString = true;
  } else {
    value = Word(line, at, " \t;");
  }
  for (auto& m : cls.dataMembers) {
    if (!HwEqualNoCase(m->memberName, name)) continue;
    m->hasInitialValue = 1;
    m->initialValue = value;
    // With the quotes gone, only this flag tells the string "5" from the number 5.
    m->initialIsString = isString ? 1 : 0;
    return;
  }
  Warn(g_warnInitLineWithoutMember,
       "AFX_DATA / AFX_DATA_INIT map for \"" + name + "\" not found in the project.\n" + kNotMfc);
}

// ---- drivers ----

void cProjectParser::ReadAllAfxMsg() {
  // This pass has to finish for all files before the other three start, because a message map or
  // data block may be in a different file from its class. ReadAllAfxData must likewise come before
  // ReadAllAfxDataInit.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->isSource) ReadAfxMsgFile(MakeProjectPath(files[i]->fileName));
}
void cProjectParser::ReadAllAfxMsgMaps() {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->isSource) ReadAfxMsgMapFile(MakeProjectPath(files[i]->fileName));
}
void cProjectParser::ReadAllAfxData() {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->isSource) ReadAfxDataFile(MakeProjectPath(files[i]->fileName));
}
void cProjectParser::ReadAllAfxDataInit() {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]->isSource) ReadAfxDataInitFile(MakeProjectPath(files[i]->fileName));
}

namespace {
// Runs one block reader over a file and its companion header, using workFiles as scratch space:
// its previous content is lost and it is empty afterwards. The reader appends to what the classes
// already hold; nothing is cleared here.
template <typename Reader>
void Reread(cProjectParser& p, const std::string& path, Reader read) {
  p.ClearWorkFiles();
  p.CollectWorkFiles(path);
  std::vector<std::string> paths;
  // The names are copied first, so the loop does not depend on workFiles while a reader runs.
  for (auto& w : p.workFiles) paths.push_back(w->fileName);
  for (const std::string& one : paths) (p.*read)(one);
  p.ClearWorkFiles();
}
}  // namespace

void cProjectParser::RereadAfxMsg(const std::string& path) { Reread(*this, path, &cProjectParser::ReadAfxMsgFile); }
void cProjectParser::RereadAfxMsgMap(const std::string& path) {
  Reread(*this, path, &cProjectParser::ReadAfxMsgMapFile);
}
void cProjectParser::RereadAfxData(const std::string& path) { Reread(*this, path, &cProjectParser::ReadAfxDataFile); }
void cProjectParser::RereadAfxDataInit(const std::string& path) {
  Reread(*this, path, &cProjectParser::ReadAfxDataInitFile);
}

void cProjectParser::ClearWorkFiles() { workFiles.clear(); }

// Returns 1 only if the file was added; 0 means that its status could not be read or that it is
// already listed, compared without regard to case.
int cProjectParser::AddWorkFile(const std::string& path) {
  HwFileStatus st = HwStat(path);
  if (!st.ok) return 0;
  for (auto& w : workFiles)
    if (HwEqualNoCase(w->fileName, path)) return 0;
  workFiles.push_back(HwFileRecord(path, st));
  return 1;
}

// Lists the file and, for a source file, first the header of the same name: "Dlg.cpp" gives
// "Dlg.h" and "Dlg.cpp", "Dlg.h" only itself. The result 1 means a known extension, not that a
// file was found.
int cProjectParser::CollectWorkFiles(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a directory, as in "src.old\main", which therefore
  // has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  std::string ext = HwUpper(path.substr(dot));
  std::string full = MakeProjectPath(path);
  for (const char* known : {".H", ".INL", ".HPP", ".HXX", ".C", ".CXX", ".CPP"}) {
    if (ext != known) continue;
    if (ext == ".C" || ext == ".CXX" || ext == ".CPP") AddWorkFile(full.substr(0, full.find_last_of('.')) + ".h");
    AddWorkFile(full);
    return 1;
  }
  return 0;
}

// ---- data maps ----

int cProjectParser::DdxCode(const std::string& function) {
  // The position in the table is the code, so the order must not change and the loop bounds must
  // match the table sizes: DDX_Text is 1, DDX_Control 10 and DDX_FieldCBStringExact 30.
  static const char* const kNames[] = {
      "DDX_Text", "DDX_Check", "DDX_Radio", "DDX_LBString", "DDX_CBString", "DDX_LBIndex", "DDX_CBIndex",
      "DDX_LBStringExact", "DDX_CBStringExact", "DDX_Control", "DDX_VBControl", "DDX_VBText", "DDX_VBBool",
      "DDX_VBInt", "DDX_VBLong", "DDX_VBColor", "DDX_VBFloat", "DDX_VBTextRO", "DDX_VBBoolRO", "DDX_VBIntRO",
      "DDX_VBLongRO", "DDX_VBColorRO", "DDX_VBFloatRO", "DDX_FieldText", "DDX_FieldCheck", "DDX_FieldRadio",
      "DDX_FieldLBString", "DDX_FieldCBString", "DDX_FieldLBStringExact", "DDX_FieldCBStringExact"};
  // These codes start at 32, which makes DDV_MaxChars, the last one, 39; ParseDataMapLine and
  // ReadAfxDataMapFile test for that number.
  static const char* const kValidations[] = {"DDV_MinMaxByte", "DDV_MinMaxInt",   "DDV_MinMaxLong",
                                             "DDV_MinMaxUInt", "DDV_MinMaxDWord", "DDV_MinMaxFloat",
                                             "DDV_MinMaxDouble", "DDV_MaxChars"};
  for (int i = 0; i < 30; ++i)
    if (function == kNames[i]) return i + 1;
  for (int i = 0; i < 8; ++i)
    if (function == kValidations[i]) return 32 + i;
  // Lies between the two ranges and marks a name in neither table, such as a project's own DDX_
  // function.
  return 31;
}

// "DDX_Text(pDX, IDC_NAME, m_name);" gives controlId "IDC_NAME" and memberName "m_name".
// "DDV_MinMaxInt(pDX, m_n, 1, 10);" has no control id and gives memberName "m_n", low "1" and high
// "10".
bool cProjectParser::ParseDataMapLine(const std::string& line, HwDataMapLine& out) {
  out = HwDataMapLine();
  size_t at = SkipBlanks(line, 0);
  out.function = Word(line, at, " \t(");
  at += out.function.size();
  if (at < line.size()) ++at;  // the character that ended the name
  out.code = DdxCode(out.function);
  // The prefix is compared in upper case but DdxCode compares exactly, so "ddx_Text" is accepted
  // as DDX with code 31.
  std::string kind = HwUpper(out.function.substr(0, 3));
  if (kind != "DDX" && kind != "DDV") {
    Message("Unknown DDX/DDV.");
    return false;
  }
  out.isDdx = kind == "DDX";
  size_t comma = line.find(',', at);
  if (comma == std::string::npos) return true;  // too few arguments: empty fields
  at = SkipBlanks(line, comma + 1);
  if (out.isDdx) {
    out.controlId = Word(line, at, " \t,");
    at += out.controlId.size();
    if (at < line.size()) ++at;
    at = SkipBlanks(line, at);
    out.memberName = Word(line, at, " \t)");
  } else {
    out.memberName = Word(line, at, " \t,");
    at += out.memberName.size();
    if (at < line.size()) ++at;
    at = SkipBlanks(line, at);
    out.low = Word(line, at, " \t,)");
    // DDV_MaxChars takes a single limit, which is in low; high stays empty.
    if (out.code != 39) {
      at += out.low.size();
      if (at < line.size()) ++at;
      at = SkipBlanks(line, at);
      out.high = Word(line, at, " \t)");
    }
  }
  return true;
}

void cProjectParser::ReadAfxDataMapFile(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(*this, path, lines)) return;
  static const char kBegin[] = "//{{AFX_DATA_MAP(";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsAfterBlanks(lines[i], kBegin)) continue;
    std::string name = Word(lines[i], SkipBlanks(lines[i], 0) + std::strlen(kBegin), " \t)");
    cMapInfo* cls = LookupClass(*this, name);
    if (!cls) {
      Warn(g_warnDataMapWithoutClass, "Class \"" + name + "\" not found in the project for this data map." + kNotMfc);
      continue;
    }
    for (++i; i < lines.size(); ++i) {
      int what = BlockLine(lines[i], "//}}AFX_DATA_MAP");
      if (what == 1) break;
      if (what != 2) continue;
      HwDataMapLine parsed;
      if (!ParseDataMapLine(StripLf(lines[i]), parsed)) continue;
      cDataMemberInfo* member = nullptr;
      for (auto& m : cls->dataMembers) {
        if (HwEqualNoCase(m->memberName, parsed.memberName)) {
          member = m.get();
          break;
        }
      }
      // A call for a member that no AFX_DATA block declared is dropped without a message.
      if (!member) continue;
      // Kept as read, with indentation and line feed, unlike the text that Entry produces.
      const std::string& text = lines[i];
      if (!parsed.isDdx) {
        member->hasDdv = 1;
        member->ddvLine = text;
        member->ddvCode = parsed.code;
        member->ddvFunction = parsed.function;
        member->ddvIsMaxChars = parsed.code == 39 ? 1 : 0;
        // "20" gives 20, while a symbolic constant gives 0 from atoi; its text is still in ddvLow.
        member->ddvMaxChars = parsed.code == 39 ? std::atoi(parsed.low.c_str()) : 0;
        member->ddvLow = parsed.low;
        member->ddvHigh = parsed.high;
        continue;
      }
      member->ddxSeen |= 1;
      // The first DDX call of a member decides its control id; later ones leave it alone.
      if (HwEqualNoCase(member->controlId, kHwNotSet)) member->controlId = parsed.controlId;
      // One member may have a control call and a value call, so the two are stored in separate
      // fields and neither replaces the other.
      if (HwEqualNoCase(parsed.function, "DDX_VBControl") || HwEqualNoCase(parsed.function, "DDX_Control")) {
        member->hasControlDdx = 1;
        member->controlDdxLine = text;
        member->controlDdxCode = parsed.code;
        member->controlDdxFunction = parsed.function;
      } else {
        member->hasValueDdx = 1;
        member->valueDdxLine = text;
        member->valueDdxCode = parsed.code;
        member->valueDdxFunction = parsed.function;
      }
    }
  }
}
