// hwcli: the class wizard's engine driven from the command line (a test program). Every message
// box prints as "MSG <caption>|<text>|<buttons>" and takes its answer from --answer=; internal
// errors print as "ASSERT <text>".
//
//   hwcli [options] dump <prj> [--select]
//   hwcli [options] add-handler <prj> <class> <objectId|-> <message> [name]
//   hwcli [options] delete-handler <prj> <class> <function>
//   hwcli [options] add-member <prj> <class> <controlId> <member> control|value <type> [max | min max]
//   hwcli [options] save <prj>
//   hwcli [options] check <prj> [touch|delete <file>]
//   hwcli [options] expand <template> [name=value ...] [o c n s]
//   hwcli [options] db count | find <name> | macro <text> | entry <n> | text <file> [entries]
//   hwcli [options] add-class <prj> <base> <class> [dialogId] [--file=name.cpp] [--automation]
//                   [--creatable=<external name>] [--platform=<word>]
//   hwcli [options] lex <file> [items]        the scanner's tokens (or ReadItem's items) of a file
//   hwcli [options] edit <file> <offset>,<remove>,<text> ...   the edit list applied to a file
//   hwcli [options] odl-add <prj> <class> [--platform=<word>]  a class added to the project's .odl
//   hwcli [options] dispatch <prj> <class>    the class's dispatch model
//   hwcli [options] add-method <prj> <class> <external> <internal> <return type> ['<type> <name>' ...]
//   hwcli [options] add-property <prj> <class> variable|getset <external> <type> [member|get [set]]
//   hwcli [options] delete-entry <prj> <class> <row> ...  rows of the entry list, deleted in turn
//   hwcli [options] typelib <file.tlb>        the dispatch interfaces of a type library and their members
//   hwcli [options] client <prj> <file.tlb> <header> <implementation> [class ...]  wrapper classes
// options: --answer=OK,Cancel,...  --cancel-name  --fixed-guids[=N] (GUIDs counted up from N+1)
//          --no-guid (every new GUID fails)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbgutil.h"
#include "hookwright.h"
#include "hwauto.h"

namespace {

// Filled once from the command line, before any command runs, and consumed front to back by
// ShowMessage. An empty entry is a valid answer and means the positive button.
std::vector<std::string> g_answers;
// Moves on by one for each box shown while answers remain, even when the answer doesn't fit the
// buttons of that box. The list therefore has to be written in the order in which the boxes
// appear.
size_t g_nextAnswer = 0;
bool g_cancelName = false;
// Set by add-handler when a name is given as its last argument. While it is empty, AskFunctionName
// accepts the name the engine proposes.
std::string g_chosenName;

// Keeps a value on one output line. A backslash in the input is copied as it is, so a printed \n
// may stand for a line feed or for those two characters.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

std::string Leaf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class CliHost : public iHookwrightHost {
 public:
  int ShowMessage(const char* caption, const char* text, unsigned buttons) override {
    // The low four bits hold the button set; icon and default button flags lie above them.
    // MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 4, MB_YESNO.
    unsigned type = buttons & 0xF;
    const char* names = type == MB_OKCANCEL ? "OK,Cancel" : type == MB_YESNO ? "Yes,No" : "OK";
    printf("MSG %s|%s|%s\n", caption ? caption : "", Escape(text ? text : "").c_str(), names);
    // Once the list is used up, an empty answer is taken, which leads to the positive result
    // below.
    std::string answer = g_nextAnswer < g_answers.size() ? g_answers[g_nextAnswer++] : "";
    // A refusal counts only where the box has that button, and the spelling must match exactly.
    // "No" given to an OK/Cancel box falls through and returns IDOK.
    if (answer == "Cancel" && type == MB_OKCANCEL) return IDCANCEL;
    if (answer == "No" && type == MB_YESNO) return IDNO;
    return type == MB_YESNO ? IDYES : IDOK;
  }
  // The name given on the command line replaces the proposed one, as the Function Name dialog would.
  bool AskFunctionName(std::string& name) override {
    // Cancelling is tested first, so --cancel-name wins over a name given to add-handler. The
    // proposed name is left unchanged in that case.
    if (g_cancelName) {
      printf("NAME %s -> cancelled\n", name.c_str());
      return false;
    }
    if (!g_chosenName.empty()) {
      printf("NAME %s -> %s\n", name.c_str(), g_chosenName.c_str());
      name = g_chosenName;
    } else {
      printf("NAME %s\n", name.c_str());
    }
    return true;
  }
  void OpenSourceFile(const std::string& path) override { printf("RELOAD %s\n", Leaf(path).c_str()); }
  void OpenFileAtSelection(const std::string& path, const std::string& search) override {
    printf("OPEN %s at %s\n", Leaf(path).c_str(), search.c_str());
  }
};

// FixedGuid raises the count before using it, so a start value of 100 makes the first GUID carry
// 101.
unsigned g_guidCount = 0;

// Counted GUIDs of version 4's shape, so that transcripts stay the same from run to run.
HRESULT FixedGuid(GUID* g) {
  *g = GUID{};
  // Data1 takes the whole count and is what keeps the GUIDs distinct. The last byte below holds
  // only the low eight bits, so for count 300 it is 0x2C. The first GUID is
  // 00000001-0000-4000-8000-000000000001.
  g->Data1 = ++g_guidCount;
  // The top hex digit of Data3 is the version; the top two bits of the first Data4 byte, binary 10
  // in 0x80, are the variant.
  g->Data3 = 0x4000;
  g->Data4[0] = 0x80;
  g->Data4[7] = static_cast<unsigned char>(g_guidCount);
  return S_OK;
}

// The code has its top bit set, so FAILED() is true for it. The caller's GUID is not written.
HRESULT NoGuid(GUID*) { return static_cast<HRESULT>(0x80004005); }

// Prints to stdout like the message boxes, so that both stand in one transcript. The other two
// arguments are dropped.
void PrintAssert(const char* text, const char*, long) { printf("ASSERT %s\n", text ? text : ""); }

// The quotes make empty strings and leading or trailing blanks visible in the output. Quotes
// inside the value are not marked.
std::string Q(const std::string& s) { return "\"" + Escape(s) + "\""; }

// Prints the project's lists in their stored order and changes nothing. It can be called after a
// failed load too, where it shows what the parser holds at that point.
void Dump(cProjectParser& p) {
  printf("useClassListFile %d stateCount %d assocDialogCount %d\n", p.useClassListFile, p.stateCount,
         p.assocDialogCount);
  for (auto& f : p.files) printf("file %s isSource %d exists %d\n", f->fileName.c_str(), f->isSource, f->exists);
  for (auto& d : p.dialogs) {
    printf("dialog %s class %s\n", d->dialogId.c_str(), Q(d->className).c_str());
    for (auto& c : d->controls) printf("  control %s kind %d\n", Q(c->controlId).c_str(), c->kind);
  }
  for (const std::string& id : p.commandIds) printf("commandId %s\n", id.c_str());
  for (auto& c : p.classes) {
    printf("class %s base %s header %s source %s dialogId %s hasDialogResource %d files %s\n", c->className.c_str(),
           Q(c->baseClassName).c_str(), Q(c->headerFile).c_str(), Q(c->sourceFile).c_str(), Q(c->dialogId).c_str(),
           c->hasDialogResource, Q(c->FileNamesText()).c_str());
    for (auto& e : c->prototypes) printf("  prototype %s matched %d\n", Q(e->text).c_str(), e->matched);
    for (auto& e : c->mapEntries) printf("  mapEntry %s handled %d\n", Q(e->text).c_str(), e->handled);
    for (auto& m : c->methods)
      printf("  method kind %d key %s prototype %s mapEntry %s macro %s objectId %s notifyCode %s handler %s "
             "override %d messageIndex %d\n",
             m->kind, Q(m->key).c_str(), Q(m->prototype).c_str(), Q(m->mapEntry).c_str(), Q(m->macro).c_str(),
             Q(m->objectId).c_str(), Q(m->notifyCode).c_str(), Q(m->handlerName).c_str(), m->override,
             m->messageIndex);
    for (auto& d : c->dataMembers) {
      printf("  member %s type %s init %d %s string %d control %s seen %d\n", Q(d->memberName).c_str(),
             Q(d->typeName).c_str(), d->hasInitialValue, Q(d->initialValue).c_str(), d->initialIsString,
             Q(d->controlId).c_str(), d->ddxSeen);
      // The three exchange lines are printed only when their own flag is set, so a missing line
      // means that the member has no such entry. The same holds for the control and ddv lines
      // below.
      if (d->hasValueDdx)
        printf("    value %s code %d line %s\n", d->valueDdxFunction.c_str(), d->valueDdxCode, Q(d->valueDdxLine).c_str());
      if (d->hasControlDdx)
        printf("    control %s code %d line %s\n", d->controlDdxFunction.c_str(), d->controlDdxCode,
               Q(d->controlDdxLine).c_str());
      if (d->hasDdv)
        printf("    ddv %s code %d maxChars %d/%d low %s high %s line %s\n", d->ddvFunction.c_str(), d->ddvCode,
               d->ddvIsMaxChars, d->ddvMaxChars, Q(d->ddvLow).c_str(), Q(d->ddvHigh).c_str(), Q(d->ddvLine).c_str());
    }
  }
  for (auto& s : p.states)
    printf("state %s,%s,%s\n", s->className.c_str(), s->sourceFile.c_str(), s->headerFile.c_str());
}

// Returns 2, so that a caller can tell a wrong command line from a command that failed, which
// returns 1. The text goes to stderr and stays out of the transcript on stdout.
int Usage() {
  fprintf(stderr,
          "usage: hwcli [--answer=OK,Cancel,...] [--cancel-name] dump|add-handler|delete-handler|add-member|save|"
          "check|expand|db ...\n");
  return 2;
}

// Unlike the usage text, the reason goes to stdout, where it becomes part of the transcript.
// Callers return its value as the exit status.
int Fail(const std::string& why) {
  printf("error: %s\n", why.c_str());
  return 1;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 't' || s[i + 1] == '\\')) {
      out += s[i + 1] == 'n' ? '\n' : s[i + 1] == 't' ? '\t' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

int Expand(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  cTemplateContext context;
  std::string templ = Unescape(args[0]);
  // Sized once for all arguments, because pointers into these strings are handed to the context
  // below. Growing the vector during the loop could move the strings and leave those pointers
  // dangling before the template is expanded.
  std::vector<std::string> values(args.size());
  std::string header, source, project;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    size_t eq = a.find('=');
    // An argument without an equals sign is a run of switch letters, so "oc" and the two arguments
    // "o c" set the same bits. One unknown letter ends the command before anything is expanded.
    if (eq == std::string::npos) {
      for (char c : a) {
        if (c == 'o') context.switches |= tsAutomation;
        else if (c == 'c') context.switches |= tsCreatable;
        else if (c == 'n') context.switches |= tsNewFile;
        else if (c == 's') context.switches |= tsComments;
        else return Fail(std::string("unknown switch ") + c);
      }
      continue;
    }
    std::string key = a.substr(0, eq);
    // Only the first equals sign divides, so the value may hold more of them: "include=a=b" gives
    // the key "include" and the value "a=b".
    values[i] = a.substr(eq + 1);
    const char* v = values[i].c_str();
    if (key == "class") context.className = v;
    else if (key == "base") context.baseName = v;
    else if (key == "header") header = values[i];
    else if (key == "source") source = values[i];
    else if (key == "project") project = values[i];
    else if (key == "dialog") context.dialogId = v;
    else if (key == "external") context.externalName = v;
    else if (key == "include") context.includeLine = v;
    else if (key == "kind") context.kindText = v;
    else if (key == "classid") context.classIdText = v;
    else return Fail("unknown field " + key);
  }
  // Called after the loop because the three names may come in any order among the arguments. A
  // name that was not given is passed as an empty string.
  context.SetFiles(header.c_str(), source.c_str(), project.c_str());
  std::string out;
  int ok = context.Expand(templ.c_str(), out, 0);
  // The result of the expansion is printed rather than turned into an exit status; the command
  // returns 0 whatever it is.
  printf("result %d\n%s", ok, out.c_str());
  if (!out.empty() && out.back() != '\n') printf("\n");
  return 0;
}

// The index must lie within the database, as nothing is checked here. Callers pass it only after a
// search returned no negative value or after a range test. The strings are printed counting from
// 1, so t1 is e.t[0].
void PrintEntry(int index) {
  const sAfxMessageEntry& e = GetAfxMessageDatabase()[static_cast<size_t>(index)];
  printf("entry %d kind %d", index, e.kind);
  for (int i = 0; i < 8; ++i) printf(" t%d %s", i + 1, Q(e.t[i]).c_str());
  printf("\n");
}

int Db(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::vector<sAfxMessageEntry>& db = GetAfxMessageDatabase();
  if (args[0] == "count") {
    // Has 22 slots so that kinds 1 to 21 can serve as the index directly; slot 0 stays unused. An
    // entry of a kind outside that range is counted only in the total.
    int byKind[22] = {};
    std::map<std::string, int> names;
    for (const sAfxMessageEntry& e : db) {
      if (e.kind >= 1 && e.kind <= 21) ++byKind[e.kind];
      ++names[e.t[0]];
    }
    printf("entries %zu records %zu\n", db.size(), AfxMessageRecords().size());
    for (int k = 1; k <= 21; ++k)
      if (byKind[k]) printf("kind %d: %d\n", k, byKind[k]);
    // Looking up a name that the database lacks creates it in the map with a count of 0, so such a
    // name is still printed.
    for (const char* nm : {"NM_OUTOFMEMORY", "NM_CLICK", "NM_DBLCLK", "NM_RETURN", "NM_RCLICK", "NM_RDBLCLK",
                           "NM_SETFOCUS", "NM_KILLFOCUS"})
      printf("%s: %d\n", nm, names[nm]);
    return 0;
  }
  if (args[0] == "find" && args.size() == 2) {
    // A negative index means not found. That is printed as a result and the command still returns
    // 0.
    int i = FindAfxMessageByName(args[1]);
    printf("find %s -> %d\n", args[1].c_str(), i);
    if (i >= 0) PrintEntry(i);
    return 0;
  }
  if (args[0] == "macro" && args.size() == 2) {
    int i = FindAfxMessageByMacro(args[1]);
    printf("macro %s -> %d\n", args[1].c_str(), i);
    if (i >= 0) PrintEntry(i);
    return 0;
  }
  if (args[0] == "entry" && args.size() == 2) {
    int i = std::atoi(args[1].c_str());
    if (i < 0 || static_cast<size_t>(i) >= db.size()) return Fail("no entry " + args[1]);
    PrintEntry(i);
    return 0;
  }
  if (args[0] == "text" && args.size() >= 2) {
    // The database text of the first n entries (all by default), as a replacement resource holds it.
    std::vector<uint8_t> text = BuildAfxMessageText();
    if (args.size() == 3) {
      size_t keep = static_cast<size_t>(std::atoi(args[2].c_str()));
      size_t at = 0;
      // Each entry is two bytes followed by eight strings that end in a zero byte, so even one
      // with only empty strings takes ten bytes. The loop steps over whole entries and stops when
      // no more than two bytes remain, so asking for too many entries is harmless here.
      for (size_t n = 0; n < keep && at + 2 < text.size(); ++n) {
        at += 2;
        // Finds the zero that ends the string and adds 1 to stand on the first byte after it.
        for (int t = 0; t < 8; ++t) at = static_cast<size_t>(std::find(text.begin() + static_cast<long>(at), text.end(), 0) - text.begin()) + 1;
      }
      text.resize(at);
      // The shortened text is closed with two 0xFF bytes after the last kept entry. A count of 0
      // therefore writes a file of just these two bytes.
      text.push_back(0xFF);
      text.push_back(0xFF);
    }
    // Binary mode, so that no byte of the data is changed by newline translation.
    FILE* f = fopen(args[1].c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) return Fail("cannot write " + args[1]);
    fclose(f);
    printf("wrote %zu bytes\n", text.size());
    return 0;
  }
  return Usage();
}

// Indexed by the token number, so the order must follow the scanner's token values exactly. "14"
// and "16" hold the places of two numbers without a name here; dropping them would shift the later
// names.
const char* const kTokenNames[] = {
    "ltEnd", "ltLineComment", "ltCommentOpen", "ltCommentClose", "ltColon", "ltSemicolon", "ltScope", "ltClass",
    "ltAccess", "ltOpenBrace", "ltCloseBrace", "ltOpenParen", "ltCloseParen", "ltQuote", "14", "ltNewLine", "16",
    "ltEnum", "ltStruct", "ltUnion", "ltIf", "ltElse", "ltEndif", "ltComma", "ltBlockBegin", "ltBlockEnd",
    "ltConstCyFarRef", "ltConstVariantFarRef", "ltShortFarPtr", "ltLongFarPtr", "ltFloatFarPtr", "ltDoubleFarPtr",
    "ltCyFarPtr", "ltDateFarPtr", "ltBstrFarPtr", "ltDispatchFarPtr", "ltScodeFarPtr", "ltBoolFarPtr",
    "ltVariantFarPtr", "ltUnknownFarPtr", "ltString", "ltMacroEmpty", "ltMacroString", "ltMacroExpr", "ltMacroClause",
    "ltMacroResource", "ltWord"};

int Lex(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  HANDLE h = CreateFileA(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail("cannot open " + args[0]);
  const bool items = args.size() > 1 && args[1] == "items";
  CFileLexer lexer(h);
  for (;;) {
    // Cleared on each turn, so a token for which the scanner writes no text prints as an empty
    // string instead of repeating the previous one.
    char text[CLexer::kItemText] = "";
    int t = items ? lexer.ReadItem(text) : lexer.NextTokenText(text);
    printf("%d %s line %d offset %ld %s\n", t, kTokenNames[t], lexer.lineNumber, lexer.offset, Q(text).c_str());
    // Tested after printing, so the end token is the last row of the listing. It is the only way
    // out of the loop.
    if (t == ltEnd) break;
  }
  CloseHandle(h);
  if (lexer.failed) printf("scan failed\n");
  return 0;
}

int Edit(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  cFileEditList edits(args[0]);
  if (!edits.readable) return Fail("cannot read " + args[0]);
  for (size_t i = 1; i < args.size(); ++i) {
    // Only the first two commas divide, so the text may contain commas: "10,3,a,b" has offset 10,
    // removes 3 and inserts "a,b". When the first comma is missing, c2 takes over npos, and the
    // one test below catches both cases.
    size_t c1 = args[i].find(','), c2 = c1 == std::string::npos ? c1 : args[i].find(',', c1 + 1);
    if (c2 == std::string::npos) return Usage();
    std::string text = Unescape(args[i].substr(c2 + 1));
    edits.AddEdit(std::atoi(args[i].substr(0, c1).c_str()), std::atoi(args[i].substr(c1 + 1, c2 - c1 - 1).c_str()),
                  text.data(), static_cast<int32_t>(text.size()));
  }
  std::string problem;
  // Edits are only collected until here. A malformed argument returns before this call, so the
  // list is then not committed at all, not even the edits already added.
  if (!edits.Commit(&problem)) return Fail(problem);
  printf("committed %zu edits\n", args.size() - 1);
  return 0;
}

int TypeLib(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  CliHost host;
  cTypeLibReader reader(host);
  std::unique_ptr<cDispatchMapList> maps = reader.ReadClasses(args[0]);
  if (!maps) return Fail("cannot read " + args[0]);
  for (auto& m : maps->maps) {
    printf("dispinterface %s index %d\n", m->className.c_str(), m->typeInfoIndex);
    // The list from ReadClasses names the interfaces; the members are read for one interface at a
    // time, just before its entries are printed.
    reader.ReadMembers(*m);
    for (auto& e : m->entries) {
      std::string params;
      // The parameter list is a pointer that may be null, in which case nothing is added to the
      // row.
      if (e->params)
        for (const cDispatchParam& p : *e->params) params += std::string(" ") + ArgVtsName(p.code) + ":" + p.name;
      // The id passes through a 32-bit unsigned type, so a negative one prints as eight hex
      // digits: -4 gives 0xfffffffc.
      printf("  %s %s id %#lx invoke %d vt 0x%x %s%s\n", e->kind == dkProperty ? "property" : e->kind == dkFunction ? "method" : "accessor",
             e->externalName.c_str(), static_cast<unsigned long>(static_cast<uint32_t>(e->dispId)), e->invokeKind, e->vt,
             VtName(e->vt), params.c_str());
    }
  }
  return 0;
}

// Returns the index of the first method whose prototype or stored handler name matches, or
// methods.size() when none does, which the caller must test before using it. The name in a
// prototype is the word before the first parenthesis: "afx_msg void OnOK();" gives "OnOK". A star
// also ends the search backwards, so "CWnd *Find()" gives "Find".
size_t FindMethod(const cMapInfo& cls, const std::string& function) {
  for (size_t i = 0; i < cls.methods.size(); ++i) {
    const cMethodInfo& m = *cls.methods[i];
    std::string p = m.prototype;
    size_t paren = p.find('(');
    std::string name;
    if (paren != std::string::npos) {
      size_t start = p.find_last_of(" \t*", paren - 1);
      name = p.substr(start == std::string::npos ? 0 : start + 1, paren - (start == std::string::npos ? 0 : start + 1));
    }
    if (name == function || m.handlerName == function) return i;
  }
  return cls.methods.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Options recognised here may stand anywhere, as they are removed before the command is
    // picked; other words starting with dashes are left for the commands.
    if (a.rfind("--answer=", 0) == 0) {
      std::string list = a.substr(9);
      size_t start = 0;
      // The comparison includes the end of the list so that an empty last piece counts: "OK,"
      // gives "OK" and an empty answer, and "OK,,Cancel" gives three answers.
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        g_answers.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a.rfind("--fixed-guids", 0) == 0) {
      // The option name is 13 characters long, so the equals sign is at index 13 and the number
      // starts at 14. Without a number the count keeps its present value.
      if (a.size() > 14 && a[13] == '=') g_guidCount = static_cast<unsigned>(std::atoi(a.c_str() + 14));
      HwSetGuidSource(FixedGuid);
    } else if (a == "--no-guid") {
      HwSetGuidSource(NoGuid);
    } else if (a == "--cancel-name") {
      g_cancelName = true;
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return Usage();
  SetLogHook(PrintAssert);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // These five commands need no project and must be handled before the load below, which would
  // take their first argument for a project file.
  if (command == "expand") return Expand(rest);
  if (command == "db") return Db(rest);
  if (command == "lex") return Lex(rest);
  if (command == "typelib") return TypeLib(rest);
  if (command == "edit") return Edit(rest);
  if (rest.empty()) return Usage();

  CliHost host;
  cProjectParser project(host);
  const std::string prj = rest[0];
  // A failed load still prints the parser's state, so the transcript shows how far it got, and
  // then returns 1.
  if (!project.LoadProject(prj)) {
    printf("load failed\n");
    Dump(project);
    return 1;
  }
  if (command == "dump") {
    if (rest.size() > 1 && rest[1] == "--select") {
      std::vector<std::string> names;
      // The names are copied first, so the loop that selects each class doesn't depend on
      // project.states staying unchanged during those calls.
      for (auto& s : project.states) names.push_back(s->className);
      for (const std::string& n : names) project.SelectClass(n);
    }
    Dump(project);
    return 0;
  }
  if (command == "save") {
    bool ok = project.SaveAll();
    printf("save %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
  }
  if (command == "check") {
    if (rest.size() == 3) {
      std::string target = project.MakeProjectPath(rest[2]);
      if (rest[1] == "touch") {
        // A new time of last write, the size unchanged.
        HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME t;
        GetSystemTimeAsFileTime(&t);
        ULARGE_INTEGER later;
        later.LowPart = t.dwLowDateTime;
        later.HighPart = t.dwHighDateTime;
        // File times count units of 100 nanoseconds, so 10000000 * 3600 is one hour. Moving the
        // time ahead makes it differ from that of a file written a moment ago. The sum is done in
        // 64 bits so that a carry from the low half reaches the high half.
        later.QuadPart += 10000000ULL * 3600;
        t.dwLowDateTime = later.LowPart;
        t.dwHighDateTime = later.HighPart;
        if (h == INVALID_HANDLE_VALUE || !SetFileTime(h, nullptr, nullptr, &t)) return Fail("cannot touch " + rest[2]);
        CloseHandle(h);
      } else if (rest[1] == "delete") {
        if (!DeleteFileA(target.c_str())) return Fail("cannot delete " + rest[2]);
      } else {
        return Usage();
      }
    }
    printf("changed %d\n", project.FindChangedFiles() ? 1 : 0);
    for (auto& f : project.files)
      if (f->changed) printf("  %s\n", f->fileName.c_str());
    // Clears the marks that were just printed, so that the check below starts from unmarked files.
    for (auto& f : project.files) f->changed = 0;
    printf("reread %d\n", project.CheckForChangedFiles());
    Dump(project);
    return 0;
  }
  if (command == "add-class" && rest.size() >= 3) {
    HwNewClass choice;
    // A base that matches none of the 16 names leaves typeIndex as HwNewClass sets it.
    for (int i = 0; i < 16; ++i)
      if (rest[1] == GetClassTypeName(i)) choice.typeIndex = i;
    choice.className = rest[2];
    for (size_t i = 3; i < rest.size(); ++i) {
      const std::string& a = rest[i];
      // Options may come in any order, but a plain word is taken as the dialog id only directly
      // after the class name. "--automation IDD_ABOUT" therefore ends in the usage text, while
      // "IDD_ABOUT --automation" is accepted.
      if (a.rfind("--file=", 0) == 0) choice.fileName = a.substr(7);
      else if (a == "--automation") choice.automation = true;
      else if (a.rfind("--creatable=", 0) == 0) choice.creatable = true, choice.externalName = a.substr(12);
      else if (a.rfind("--platform=", 0) == 0) choice.platformWord = std::atoi(a.c_str() + 11);
      else if (i == 3) choice.dialogId = a;
      else return Usage();
    }
    // A positive result means written, zero refused and a negative one failed. The last two share
    // exit status 1 and differ only in the printed word.
    int result = HwAddClass(project, choice);
    printf("add-class %s\n", result > 0 ? "written" : result == 0 ? "refused" : "failed");
    if (result > 0) {
      for (auto& d : project.dialogs)
        if (d->className == choice.className) printf("dialog %s bound to %s\n", d->dialogId.c_str(), d->className.c_str());
      // The class is looked up again by name, so the line shows what the project now holds for it
      // and not the choices passed in.
      if (cMapInfo* made = project.SelectClass(choice.className))
        printf("class %s base %s header %s source %s\n", made->className.c_str(), made->baseClassName.c_str(),
               Leaf(made->headerFile).c_str(), Leaf(made->sourceFile).c_str());
    }
    return result > 0 ? 0 : 1;
  }
  if (command == "client" && rest.size() >= 4) {
    // With exactly four arguments this range is empty, and an empty list of names is passed on.
    std::vector<std::string> names(rest.begin() + 4, rest.end());
    int ok = HwGenerateClient(project, rest[1], rest[2], rest[3], names);
    printf("client %s\n", ok ? "generated" : "not generated");
    return ok ? 0 : 1;
  }
  if (command == "odl-add" && rest.size() >= 2) {
    // True without a platform option and for the words 5 and 6; another number, such as
    // --platform=3, makes it false.
    bool stdole32 = !(rest.size() > 2 && rest[2].rfind("--platform=", 0) == 0 &&
                      std::atoi(rest[2].c_str() + 11) != 5 && std::atoi(rest[2].c_str() + 11) != 6);
    cOdlWriter odl(host, project.projectPath, stdole32);
    GUID guid{};
    HwCreateGuid(guid);
    int ok = odl.AddClass(rest[1], guid);
    // The joined failure text is a temporary that lives until the whole printf statement ends, so
    // its c_str() stays valid for the call.
    printf("odl %s %s\n", Leaf(odl.odlPath).c_str(), ok ? "written" : ("failed " + odl.problem).c_str());
    return ok ? 0 : 1;
  }
  // These four commands share the selection of the class at the start and the listing at the end;
  // only the change in between differs, and dispatch makes none.
  if (command == "dispatch" || command == "add-method" || command == "add-property" || command == "delete-entry") {
    if (rest.size() < 2) return Usage();
    cAutomationServer server(project);
    if (!server.SelectClass(rest[1])) return Fail("Unable to find class " + rest[1]);
    if (!server.map) return Fail("no dispatch model");
    if (command == "add-method" && rest.size() >= 5) {
      auto entry = std::make_unique<cDispatchEntry>();
      for (size_t i = 5; i < rest.size(); ++i) {
        // Split at the last blank, because a type may itself contain blanks: "unsigned long count"
        // gives the type "unsigned long" and the name "count".
        size_t blank = rest[i].find_last_of(' ');
        if (blank == std::string::npos) return Usage();
        uint8_t code = 0;
        // Each parameter is checked against the entry as filled so far, and added only afterwards.
        // An empty reason means accepted, and code then holds the type to add.
        std::string why = HwCheckParameter(*entry, nullptr, rest[i].substr(blank + 1), rest[i].substr(0, blank), code);
        if (!why.empty()) return Fail(why);
        entry->AddParam(code, rest[i].substr(blank + 1));
      }
      if (!server.CanAdd()) return Fail("the class has no dispatch map block");
      std::string why = HwCheckFunction(*server.map, *entry, rest[2], rest[3], rest[4]);
      if (!why.empty()) return Fail(why);
      // Ownership passes to the server here; entry is null afterwards and must not be used.
      server.AddEntry(std::move(entry));
    } else if (command == "add-property" && rest.size() >= 5 && rest.size() <= 7) {
      const bool getSet = rest[2] == "getset";
      std::string member, setName;
      HwPropertyNames(rest[3], getSet, member, setName);
      // The proposed names are printed before the command line can replace them, so the transcript
      // shows the engine's own choice even when other names are used.
      printf("proposed %s%s%s\n", member.c_str(), getSet ? " " : "", setName.c_str());
      if (rest.size() > 5) member = rest[5];
      if (rest.size() > 6) setName = rest[6];
      auto entry = std::make_unique<cDispatchEntry>();
      if (!server.CanAdd()) return Fail("the class has no dispatch map block");
      std::string why = HwCheckProperty(*server.map, *entry, getSet, rest[3], member, setName, rest[4]);
      if (!why.empty()) return Fail(why);
      server.AddEntry(std::move(entry));
    } else if (command == "delete-entry") {
      // Rows go one after another, so each number refers to the list as the earlier deletions left
      // it.
      for (size_t i = 2; i < rest.size(); ++i) server.DeleteEntry(static_cast<size_t>(std::atoi(rest[i].c_str())));
      server.Flush();
    } else if (command != "dispatch") {
      // Reached by add-method and add-property when the count of arguments is wrong, before
      // anything has been added.
      return Usage();
    }
    // Comes before the listing, so the rows below are read after the changes have been flushed.
    server.Flush();
    const cDispatchMap& m = *server.map;
    printf("dispatch %s hasMapBlock %d header %s\n", m.className.c_str(), m.hasMapBlock,
           Q(Leaf(m.headerFile)).c_str());
    // Rows and entries are walked with one index, so the two lists must keep the same order and
    // EntryRows must return a row for each entry.
    std::vector<std::string> rows = server.EntryRows();
    for (size_t i = 0; i < m.entries.size(); ++i) {
      const cDispatchEntry& e = *m.entries[i];
      std::string params;
      if (e.params)
        for (const cDispatchParam& p : *e.params) params += std::string(" ") + ArgVtsName(p.code) + ":" + p.name;
      printf("  row %s | kind %d %s member %s set %s flags %u params%s\n", Q(rows[i]).c_str(), e.kind, VtName(e.vt),
             e.memberName.c_str(), Q(e.setFunction).c_str(), e.flags, params.c_str());
      for (const std::string& line : server.ImplementationRows(i)) printf("    %s\n", line.c_str());
    }
    return 0;
  }
  if (rest.size() < 2) return Usage();
  cMapInfo* cls = project.SelectClass(rest[1]);
  if (!cls) return Fail("no class " + rest[1]);
  if (command == "add-handler" && (rest.size() == 4 || rest.size() == 5)) {
    // Must be set before the call below, during which the host may be asked for the function name.
    if (rest.size() == 5) g_chosenName = rest[4];
    std::string why;
    if (!project.AddHandlerForMessage(*cls, rest[2] == "-" ? "" : rest[2], rest[3], why)) return Fail(why);
    // Takes the last method as the new one, which relies on a successful call having appended it
    // to the list.
    printf("added %s\n", cls->methods.back()->prototype.c_str());
    return 0;
  }
  if (command == "delete-handler" && rest.size() == 3) {
    size_t i = FindMethod(*cls, rest[2]);
    if (i >= cls->methods.size()) return Fail("no handler " + rest[2]);
    if (!project.DeleteHandler(*cls, i)) return Fail("not deleted");
    printf("deleted %s\n", rest[2].c_str());
    return 0;
  }
  if (command == "add-member" && rest.size() >= 6 && rest.size() <= 8) {
    HwMemberChoice choice;
    choice.controlId = rest[2];
    choice.memberName = rest[3];
    if (rest[4] != "control" && rest[4] != "value") return Usage();
    choice.valueMode = rest[4] == "value";
    choice.typeName = rest[5];
    // One extra argument is a maximum length and two are a range, so a single call can't set both.
    // The texts are handed over unconverted.
    if (rest.size() == 7) choice.maxChars = rest[6];
    if (rest.size() == 8) {
      choice.minText = rest[6];
      choice.maxText = rest[7];
    }
    std::string why;
    if (!project.AddMemberVariable(*cls, choice, why)) return Fail(why);
    printf("added %s %s\n", choice.typeName.c_str(), choice.memberName.c_str());
    return 0;
  }
  // An unknown command given with a class also ends here, after the project has been loaded and
  // the class selected.
  return Usage();
}
