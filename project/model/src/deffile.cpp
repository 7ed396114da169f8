// Module-definition files: the tokenizer with its keyword table, the statement reader that fills
// the current option set and the kept lines, and the writer.
#include <windows.h>

#include <pf/crt.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace deffile {

// Owning singly linked list of file entries. Keeping the tail makes appending cheap and preserves
// the order in which the entries were read, which is the order the writer puts them back in.
struct List {
  DEFENTRY* head = nullptr;
  DEFENTRY* tail = nullptr;
  // Deletes the entries and leaves both pointers null, so pointers handed out earlier die here.
  // Without the reset of the tail, the next Add would link onto a deleted entry.
  void Free() {
    while (head) {
      DEFENTRY* n = head->next;
      delete head;
      head = n;
    }
    tail = nullptr;
  }
  // Appends an entry with empty text and returns it still owned by the list. The caller fills it
  // through Append and must not delete it.
  DEFENTRY* Add() {
    DEFENTRY* e = new DEFENTRY();
    e->text[0] = '\0';
    e->next = nullptr;
    if (tail)
      tail->next = e;
    else
      head = e;
    tail = e;
    return e;
  }
};

// Segments, sections and comments have no option fields here, so their lines are kept as text for
// the writer. Imports and exports are kept the same way and are also handed out through the global
// functions at the end.
List g_imports, g_exports, g_segments, g_sections, g_comments;
// Number of the last parse error, 0 for none. While it is nonzero WriteModuleDefinitionFile
// refuses to write, so a file that could not be understood is not replaced.
int g_error = 0;
// Becomes 1 once Read has opened a file and falls back to 0 when Parser::Error stops the parse.
int g_found = 0;
// Time stamp of the definition file as of the last Read that opened it or the last successful
// write.
unsigned long g_defTime = 0;
roster::ErrorViewHook g_viewHook = nullptr;

void FreeAll() {
  for (List* l : {&g_imports, &g_exports, &g_segments, &g_sections, &g_comments}) l->Free();
}

// Adds to the entry's fixed buffer. Text beyond the room left is cut off silently, with one byte
// held back for the terminator, so the buffer stays a valid string however long the input line is.
void Append(DEFENTRY* e, const std::string& s) {
  std::size_t have = std::strlen(e->text);
  std::size_t room = sizeof e->text - 1 - have;
  std::size_t n = s.size() < room ? s.size() : room;
  std::memcpy(e->text + have, s.data(), n);
  e->text[have + n] = '\0';
}

// Words the tokenizer reports as Tok::Keyword. The search is linear and compares whole words, so
// the order of the table does not matter, but a word added here also has to raise the count
// asserted below.
const char* const kKeywords[] = {
    "NT", "DOS", "OS1", "OS2", "ZPM", "BASE", "CODE", "DATA", "IOPL", "NAME", "NONE", "OS/2", "READ", "STUB", "DOSX", "ALIAS",
    "CLASS", "FIXED", "POSIX", "WRITE", "DEVICE", "MAXVAL", "NATIVE", "NODATA", "NOIOPL", "NONAME", "SHARED", "SINGLE",
    "CONSOLE", "EXECUTE", "EXETYPE", "EXPORTS", "IMPORTS", "LIBRARY", "MOVABLE", "PRELOAD", "WINDOWS", "UNKNOWN",
    "VERSION", "VIRTUAL", "PRIVATE", "CONSTANT", "HEAPSIZE", "MOVEABLE", "MULTIPLE", "NEWFILES", "PHYSICAL", "PROTMODE",
    "READONLY", "REALMODE", "SECTIONS", "SEGMENTS", "MIXED1632", "NONSHARED", "READWRITE", "STACKSIZE", "SUBSYSTEM",
    "WINDOWAPI", "CONFORMING", "INITGLOBAL", "LOADONCALL", "TERMGLOBAL", "THREADINIT", "THREADTERM", "PRIVATELIB",
    "DISCARDABLE", "DESCRIPTION", "EXECUTEONLY", "EXECUTEREAD", "PROCESSINIT", "PROCESSTERM", "INITINSTANCE",
    "RESIDENTNAME", "TERMINSTANCE", "WINDOWCOMPAT", "NONCONFORMING", "NONDISCARDABLE", "NOTWINDOWCOMPAT"};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 78);

// Line ends have no token of their own, so a statement may run over several lines and ends only
// where a token no longer fits it.
enum class Tok { Eof, Word, Number, String, Keyword, At, Comma, Dot, Equals };

// Reads with one character and one token of look-ahead: ch is the next unread character, while
// kind and text describe the token that the statement code is looking at. Get has to run once
// before the first Next, as Read does.
struct Parser {
  FILE* f = nullptr;
  std::string path;
  int ch = 0;
  int line = 0;
  bool lineEnded = true;
  Tok kind = Tok::Eof;
  std::string text;  // the token's text; for keywords the canonical upper-case spelling
  // Filled for words, numbers and keywords, and empty for strings, punctuation and the end.
  // Section names need it because text has already been changed to the table's spelling for a
  // keyword.
  std::string raw;   // the token as written
  unsigned long value = 0;
  // Counts NAME and LIBRARY statements together, as a file may hold one of the two and only once.
  int names = 0;
  // Set by Error and never cleared. From then on Next does nothing and kind stays Tok::Eof, which
  // lets the loops run out.
  bool stopped = false;

  void Get() {
    ch = std::fgetc(f);
    if (ch == EOF) return;
    // The number goes up with the first character after a newline, not with the newline itself, so
    // a message about the last token of a line still gives that line.
    if (lineEnded) {
      ++line;
      lineEnded = false;
    }
    if (ch == '\n') lineEnded = true;
  }

  // Reports the current token and ends the parse. The token is cut to 200 characters so that the
  // message fits its buffer. Statement code returns straight after calling this, since the current
  // token is replaced by the end marker.
  void Error(unsigned number) {
    char msg[300];
    std::string tok = text.substr(0, 200);
    std::snprintf(msg, sizeof msg, " error %u, token:\"%s\".", number, tok.c_str());
    msg[255] = '\0';
    roster::AddErrorEntryToView("Error: ", path.c_str(), line, msg);
    g_error = static_cast<int>(number);
    g_found = 0;
    // The lists are emptied when the parse has ended (Read): a statement being read still holds
    // its entry.
    kind = Tok::Eof;
    text = "[EOF]";
    stopped = true;
  }

  void Warning(const char* what) { roster::AddErrorEntryToView("Warning: ", path.c_str(), line, what); }

  bool Is(const char* kw) const { return kind == Tok::Keyword && text == kw; }

  // Moves to the next token. Blanks, line ends and comments are skipped first, then the first
  // character decides the kind: punctuation, quoted string, or a word that may turn out to be a
  // number or a keyword.
  void Next() {
    if (stopped) return;
    for (;;) {
      while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') Get();
      if (ch != ';') break;
      // A comment runs to the end of its line and is stored with its line end. It is taken
      // wherever a token could start, so a comment behind a statement lands in the same list and
      // is written at the top of the file. A semicolon inside a word does not start one.
      DEFENTRY* e = g_comments.Add();
      std::string c;
      while (ch != EOF) {
        c += static_cast<char>(ch);
        bool end = ch == '\n';
        Get();
        if (end) break;
      }
      Append(e, c);
    }
    text.clear();
    raw.clear();
    value = 0;
    if (ch == EOF) {
      kind = Tok::Eof;
      text = "[EOF]";
      return;
    }
    if (ch == '@' || ch == ',' || ch == '.' || ch == '=') {
      kind = ch == '@' ? Tok::At : ch == ',' ? Tok::Comma : ch == '.' ? Tok::Dot : Tok::Equals;
      text = std::string(1, static_cast<char>(ch));
      Get();
      return;
    }
    // The rest of the line is read before the closing quote is looked for. The last matching quote
    // counts, so 'It's here' gives It's here with the inner apostrophe intact.
    if (ch == '"' || ch == '\'') {
      int quote = ch;
      std::string rest;
      Get();
      while (ch != EOF && ch != '\n' && ch != '\r') {
        rest += static_cast<char>(ch);
        Get();
      }
      std::size_t last = rest.rfind(static_cast<char>(quote));
      if (last == std::string::npos) {
        // The opening quote is put back so that the error message shows the text as it stood in
        // the file.
        text = std::string(1, static_cast<char>(quote)) + rest;
        Error(81);
        return;
      }
      kind = Tok::String;
      text = rest.substr(0, last);
      return;
    }
    // The dot ends a word, which is why 4.0 arrives as number, dot, number and KERNEL.5 as word,
    // dot, number. An at sign does not, so foo@4 stays one word while a separate @4 becomes
    // Tok::At and a number.
    while (ch != EOF && ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '=' && ch != ',' && ch != '"' &&
           ch != '.' && ch != '\'') {
      text += static_cast<char>(ch);
      Get();
    }
    kind = Tok::Word;
    raw = text;
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
      char* end = nullptr;
      // Base 0 accepts decimal, 0x and leading-zero octal forms. The whole word has to be used up:
      // 0x10 is a number, whereas 3com stops at the c and goes on as a word.
      unsigned long v = std::strtoul(text.c_str(), &end, 0);
      if (end && *end == '\0') {
        kind = Tok::Number;
        value = v;
        return;
      }
    }
    for (const char* k : kKeywords) {
      // The length is compared first, so lstrcmpiA runs only on table words as long as the token.
      // Case is ignored, and text then takes the table's upper-case form, which Is compares
      // exactly.
      if (std::strlen(k) == text.size() && lstrcmpiA(k, text.c_str()) == 0) {
        kind = Tok::Keyword;
        text = k;
        // Two spellings are folded into one here, so the statement code tests only OS2 and
        // MOVEABLE, and a kept segment line that said MOVABLE is written back as MOVEABLE.
        if (text == "OS/2") text = "OS2";
        if (text == "MOVABLE") text = "MOVEABLE";
        return;
      }
    }
  }
};

// Looks up the current set on each call. A reference kept across a change of the current set would
// go on naming the old one, so code that runs after Retarget calls this again.
tagALL_OPT& Opt() { return roster::Options().current->opt; }
tagALL_VAROPT& Var() { return roster::Options().current->var; }

// Changes the target type of the current option set because a statement in the file contradicts
// it, and tells the user so in the message view.
void Retarget(int type) {
  ALTERPROJECTOPTIONS(type, GetCurrentOptionIndex());
  roster::AddErrorToView(1, nullptr, 0, "Project settings modified by DEF file.");
}

inline void Bit(uint32_t& w, int b, bool on) {
  if (on)
    w |= 1u << b;
  else
    w &= ~(1u << b);
}

// Attribute words of CODE, DATA, SEGMENTS and SECTIONS. With an entry the words are kept there
// instead of changing the options.
void Attributes(Parser& p, bool code, bool dataStatement, DEFENTRY* entry) {
  // Consumes attribute words until a token is not one of them and leaves that token for the
  // caller. In CODE PRELOAD FIXED DATA, the word DATA ends the loop and starts the next statement.
  for (;;) {
    if (p.stopped || p.kind != Tok::Keyword) return;
    // This refers to the parser's live text, so the word has to be appended to the entry before
    // p.Next() replaces it.
    const std::string& w = p.text;
    uint32_t scratch = 0;
    // With an entry, the bits go into a scratch word that is thrown away. The checks below still
    // apply, but the project's own code and data flags stay untouched.
    uint32_t& word = entry ? scratch : (code ? Opt().def.codeSegFlags : Opt().def.dataSegFlags);
    if (w == "PRELOAD" || w == "LOADONCALL") Bit(word, 0, w == "PRELOAD");
    else if (w == "SHARED" || w == "NONSHARED") Bit(word, 6, w == "SHARED");
    else if (w == "IOPL" || w == "NOIOPL") Bit(word, 3, w == "IOPL");
    else if (w == "MOVEABLE" || w == "FIXED") Bit(word, 2, w == "MOVEABLE");
    else if (w == "DISCARDABLE" || w == "NONDISCARDABLE") Bit(word, 5, w == "DISCARDABLE");
    else if (w == "CONFORMING" || w == "NONCONFORMING") {
      if (!code) return p.Error(72);
      Bit(word, 4, w == "CONFORMING");
    } else if (w == "EXECUTEREAD") {
      if (!code) return p.Error(72);
      Bit(word, 7, true);
    } else if (w == "EXECUTEONLY" || w == "EXECUTE") {
      if (w == "EXECUTEONLY" && !code) return p.Error(72);
      Bit(word, 1, true);
    } else if (w == "READONLY" || w == "READWRITE") {
      if (code) return p.Error(71);
      Bit(word, 7, true);
      Bit(word, 8, w == "READWRITE");
    } else if (w == "READ" || w == "WRITE") {
      Bit(word, 7, w == "READ");
    } else if (w == "NONE" || w == "SINGLE" || w == "MULTIPLE") {
      // These words fit only the DATA statement; CODE, SEGMENTS and SECTIONS pass dataStatement as
      // false and get error 77.
      if (!dataStatement) return p.Error(77);
    } else if (w == "MIXED1632") {
      p.Warning("Unsupported entry.");
    } else if (w == "ALIAS") {
    } else {
      return;
    }
    if (entry) Append(entry, " " + w);
    p.Next();
  }
}

bool Win32(int t) { return ptype::IsWin32Program(t); }

// Handles one statement per turn. A turn starts with the parser on the statement's keyword and
// must leave it on the first token after the statement, or the next turn would misread the
// remainder. The branches that use continue have already moved on.
void Statements(Parser& p) {
  while (!p.stopped && p.kind != Tok::Eof) {
    tagALL_OPT& o = Opt();
    // Read anew for each statement, because an earlier one may have changed the type through
    // Retarget.
    int t = o.targetType;
    if (p.Is("NAME") || p.Is("LIBRARY")) {
      bool library = p.Is("LIBRARY");
      if (p.names++ > 0) return p.Error(121);
      if (library) {
        // The bit is cleared first and set again only if PRIVATELIB follows, so leaving the word
        // out of the file turns the option off.
        Bit(o.def.defLibFlags, 2, false);
        if (!ptype::IsDll(t)) Retarget(Win32(t) ? 3 : 1);
      } else {
        // A type in this list already fits NAME and is kept. Otherwise the project becomes type 2
        // when it is a Win32 program and type 0 when it is not.
        bool exe = t == 0 || t == 2 || t == 4 || t == 5 || t == 16 || t == 19 || t == 20 || t == 23;
        if (!exe) Retarget(Win32(t) ? 2 : 0);
      }
      p.Next();
      // The name is optional. A keyword is not taken as one, so LIBRARY INITGLOBAL leaves the name
      // alone and sets the flag; a module whose name equals a keyword has to be quoted.
      if (p.kind == Tok::Word || p.kind == Tok::String) {
        Var().SetText(varopt::kDefModuleName, p.text.c_str());
        p.Next();
      }
      for (;;) {
        // Fetched again inside the loop because the Retarget above may have run since o was bound.
        tagALL_OPT& oo = Opt();
        if (!library && (p.Is("WINDOWAPI") || p.Is("WINDOWCOMPAT") || p.Is("NOTWINDOWCOMPAT"))) {
          oo.def.defAppKind = p.Is("WINDOWAPI") ? 0 : p.Is("WINDOWCOMPAT") ? 1 : 2;
        } else if (p.Is("BASE")) {
          p.Next();
          // The base address is checked for its form, an equals sign and a number, but its value
          // is not stored.
          if (p.kind != Tok::Equals) return p.Error(102);
          p.Next();
          if (p.kind != Tok::Number) return p.Error(103);
        } else if (!library && p.Is("NEWFILES")) {
        } else if (library && (p.Is("INITGLOBAL") || p.Is("INITINSTANCE"))) {
          Bit(oo.def.defLibFlags, 1, p.Is("INITGLOBAL"));
        } else if (library && p.Is("PRIVATELIB")) {
          Bit(oo.def.defLibFlags, 2, true);
        } else if (library && (p.Is("TERMINSTANCE") || p.Is("TERMGLOBAL") || p.Is("PROCESSINIT") || p.Is("PROCESSTERM") ||
                               p.Is("THREADINIT") || p.Is("THREADTERM"))) {
        } else {
          break;
        }
        p.Next();
      }
    } else if (p.Is("DESCRIPTION")) {
      p.Next();
      Var().SetText(varopt::kDefDescription, p.text.c_str());
      p.Next();
    } else if (p.Is("PROTMODE") || p.Is("REALMODE")) {
      Bit(o.def.defLibFlags, 0, p.Is("PROTMODE"));
      p.Next();
    } else if (p.Is("STUB")) {
      p.Next();
      Var().SetText(varopt::kDefStub, p.text.c_str());
      p.Next();
    } else if (p.Is("STACKSIZE") || p.Is("HEAPSIZE")) {
      bool stack = p.Is("STACKSIZE");
      p.Next();
      // HEAPSIZE MAXVAL is accepted and leaves the stored heap size as it was.
      if (!stack && p.Is("MAXVAL")) {
        p.Next();
        continue;
      }
      if (p.kind != Tok::Number) return p.Error(stack ? 75 : 76);
      // The written text is kept rather than the numeric value, so a hexadecimal size stays
      // hexadecimal.
      std::string size = p.text;
      p.Next();
      if (p.kind == Tok::Comma) {
        p.Next();
        if (p.kind != Tok::Number) return p.Error(103);
        size += "," + p.text;
        p.Next();
      } else if (p.kind == Tok::Number) {
        // Two numbers separated only by a blank are joined with a comma: STACKSIZE 8192 4096 and
        // STACKSIZE 8192,4096 both store 8192,4096.
        size += "," + p.text;
        p.Next();
      }
      roster::CopyField(stack ? Opt().link.stackSize : Opt().def.heapSize, 14, size.c_str());
    } else if (p.Is("SUBSYSTEM")) {
      p.Next();
      // Accepted without changing the target type.
      if (p.Is("NATIVE") || p.Is("POSIX")) {
        p.Next();
        continue;
      }
      if (!p.Is("WINDOWS") && !p.Is("CONSOLE")) return p.Error(101);
      // Only WINDOWS can move the project to a Win32 type: 3 for a DLL, 2 otherwise. CONSOLE
      // leaves the type alone.
      if (p.Is("WINDOWS") && !Win32(t)) Retarget(ptype::IsDll(t) ? 3 : 2);
      p.Next();
      // A version such as ,4.0 comes as three tokens after the comma. They are checked and
      // dropped; the writer derives the subsystem version from the target type.
      if (p.kind == Tok::Comma) {
        p.Next();
        if (p.kind != Tok::Number) return p.Error(101);
        p.Next();
        if (p.kind != Tok::Dot) return p.Error(101);
        p.Next();
        if (p.kind != Tok::Number) return p.Error(101);
        p.Next();
      }
    } else if (p.Is("VERSION")) {
      p.Next();
      if (p.kind != Tok::Number) return p.Error(106);
      // Joined from the texts, not the values, so 1.05 stays 1.05; built from the numbers it would
      // become 1.5.
      std::string v = p.text;
      p.Next();
      if (p.kind == Tok::Dot) {
        p.Next();
        if (p.kind != Tok::Number) return p.Error(106);
        v += "." + p.text;
        p.Next();
      }
      roster::CopyField(Opt().link.exeVersion, 14, v.c_str());
    } else if (p.Is("CODE") || p.Is("DATA")) {
      bool code = p.Is("CODE");
      p.Next();
      // The one call that can pass dataStatement as true, and the one without an entry, so the
      // words change the option set itself.
      Attributes(p, code, !code, nullptr);
    } else if (p.Is("SEGMENTS")) {
      p.Next();
      // The entry is the statement line rebuilt with single blanks: _TEXT CLASS CODE PRELOAD is
      // kept as " _TEXT CLASS CODE PRELOAD". The first keyword that is not an attribute ends the
      // list.
      while (!p.stopped && (p.kind == Tok::Word || p.kind == Tok::String)) {
        DEFENTRY* e = g_segments.Add();
        Append(e, " " + p.text);
        p.Next();
        // A segment without CLASS counts as code. With CLASS, only the class CODE in any case
        // does, and this decides which attributes are allowed.
        bool code = true;
        if (p.Is("CLASS")) {
          Append(e, " CLASS");
          p.Next();
          Append(e, " " + p.text);
          code = lstrcmpiA(p.text.c_str(), "CODE") == 0;
          p.Next();
        }
        Attributes(p, code, false, e);
      }
    } else if (p.Is("SECTIONS")) {
      p.Next();
      while (!p.stopped && (p.kind == Tok::Word || p.kind == Tok::Dot)) {
        DEFENTRY* e = g_sections.Add();
        std::string name;
        if (p.kind == Tok::Dot) {
          p.Next();
          // The name after the dot may itself be a keyword. For .data the token's text is DATA,
          // while raw still has data, so the kept name is .data as written.
          name = "." + (p.raw.empty() ? p.text : p.raw);
        } else {
          name = p.text;
        }
        Append(e, " " + name);
        p.Next();
        Attributes(p, true, false, e);
      }
    } else if (p.Is("IMPORTS")) {
      p.Next();
      // An entry is put together from its tokens without blanks: Fn=KERNEL.137 comes in as word,
      // equals, word, dot and number, and is stored as Fn=KERNEL.137 again.
      while (!p.stopped && p.kind == Tok::Word) {
        DEFENTRY* e = g_imports.Add();
        Append(e, p.text);
        p.Next();
        if (p.kind == Tok::Equals) {
          p.Next();
          Append(e, "=" + p.text);
          p.Next();
        }
        if (p.kind == Tok::Dot) {
          p.Next();
          Append(e, "." + p.text);
          p.Next();
        }
        if (p.kind == Tok::Number) {
          Append(e, p.text);
          p.Next();
        }
      }
    } else if (p.Is("EXPORTS")) {
      p.Next();
      while (!p.stopped && p.kind == Tok::Word) {
        DEFENTRY* e = g_exports.Add();
        Append(e, p.text);
        p.Next();
        // The parts after the name may come in any order. Each branch stops on its own last token
        // and the shared p.Next() below steps past it, so Foo=Bar @2 NONAME is stored in just that
        // form.
        for (;;) {
          if (p.kind == Tok::Equals) {
            p.Next();
            Append(e, "=" + p.text);
          } else if (p.kind == Tok::At) {
            p.Next();
            if (p.kind != Tok::Number) return p.Error(103);
            Append(e, " @" + p.text);
          } else if (p.kind == Tok::Number || p.Is("RESIDENTNAME") || p.Is("NONAME") || p.Is("PRIVATE") || p.Is("NODATA") ||
                     p.Is("CONSTANT")) {
            Append(e, " " + p.text);
          } else if (p.Is("DATA")) {
          } else {
            break;
          }
          p.Next();
        }
      }
    } else if (p.Is("EXETYPE")) {
      p.Next();
      bool win16 = t == 0 || t == 1 || t == 5;
      if (p.Is("WINDOWS")) {
        // Both 16-bit and Win32 projects satisfy EXETYPE WINDOWS, so the type changes only when
        // the project is neither.
        if (!win16 && !Win32(t)) Retarget(ptype::IsDll(t) ? 1 : 0);
      } else if (p.Is("NT")) {
        if (!Win32(t)) Retarget(ptype::IsDll(t) ? 3 : 2);
      } else if (p.Is("DOS")) {
        if (!ptype::IsDos(t)) Retarget(6);
      } else if (p.Is("DOSX")) {
        if (t != 8) Retarget(8);
      } else if (p.Is("OS1") || p.Is("UNKNOWN") || p.Is("ZPM")) {
        p.Warning("Unsupported entry.");
      } else if (p.Is("OS2")) {
        p.Warning("Unsupported entry.");
        p.Next();
        // A number after OS2 is an error. Without one the current token already belongs to the
        // next statement, hence the continue that skips the p.Next() below.
        if (p.kind == Tok::Number) return p.Error(116);
        continue;
      } else {
        return p.Error(80);
      }
      p.Next();
    } else if (p.Is("BASE")) {
      p.Next();
      // As a statement of its own BASE may omit the equals sign, unlike the form on the NAME or
      // LIBRARY line.
      if (p.kind == Tok::Equals) p.Next();
      if (p.kind != Tok::Number) return p.Error(103);
      p.Next();
    } else if (p.Is("NEWFILES")) {
      p.Next();
    } else if (p.Is("VIRTUAL") || p.Is("PHYSICAL")) {
      return p.Error(122);
    } else {
      return p.Error(80);
    }
  }
}

// Returns 0 only when nothing was read: no path, a Java project, or a file that would not open. In
// those cases the earlier lists and error state remain. A parse that fails still returns 1, so
// callers learn of it through getDefFileError.
int Read(const char* path) {
  if (!path || ptype::IsJava(GETPROJECTTYPE())) return 0;
  FILE* f = pf_fopen(path, "rb");
  if (!f) return 0;
  // The state is reset before parsing, since Parser::Error overwrites both values when it stops.
  g_error = 0;
  g_found = 1;
  FreeAll();
  Parser p;
  p.f = f;
  p.path = path;
  // Primes the look-ahead in this order: Next examines ch before it reads anything.
  p.Get();
  p.Next();
  Statements(p);
  std::fclose(f);
  // Only the lists are emptied; option changes made by statements before the error stay in place.
  if (p.stopped) FreeAll();  // a file with an error leaves no entries
  g_defTime = GETTIMESTAMP(path);
  return 1;
}

}  // namespace deffile

namespace roster {

void SetErrorViewHook(ErrorViewHook hook) { deffile::g_viewHook = hook; }

// The installed hook takes precedence and receives kind 2. Without one the message goes to a
// function looked up in the liaison library. The lookup is static, so it happens once, and if it
// fails messages are dropped.
void AddErrorEntryToView(const char* prefix, const char* file, int line, const char* text) {
  if (deffile::g_viewHook) return deffile::g_viewHook(prefix, file, line, text, 2);
  using Proc = void (*)(const char*, const char*, int, const char*);
  static HMODULE bridge = LoadLibraryA("liaison");
  static auto fn = bridge ? reinterpret_cast<Proc>(GetProcAddress(bridge, "AddErrorEntry")) : nullptr;
  if (fn) fn(prefix, file, line, text);
}

// Same routing as AddErrorEntryToView, but the caller chooses the kind and the hook gets an empty
// prefix.
void AddErrorToView(int kind, const char* file, int line, const char* text) {
  if (deffile::g_viewHook) return deffile::g_viewHook("", file, line, text, kind);
  using Proc = void (*)(int, const char*, int, const char*);
  static HMODULE bridge = LoadLibraryA("liaison");
  static auto fn = bridge ? reinterpret_cast<Proc>(GetProcAddress(bridge, "AddError")) : nullptr;
  if (fn) fn(kind, file, line, text);
}

// The list keeps ownership. This pointer and the two below become invalid with the next Read that
// opens a file or with FreeDefKeptLines.
DEFENTRY* DefSegments() { return deffile::g_segments.head; }
DEFENTRY* DefSections() { return deffile::g_sections.head; }
DEFENTRY* DefComments() { return deffile::g_comments.head; }
// Leaves imports and exports alone; these have their own functions, FREEDEFIMPLIST and
// FREEDEFEXPLIST.
void FreeDefKeptLines() {
  for (deffile::List* l : {&deffile::g_segments, &deffile::g_sections, &deffile::g_comments}) l->Free();
}
unsigned long DefTimeStamp() { return deffile::g_defTime; }

// Builds the whole file in memory from the options and the kept lists, then swaps it in through a
// temporary file, so a failed write leaves the existing file as it was.
bool WriteModuleDefinitionFile(const char* path) {
  using namespace deffile;
  int t = GETPROJECTTYPE();
  if (g_error != 0 || ptype::IsJava(t) || !path || !*path) return false;
  DWORD attrs = GetFileAttributesA(path);
  // A file that does not exist yet gives INVALID_FILE_ATTRIBUTES, which has the read-only bit set
  // too, so it has to be ruled out before the bit is tested.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
    char msg[260];
    std::snprintf(msg, sizeof msg, "The project file %s is \"read only.\"\nIt has not been updated.", path);
    ShowBox(msg, nullptr, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return false;
  }
  const tagALL_OPT& o = Opt();
  tagALL_VAROPT& v = Var();
  char project[260];
  GETPROJECTNAME(project);
  std::string s;
  // Turns each \n into \r\n. Text passed in must therefore use a bare \n; the file is opened in
  // binary mode, so nothing converts it later.
  auto nl = [&](std::string text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    s += out;
  };
  bool anyComment = false;
  for (DEFENTRY* e = g_comments.head; e; e = e->next) {
    std::string c = e->text;
    // A kept comment ends as it did in the file, often in \r\n. The \r is removed first, since nl
    // would otherwise produce \r\r\n. A comment at the very end of a file without a line end stays
    // without one.
    if (!c.empty() && c.back() == '\n') {
      c.pop_back();
      if (!c.empty() && c.back() == '\r') c.pop_back();
      c += '\n';
    }
    nl(c);
    anyComment = true;
  }
  if (anyComment) nl("\n");
  std::string module = v.Text(varopt::kDefModuleName);
  std::string description = v.Text(varopt::kDefDescription);
  bool win16 = t == 0 || t == 1 || t == 5;
  bool named = false;
  if (t == 0 || t == 2 || t == 4 || t == 10 || t == 16 || t == 19 || t == 20 || t == 23) {
    nl(module.empty() ? "NAME\t\t'" + std::string(project) + "'" : "NAME\t\t\"" + module + "\"");
    if (t != 2 && t != 16 && t != 20) {
      if (o.def.defAppKind == 0) nl(" WINDOWAPI ");
      if (o.def.defAppKind == 2) nl(" NOTWINDOWCOMPAT ");
    }
    named = true;
  } else if (t == 1 || t == 3 || t == 11 || t == 17 || t == 21) {
    nl("LIBRARY\t\t\"" + (module.empty() ? std::string(project) : module) + "\"");
    static const char* const kInit[] = {"PROCESSINIT", "PROCESSTERM", "THREADINIT", "THREADTERM"};
    // Bits 3 to 6 match the four words in order: bit 4 gives index 1, PROCESSTERM.
    for (int b = 3; b <= 6; ++b)
      if (o.def.defLibFlags & (1u << b)) nl(std::string(" ") + kInit[b - 3]);
    if (win16) nl((o.def.defLibFlags & 2u) ? " INITGLOBAL " : " INITINSTANCE ");
    if (o.def.defLibFlags & 4u) nl(" PRIVATELIB");
    named = true;
  }
  // Type 5 gets neither NAME nor LIBRARY but still has a description. The project name stands in
  // when no description is set.
  if (named || t == 5) nl("\n\nDESCRIPTION\t'" + (description.empty() ? std::string(project) : description) + "'\n");
  switch (t) {
    case 0: case 1: case 5:
      nl(std::string("\nEXETYPE\t\tWINDOWS\n\n") + ((o.def.defLibFlags & 1u) ? "PROTMODE" : "REALMODE") + "\n");
      break;
    case 2: case 3: case 16: case 17: case 20: case 21:
      nl(std::string("\nEXETYPE\t\tNT\n\nSUBSYSTEM\tWINDOWS") + (t == 16 ? ",4.0" : "") + "\n");
      break;
    case 4: case 19: case 23:
      nl(std::string("\nEXETYPE\t\tNT\n\nSUBSYSTEM\tCONSOLE") + (t == 19 ? ",4.0" : "") + "\n");
      break;
    case 10: case 11: nl("\nEXETYPE\t\tOS/2\n"); break;
    case 6: case 7: nl("\nEXETYPE\t\tDOS\n\nREALMODE\n"); break;
    case 8: nl("\nEXETYPE\t\tDOSX\n\nREALMODE\n"); break;
    default: nl("\n"); break;
  }
  bool stubTypes = (t >= 0 && t <= 5) || t == 10 || t == 11 || t == 16 || t == 17 || (t >= 19 && t <= 21) || t == 23;
  if (stubTypes && v.Text(varopt::kDefStub)[0]) nl(std::string("\nSTUB\t\t'") + v.Text(varopt::kDefStub) + "'\n");
  // An empty field or one starting with a blank counts as no version.
  if (Win32(t) && o.link.exeVersion[0] && o.link.exeVersion[0] != ' ') nl(std::string("\nVERSION\t\t") + o.link.exeVersion + "\n");
  bool dos = ptype::IsDos(t);
  // Writes one word of each pair, so cleared bits are spelled out as well. For data, a word of
  // 0x05 gives PRELOAD MOVEABLE NOIOPL NONDISCARDABLE; the conforming pair is left out because it
  // applies to code only.
  auto pairs = [&](uint32_t w, bool code) {
    struct P { int bit; const char *on, *off; };
    const P all[] = {{0, "PRELOAD", "LOADONCALL"}, {2, "MOVEABLE", "FIXED"}, {3, "IOPL", "NOIOPL"}, {4, "CONFORMING", "NONCONFORMING"},
                     {5, "DISCARDABLE", "NONDISCARDABLE"}};
    for (const P& pr : all) {
      if (!code && pr.bit == 4) continue;
      if (w & (1u << pr.bit))
        nl(std::string(" ") + pr.on);
      else
        nl(std::string(" ") + pr.off + " ");
    }
  };
  // Bit 1 picks the execute words, otherwise bit 8 picks between read-only and read-write. For
  // 16-bit types 0x82 gives EXECUTEREAD, for Win32 types EXECUTE READ. For other types nothing is
  // written, not even the line end.
  auto access = [&](uint32_t w) {
    bool w32 = (t >= 2 && t <= 4) || t == 16 || t == 17 || (t >= 19 && t <= 21) || t == 23;
    const char* a = nullptr;
    if (win16)
      a = (w & 2u) ? ((w & 0x80u) ? "EXECUTEREAD" : "EXECUTEONLY") : ((w & 0x100u) ? "READWRITE" : "READONLY");
    else if (w32)
      a = (w & 2u) ? ((w & 0x80u) ? "EXECUTE READ" : "EXECUTE") : ((w & 0x100u) ? "READ WRITE" : "READ");
    if (a) nl(std::string(" ") + a + "\n");
  };
  if (!dos) {
    nl("\nCODE\t\t");
    if (o.def.codeSegFlags & 0x40u) nl(" SHARED");
    if (win16) pairs(o.def.codeSegFlags, true);
    access(o.def.codeSegFlags);
    nl("\nDATA\t\t");
    if (o.def.dataSegFlags & 0x40u) nl(" SHARED");
    if (win16) {
      if (o.def.dataInstance == 0) nl(" NONE");
      if (o.def.dataInstance == 1) nl(" SINGLE ");
      if (o.def.dataInstance == 2) nl(" MULTIPLE ");
      pairs(o.def.dataSegFlags, false);
    }
    access(o.def.dataSegFlags);
    // Types that carry a stack size. DLLs are not among them but may still have a heap size, hence
    // the wider test on the next statement.
    bool stackTypes = t == 0 || t == 2 || t == 4 || t == 5 || t == 12 || t == 13 || t == 16 || t == 18 || t == 19 || t == 20 || t == 22 || t == 23;
    if (stackTypes && o.link.stackSize[0]) nl(std::string("\nSTACKSIZE\t") + o.link.stackSize + "\n");
    if ((stackTypes || ptype::IsDll(t)) && o.def.heapSize[0]) nl(std::string("\nHEAPSIZE\t") + o.def.heapSize + "\n");
  }
  if (g_segments.head) {
    nl("\nSEGMENTS\n");
    for (DEFENTRY* e = g_segments.head; e; e = e->next) nl(std::string("\t\t") + e->text + "\n");
  }
  if (g_sections.head) {
    nl("\nSECTIONS\n");
    for (DEFENTRY* e = g_sections.head; e; e = e->next) {
      std::string out, entry = e->text;
      for (std::size_t i = 0; i < entry.size();) {
        // A word starting with a dot at the beginning or after a blank is put in double quotes: "
        // .text EXECUTE" becomes " ".text" EXECUTE". Dots inside a word are copied as they are.
        bool start = i == 0 || entry[i - 1] == ' ' || entry[i - 1] == '\t';
        if (start && entry[i] == '.') {
          std::size_t j = entry.find_first_of(" \t", i);
          if (j == std::string::npos) j = entry.size();
          out += "\"" + entry.substr(i, j - i) + "\"";
          i = j;
        } else {
          out += entry[i++];
        }
      }
      nl("\t\t" + out + "\n");
    }
  }
  if (g_imports.head) {
    nl("\nIMPORTS\n");
    for (DEFENTRY* e = g_imports.head; e; e = e->next) nl(std::string("\t\t") + e->text + "\n");
  }
  if (g_exports.head) {
    nl("\nEXPORTS\n");
    for (DEFENTRY* e = g_exports.head; e; e = e->next) nl(std::string("\t\t") + e->text + "\n");
  }
  // The temporary file lies beside the target, so the final move stays on one volume and replaces
  // the old file only after the new text is complete.
  std::string tmp = std::string(path) + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  if (!f) {
    StatusText((std::string("Error writing to file ") + path).c_str(), 3);
    return false;
  }
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // Buffered data may reach the disk only at the close, so a failing fclose counts as a failed
  // write.
  if (std::fclose(f) != 0) ok = false;
  if (ok) ok = MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    pf_remove(tmp.c_str());
    StatusText((std::string("Error writing to file ") + path).c_str(), 3);
    return false;
  }
  // Records the time of the file just written, as Read does for one just parsed.
  g_defTime = GETTIMESTAMP(path);
  UPDATECURRENTPROJECT(8);
  return true;
}

}  // namespace roster

int PARSEDEFFILE(const char* path) { return deffile::Read(path); }
int importDefFile(const char* path) { return deffile::Read(path); }
void FREEDEFIMPLIST(void) { deffile::g_imports.Free(); }
void FREEDEFEXPLIST(void) { deffile::g_exports.Free(); }
// The new entry is empty and belongs to the import list; the caller fills in its text.
DEFENTRY* ADDINTMODULE(void) { return deffile::g_imports.Add(); }
DEFENTRY* ADDEXTMODULE(void) { return deffile::g_exports.Add(); }
DEFENTRY* GETINTMODULELIST(void) { return deffile::g_imports.head; }
DEFENTRY* GETEXTMODULELIST(void) { return deffile::g_exports.head; }
// The entry added last, or null when the list is empty.
DEFENTRY* GETCURRINTMODULE(void) { return deffile::g_imports.tail; }
DEFENTRY* GETCURREXTMODULE(void) { return deffile::g_exports.tail; }
int getDefFileError(void) { return deffile::g_error; }
// Setting 0 allows WriteModuleDefinitionFile to write again after a failed parse; another value
// blocks it.
void setDefFileError(int error) { deffile::g_error = error; }
int DEFFILEFOUND(void) { return deffile::g_found; }
void SETDEFFILEFOUND(int found) { deffile::g_found = found; }
