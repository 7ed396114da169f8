// Add Class without its window: the checks of the dialog's OK, the class generator (the class
// templates expanded into new or existing files, the include of afxdisp.h for automation classes),
// the model's update, and the object description (.odl) writer.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "dbgutil.h"
#include "hwauto.h"
#include "hwtext.h"

// ---- GUIDs ----

namespace {

using AcCoCreateGuidFn = HRESULT(WINAPI*)(GUID*);

constexpr HRESULT AckNoGuidFunction = static_cast<HRESULT>(0x80004005);

HwGuidSource g_guidSource = nullptr;

// CoCreateGuid of the component runtime, bound once; the layer resolves "ole32.dll" to its own library.
HRESULT AcBoundCoCreateGuid(GUID* guid) {
  static AcCoCreateGuidFn fn = [] {
    HMODULE module = LoadLibraryA("ole32.dll");
    return module ? reinterpret_cast<AcCoCreateGuidFn>(GetProcAddress(module, "CoCreateGuid")) : nullptr;
  }();
  if (!fn) return AckNoGuidFunction;
  return fn(guid);
}

}  // namespace

void HwSetGuidSource(HwGuidSource source) { g_guidSource = source; }

HRESULT HwCreateGuid(GUID& guid) {
  GUID made{};
  HRESULT hr = g_guidSource ? g_guidSource(&made) : AcBoundCoCreateGuid(&made);
  guid = FAILED(hr) ? GUID{} : made;
  return hr;
}

std::string HwGuidText(const GUID& g) {
  char text[40];
  snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned long>(g.Data1),
           g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
           g.Data4[7]);
  return text;
}

std::string HwGuidInitText(const GUID& g) {
  char text[128];
  snprintf(text, sizeof text,
           "0x%08x, 0x%04x, 0x%04x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x",
           static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
           g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// ---- object description file ----

namespace {

const char odlFileTemplate[] =
    "/*\r\n *$FILENAME$\r\n*/\r\n\r\n[\r\n\tuuid($DEFGUID$),\r\n\tversion(1.0)\r\n]\r\n\r\nlibrary $CLASS$Library\r\n{"
    "\r\n\timportlib(\"$IMPORTLIB$\");\r\n\r\n\t//{{AFX_ODL_CLASS\r\n\r\n\t[\r\n\t\tuuid($GUID$),\r\n\t]\r\n\tdispinterface "
    "$CLASS$\r\n\t{\r\n\t\tproperties:\r\n\t\t//\tNOTE -  Hookwright will overwrite property information here.\r\n\t\t//"
    "\t\t\tDo not edit this section.\r\n\t\t//{{AFX_ODL_PROP($CLASS$)\r\n\t\t//}}AFX_ODL_PROP\r\n\r\n\t\tmethods:\r\n\t\t"
    "//\tNOTE -  Hookwright will maintain method information here.\r\n\t\t//\t\t\tDo not edit this section.\r\n\t\t//{{"
    "AFX_ODL_METHOD($CLASS$)\r\n\t\t//}}AFX_ODL_METHOD\r\n\r\n\t}\r\n\r\n\t//}}AFX_ODL_CLASS\r\n\r\n\t[\r\n\t\tuuid("
    "$CLASSGUID$),\r\n\t]\r\n\tcoclass _$CLASS$\r\n\t{\r\n\t\tdispinterface $CLASS$;\r\n\t}\r\n}\r\n";

const char odlDispinterfaceTemplate[] =
    "\t[\r\n\t\tuuid($GUID$),\r\n\t]\r\n\tdispinterface $CLASS$\r\n\t{\r\n\tproperties:\r\n\t\t//\tNOTE -\tHookwright "
    "will overwrite property information here.\r\n\t\t//\t\t\tDo not edit this section.\r\n\t\t//{{AFX_ODL_PROP($CLASS$)"
    "\r\n\t\t//}}AFX_ODL_PROP\r\n\r\n\tmethods:\r\n\t\t//\tNOTE -\tHookwright will maintain method information here.\r\n"
    "\t\t//\t\t\tDo not edit this section.\r\n\t\t//{{AFX_ODL_METHOD($CLASS$)\r\n\t\t//}}AFX_ODL_METHOD\r\n\r\n\t}\r\n"
    "\r\n";

std::string AcFileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string AcWithExtension(const std::string& path, const char* extension) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/:");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
  return path.substr(0, dot) + extension;
}

}  // namespace

cOdlWriter::cOdlWriter(iHookwrightHost& host, const std::string& projectPath, bool stdole32)
    : odlPath(AcWithExtension(projectPath, ".odl")), useStdole32(stdole32 ? 1 : 0), m_host(host) {}

void cOdlWriter::Expand(const char* templ, std::string& out) {
  out.clear();
  for (const char* p = templ; *p;) {
    const char* dollar = std::strchr(p, '$');
    if (!dollar) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(dollar - p));
    const char* close = std::strchr(dollar + 1, '$');
    if (!close) {
      out += dollar;
      break;
    }
    std::string name(dollar + 1, static_cast<size_t>(close - dollar - 1));
    if (name == "CLASS") {
      out += className;
    } else if (name == "FILENAME") {
      out += AcFileNamePart(odlPath);
    } else if (name == "GUID") {
      GUID g{};
      HRESULT hr = HwCreateGuid(g);
      if (FAILED(hr)) {
        char text[96];
        snprintf(text, sizeof text, "Error: Failed to create GUID. CoCreateGuid() returned %lx",
                 static_cast<unsigned long>(static_cast<uint32_t>(hr)));
        m_host.ShowMessage(kHwCaption, text, MB_OK | MB_ICONINFORMATION);
      }
      out += HwGuidText(g);
    } else if (name == "IMPORTLIB") {
      out += useStdole32 ? "stdole32.tlb" : "stdole.tlb";
    } else if (name == "DEFGUID") {
      out += HwGuidText(libraryGuid);
    } else if (name == "CLASSGUID") {
      out += HwGuidText(classGuid);
    } else {  // not a placeholder: copied as it stands
      out.append(dollar, static_cast<size_t>(close - dollar));
      p = close;
      continue;
    }
    p = close + 1;
  }
}

int cOdlWriter::FindClassEnd(const std::string& text, long& at) {
  CTextLexer lexer(text);
  long candidate = 0;
  char item[CLexer::kItemText];
  for (;;) {
    int t = lexer.ReadItem(item);
    if (t == ltEnd) return 0;
    if (t == ltNewLine) candidate = lexer.offset;
    if (t == ltBlockEnd) {
      lexer.NextTokenText(item);
      if (std::strcmp(item, "AFX_ODL_CLASS") == 0) {
        at = candidate;
        return 1;
      }
    }
  }
}

int cOdlWriter::WriteNewFile(const std::string& name, const GUID& cls, const GUID& library) {
  className = name;
  classGuid = cls;
  libraryGuid = library;
  std::string text;
  Expand(odlFileTemplate, text);
  return HwReplaceFile(odlPath, text, problem) ? 1 : 0;
}

int cOdlWriter::AddClass(const std::string& name, const GUID& cls) {
  className = name;
  problem.clear();
  cFileEditList edits(odlPath);
  if (!edits.readable) {
    GUID library{};
    if (FAILED(HwCreateGuid(library))) return 0;
    return WriteNewFile(name, cls, library);
  }
  long at = 0;
  if (FindClassEnd(edits.Original(), at)) {
    classGuid = cls;
    std::string text;
    Expand(odlDispinterfaceTemplate, text);
    edits.AddEdit(static_cast<int32_t>(at), 0, text.data(), static_cast<int32_t>(text.size()));
  }
  return edits.Commit(&problem) ? 1 : 0;
}

// ---- the class generator ----

namespace {

// An existing file's text with `added` at its end: in front of a Ctrl-Z (text behind one is never
// read), after a line end of its own when the last line has none, with the file's line ends.
std::string AcAppended(const std::string& existing, const std::string& added) {
  size_t z = existing.find('\x1a');
  std::string head = z == std::string::npos ? existing : existing.substr(0, z);
  std::string tail = z == std::string::npos ? std::string() : existing.substr(z);
  bool lfOnly = HwUsesBareLineFeeds(head);
  std::string text = head;
  if (!head.empty() && head.back() != '\n') text += lfOnly ? "\n" : "\r\n";
  return text + HwWithLineEnds(added, lfOnly) + tail;
}

bool AcIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool AcIsDigit(char c) { return c >= '0' && c <= '9'; }
bool AcIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool AcIsLegalClassName(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && AcIsSpace(name[i])) ++i;
  if (i == name.size() || !(AcIsLetter(name[i]) || name[i] == '_')) return false;
  while (i < name.size() && (AcIsLetter(name[i]) || AcIsDigit(name[i]) || name[i] == '_')) ++i;
  while (i < name.size() && AcIsSpace(name[i])) ++i;
  return i == name.size();
}

bool AcIsLegalExternalName(const std::string& name) {
  if (name.empty() || !AcIsLetter(name[0])) return false;
  for (char c : name)
    if (!AcIsLetter(c) && !AcIsDigit(c)) return false;
  return true;
}

bool AcExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string AcDirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string AcAbsolute(const std::string& name, const std::string& dir) {
  if (HwIsFullPath(name) || dir.empty()) return name;
  return dir + "\\" + name;
}

}  // namespace

bool cClassGenerator::PrepareFiles(const std::string& header, const std::string& source,
                                   const std::string& projectPath) {
  newFiles = 0;
  if (header.empty() || source.empty()) return false;
  if (!projectPath.empty()) projectDir = AcDirectoryOf(projectPath);
  std::string* targets[2] = {&headerPath, &sourcePath};
  const std::string* names[2] = {&header, &source};
  for (int i = 0; i < 2; ++i) {
    // Relative names are the project directory's (the process's own directory never changes).
    std::string path = AcAbsolute(*names[i], projectDir);
    if (!AcExists(path)) {
      newFiles |= 1 << i;
    } else {
      DWORD attributes = GetFileAttributesA(path.c_str());
      if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
        problem = "Error : " + path + " cannot be written.";
        return false;
      }
    }
    *targets[i] = path;
  }
  context.SetFiles(headerPath.c_str(), sourcePath.c_str(), projectPath.c_str());
  return true;
}

bool cClassGenerator::AppendAfxdispInclude(const std::string& stdafxPath) {
  std::string text;
  if (!HwReadFile(stdafxPath, text)) {
    m_host.ShowMessage(kHwCaption, "File open error : Can not open stdafx.h for writing.", MB_OK);
    return false;
  }
  std::string why;
  if (!HwReplaceFile(stdafxPath, AcAppended(text, "#include <afxdisp.h>\n"), why)) {
    DWORD attributes = GetFileAttributesA(stdafxPath.c_str());
    bool opened = why.find("work file") == std::string::npos && !(attributes & FILE_ATTRIBUTE_READONLY);
    m_host.ShowMessage(kHwCaption,
                       opened ? "I/O Error : Error writing to file." : "File open error : Can not open stdafx.h for writing.",
                       MB_OK);
    return false;
  }
  return true;
}

bool cClassGenerator::EnsureAfxdispInclude() {
  std::string dir = context.projectFile.empty() ? projectDir : AcDirectoryOf(context.projectFile);
  std::string path = dir.empty() ? std::string("stdafx.h") : dir + "\\stdafx.h";
  std::string raw;
  if (!AcExists(path) || !HwReadFile(path, raw)) {
    m_host.ShowMessage(kHwCaption, "Error : Can not find stdafx.h.", MB_OK);
    return false;
  }
  for (const std::string& line : HwTextLines(raw)) {
    size_t i = hwtext::SkipBlanks(line, 0);
    if (line.compare(i, 8, "#include") != 0) continue;
    i = hwtext::SkipBlanks(line, i + 8);
    std::string word = hwtext::Word(line, i, " \t");
    if (word == "<afxdisp.h>" || word == "\"afxdisp.h\"") return true;
  }
  return AppendAfxdispInclude(path);
}

bool cClassGenerator::Generate(int typeIndex, const std::string& name, uint32_t switches, const char* dialogId,
                               const char* externalName, const char* classIdText) {
  if (headerPath.empty() || sourcePath.empty()) return false;
  if ((switches & tsAutomation) && !EnsureAfxdispInclude()) return false;
  switches |= tsComments;
  const sClassTypeInfo& row = GetClassTypeInfo(typeIndex);
  context.className = name.c_str();
  context.baseName = row.className;
  context.kindText = row.kindText;
  context.dialogId = dialogId;
  context.externalName = externalName;
  context.classIdText = classIdText;
  // The project's own header, when there is one beside the project file.
  std::string include;
  if (!context.projectFile.empty()) {
    std::string projectHeader = AcWithExtension(context.projectFile, ".h");
    if (AcExists(projectHeader)) include = "#include \"" + AcFileNamePart(projectHeader) + "\"\n";
  }
  context.includeLine = include.empty() ? nullptr : include.c_str();

  bool ok = true;
  std::string headerText, sourceText;
  context.switches = switches | ((newFiles & 1) ? uint32_t{tsNewFile} : 0u);
  if (!context.ExpandLines(ClassHeaderTemplate(typeIndex), headerText, 0)) ok = false;
  if (ok) {
    context.switches = switches | ((newFiles & 2) ? uint32_t{tsNewFile} : 0u);
    if (!context.ExpandLines(ClassSourceTemplate(typeIndex), sourceText, 0)) ok = false;
  }
  context.className = context.baseName = context.kindText = nullptr;
  context.dialogId = context.externalName = context.classIdText = context.includeLine = nullptr;
  if (!ok) {
    problem = "Error : the class template could not be expanded.";
    return false;
  }
  std::string oldHeader, oldSource;
  if (!(newFiles & 1) && !HwReadFile(headerPath, oldHeader)) return false;
  if (!(newFiles & 2) && !HwReadFile(sourcePath, oldSource)) return false;
  // The header and the implementation file may be one file.
  if (HwEqualNoCase(headerPath, sourcePath))
    return HwReplaceFile(headerPath, AcAppended(oldHeader, headerText + sourceText), problem);
  return HwReplaceFiles({{headerPath, AcAppended(oldHeader, headerText)}, {sourcePath, AcAppended(oldSource, sourceText)}},
                        problem);
}

// ---- Add Class ----

uint64_t HwFreeKilobytes(const std::string& folder) {
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (folder.empty() || !GetDiskFreeSpaceA(folder.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return UINT64_MAX;
  return (uint64_t{freeClusters} * sectorsPerCluster * bytesPerSector) >> 10;
}

std::string HwProposedClassName(int typeIndex) {
  std::string base = GetClassTypeName(typeIndex);
  return "CTest" + (base.empty() ? std::string() : base.substr(1));
}

std::string HwCheckNewClass(const cProjectParser& project, const HwNewClass& choice, int& focus) {
  focus = 0;
  if (choice.typeIndex < 0 || choice.typeIndex > 15) return "Please select a base class first";
  focus = 10207;
  if (choice.className.empty()) return "Please provide a name for the class first.";
  if (!AcIsLegalClassName(choice.className)) return "Please provide a legal class name first.";
  if (choice.className == GetClassTypeName(choice.typeIndex)) return "Please change the class name first.";
  for (const auto& c : project.classes)
    if (HwEqualNoCase(c->className, choice.className))
      return "This class name is already in use. Please choose another class name.";
  for (const auto& s : project.states)
    if (HwEqualNoCase(s->className, choice.className))
      return "This class name is already in use. Please choose another class name.";
  bool creatable = choice.automation && choice.creatable && ClassTypeAllowsCreatable(choice.typeIndex);
  focus = 10214;
  if (creatable && !AcIsLegalExternalName(choice.externalName)) return "Invalid External Name. Please correct it first.";
  focus = 0;
  return "";
}

std::string HwNewClassSource(const cProjectParser& project, const HwNewClass& choice) {
  return project.MakeProjectPath(choice.fileName.empty() ? choice.className + ".cpp" : choice.fileName);
}

int HwAddClass(cProjectParser& project, const HwNewClass& choice, std::string* sourcePath) {
  auto say = [&](const std::string& text, unsigned buttons = MB_OK) { return project.Message(text, buttons); };
  int focus = 0;
  std::string refusal = HwCheckNewClass(project, choice, focus);
  if (!refusal.empty()) {
    say(refusal);
    return 0;
  }
  const bool automation = choice.automation && ClassTypeAllowsAutomation(choice.typeIndex);
  const bool creatable = automation && choice.creatable && ClassTypeAllowsCreatable(choice.typeIndex);
  std::string dialogId;
  if (ClassTypeNeedsDialog(choice.typeIndex)) {
    bool waiting = false;
    for (const auto& d : project.dialogs)
      if (d->className == kHwNotSet) waiting = true;
    if (!choice.dialogId.empty()) {
      dialogId = choice.dialogId;
    } else if (waiting) {
      say("Please select a dialog id first.");
      return 0;
    } else {
      if (say("Note: you should go to Formwright, add the dialog resource, and then use the \"Add Class\" function "
              "again.  Otherwise, the dialog class will be created with an invalid ID.  Continue anyway?",
              MB_YESNO) != IDYES)
        return 0;
      dialogId = "0 /* IDD_HOOKWRIGHT_UNDEFINED */";
    }
  }
  if (HwFreeKilobytes(project.projectDir) < 3) {
    say("Error : Insufficient disk space. Please free up disk space on this drive and try again.",
        MB_OK | MB_ICONINFORMATION);
    return 0;
  }

  std::string source = choice.fileName.empty() ? choice.className + ".cpp" : choice.fileName;
  std::string header = AcWithExtension(source, ".h");
  cClassGenerator generator(project.Host());
  generator.projectDir = project.projectDir;
  auto failed = [&] {
    if (!generator.problem.empty()) say(generator.problem);
    say("Class generation failed.");
    return -1;
  };
  if (!generator.PrepareFiles(header, source, project.projectPath)) return failed();

  uint32_t switches = (creatable ? uint32_t{tsCreatable} : 0u) | (automation ? uint32_t{tsAutomation} : 0u);
  GUID guid{};
  if (automation && FAILED(HwCreateGuid(guid))) {
    say("Unable to generate OLE Class ID");
    guid = GUID{};
  }
  std::string classId = creatable ? HwGuidInitText(guid) : std::string();
  if (!generator.Generate(choice.typeIndex, choice.className, switches, dialogId.empty() ? nullptr : dialogId.c_str(),
                          creatable ? choice.externalName.c_str() : nullptr, creatable ? classId.c_str() : nullptr))
    return failed();

  if (project.useClassListFile) {
    auto state = std::make_unique<cStateFileInfo>();
    state->className = choice.className;
    state->sourceFile = generator.sourcePath;
    state->headerFile = generator.headerPath;
    project.states.push_back(std::move(state));
    ++project.stateCount;
    project.WriteClassListFile();
  }
  if (!dialogId.empty()) {
    for (auto& d : project.dialogs)
      if (d->dialogId == dialogId) {
        d->className = choice.className;
        break;
      }
  }
  if (automation) {
    cOdlWriter odl(project.Host(), project.projectPath, choice.platformWord == 5 || choice.platformWord == 6);
    // Without a library GUID nothing is written (CoCreateGuid's failure was reported above).
    if (!odl.AddClass(choice.className, guid) && !odl.problem.empty()) say(odl.problem);
  }
  if (sourcePath) *sourcePath = generator.sourcePath;
  project.ReparseFile(generator.sourcePath);
  project.Host().OpenSourceFile(generator.sourcePath);
  project.Host().OpenSourceFile(generator.headerPath);
  return 1;
}
