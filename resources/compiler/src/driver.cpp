// The driver: one compile from the command line to the exit code, the settings file, and the
// diagnostics every other part reports through.
#include <cstdarg>
#include <cstring>

#include "kiln.h"
#include "messages.h"

namespace kiln {

namespace {
const char kBanner[] = "Vantorix Resource Compiler Version 7.0b4";
const char kToolBanner[] = "Vantorix Resource Compiler Version 7.50B6";
const char kCopyright[] = "Copyright (c) Vantorix. All rights reserved.";
const char kUsage[] =
    "Use:\n\tDAZ input [-ooutput] [-n[enum file]] {-D[macro[=text]]}\n\t\t {-(uvwx)[-]} {-Ipath} [-j[012]] "
    "[-32[-]] [-lnnnn]\ninput\tsource file name\t\t  -v  verbose compile\n-D\tdefine macro\t\t\t  -j  Asian "
    "language characters\n-I\t#include path search path\t  -o  output file name\n-n  enum output file\t\t\t  -u  "
    "suppress predefined macros\n-w-[n]\tsuppress warning n\t\t  -w[n]   enable warning n\n-x turn off error "
    "maximum                 -r **Create .res file only\n-32\tgenerate 32-bit Resource File\t  -l  *Default "
    "Language ID in Hex \n\n* == Can only be used when -32 is specified.\n** == Supplied for Microsoft "
    "compatability, switch ignored.\n";


// The cast to unsigned char matters: toupper is undefined for negative values, which characters
// above 0x7F would give where char is signed.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Returns the extension with its dot, or an empty text. A dot before the last separator belongs to
// a folder, so "C:\a.b\file" has no extension.
std::string extOf(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot);
}

bool isHeaderExt(const std::string& name) {
  std::string e = upper(extOf(name));
  return e == ".H" || e == ".HPP" || e == ".HXX";
}

// Falls back to the name as given when Windows cannot resolve it or the result does not fit the
// buffer.
std::string fullPath(const std::string& name) {
  char buf[4096];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return name;
  return std::string(buf, n);
}

std::string envValue(const std::string& name, bool* found = nullptr) {
  // With no buffer the call returns the size including the terminating zero. A variable that
  // exists but is empty therefore gives 1 and still counts as found.
  DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (found) *found = n != 0;
  if (n == 0) return "";
  std::string v(n, '\0');
  DWORD m = GetEnvironmentVariableA(name.c_str(), v.data(), n);
  // The second call returns the length without the terminator, so this trims the extra character.
  v.resize(m);
  return v;
}

// Words separated by blanks, tabs and line ends; double quotes group words.
void splitWords(const std::string& text, std::vector<std::string>& out) {
  // Quotes are removed and may start in mid-word, so -I"C:\a b" becomes the single word -IC:\a b.
  // A zero byte also separates words, because strchr finds the terminator of its own list.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && strchr(" \t\r\n", text[i])) i++;
    if (i >= text.size()) break;
    std::string w;
    bool q = false;
    while (i < text.size() && (q || !strchr(" \t\r\n", text[i]))) {
      if (text[i] == '"') q = !q;
      else w += text[i];
      i++;
    }
    out.push_back(w);
  }
}
}  // namespace

// Prints nothing without a console or once the run has ended, so a closing message must be sent
// before endRun.
void Run::say(const char* fmt, ...) {
  if (!console || runEnded) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(console, fmt, ap);
  va_end(ap);
}

void Run::notice() { say("%s\n%s\n", toolBuild ? kToolBanner : kBanner, kCopyright); }
void Run::usage() { say("%s", kUsage); }

// ---------------------------------------------------------------- reports

int Run::progress(int32_t line) {
  int r = 0;
  if (toolBuild) {
    if (pCallbacks && pCallbacks->ReportProgress) r = pCallbacks->ReportProgress(line);
  } else if (pEditorInterface) {
    r = pEditorInterface->ReportProgress(line);
  }
  return r;
}

void Run::reportFile(const std::string& name, int depth) {
  std::string n = name;
  if (toolBuild) {
    if (pCallbacks && pCallbacks->ReportFile) pCallbacks->ReportFile(n.c_str(), depth);
  } else if (pEditorInterface) {
    pEditorInterface->ReportFile(n.data(), depth);
  }
}

// Sends one message to the host. The texts are local copies, so the pointers in the record are
// good only during the call, and the host gets at most 255 characters of the text.
void Run::reportMessage(int type, int number, const std::string& text, const std::string& file, int32_t line) {
  if (runEnded) return;
  std::string t = text.substr(0, 255), f = file;
  tToolMsg m{};
  m.version = toolBuild ? 2 : 1;
  m.msgText = t.data();
  m.msgType = static_cast<tToolMsgType>(type);
  m.fileName = f.data();
  m.lineNumber = line;
  m.colNumber = -1;
  m.msgNumber = static_cast<SHORT>(number);
  if (toolBuild) {
    if (pCallbacks && pCallbacks->ReportMessage) pCallbacks->ReportMessage(&m);
  } else if (pEditorInterface) {
    pEditorInterface->ReportMessage(&m);
    // The editor may ask for a stop while it handles the message. The run can thus be over when
    // this returns, and callers with more to do must test runEnded.
    if (bHalted) halt();
  }
}

// ---------------------------------------------------------------- diagnostics

std::string Run::format(int errnum, const char* p1, const char* p2) {
  const char* f = MessageText(errnum, toolBuild);
  std::string out;
  int arg = 0;
  for (const char* c = f; *c; c++) {
    if (c[0] == '%' && c[1] == 's') {
      const char* a = arg++ == 0 ? p1 : p2;
      if (a) out += a;
      c++;
    } else {
      out += *c;
    }
  }
  return out;
}

// A current block of kind 0 does not count as a file here, and the main input's name stands in for
// it.
std::string Run::curFileName() const {
  if (in_.blFile && in_.blFile->kind != 0) return in_.blFile->filename;
  return finname;
}

void Run::writePosition(std::string& o, bool withSource) {
  if (in_.blFile && in_.blFile->kind != 0) {
    if (withSource) {
      for (char c : in_.blFile->text) {
        if (c == '\n' || c == '\r' || c == 0) continue;
        // Control characters become blanks of equal width, so the echoed line stays aligned with
        // the caret below it.
        o += ((c >= 1 && c <= 8) || (c >= 0x0E && c <= 0x1F)) ? ' ' : c;
      }
      o += '\n';
    }
    // The caret goes two places before the read position: with p at 7, five blanks are written and
    // the caret stands under the sixth character. Tabs are copied as tabs so both lines widen
    // alike.
    size_t upto = in_.blFile->p >= 2 ? in_.blFile->p - 2 : 0;
    for (size_t i = 0; i < upto && i < in_.blFile->text.size(); i++) o += in_.blFile->text[i] == '\t' ? '\t' : ' ';
    o += "^\n";
    char buf[64];
    snprintf(buf, sizeof buf, "(%d) : ", in_.blFile->linnum);
    o += in_.blFile->filename + buf;
  } else {
    o += finname + "(0) : ";
  }
}

// Common path for errors and warnings; a negative number means a warning. It prints to console and
// listing, tells the host and counts. It returns 1 when the message was shown and 0 when it was
// held back.
int Run::generr(const char* prefix, int errnum, const char* p1, const char* p2) {
  // After the end of the run nothing more is said: the readers only wind down.
  if (runEnded) return 0;
  bool warning = errnum < 0;
  if (warning) errnum = -errnum;
  if (!warning) {
    int32_t line = in_.getlinnum();
    if (line != 0 && line == lastline) return SameLineError();
    lastline = line;
    sameLineErrors = 0;
  }
  std::string text = format(errnum, p1, p2);
  if (console || flst) {
    std::string pos;
    writePosition(pos, true);
    if (console) fprintf(console, "%s%s%s\n", pos.c_str(), prefix, text.c_str());
    if (flst) {
      std::string lp;
      writePosition(lp, false);
      fprintf(flst, "%s%s%s\n\n", lp.c_str(), prefix, text.c_str());
    }
  }
  bool haveFile = in_.blFile && in_.blFile->kind != 0;
  reportMessage(warning ? 1 : 2, errnum, text, haveFile ? in_.blFile->filename : finname, haveFile ? in_.blFile->linnum : -1);
  errcnt++;
  // The count ends the run; the message concerns no line of its own.
  if (errcnt > 4 && !(toolBuild && switch_X)) err_fatal_at({finname, -1}, MsgTooManyErrors);
  if (console) fflush(console);
  return 1;
}

SourceSpot Run::spotHere() const {
  if (in_.blFile && in_.blFile->kind != 0) return {in_.blFile->filename, in_.blFile->linnum};
  return {finname, -1};
}

// Does the work of generr for a position remembered earlier, such as that of an unclosed
// conditional. There is no source line or caret, as the reader has moved on.
int Run::generrAt(const SourceSpot& spot, const char* prefix, int errnum, const char* p1, const char* p2) {
  if (runEnded) return 0;
  bool warning = errnum < 0;
  if (warning) errnum = -errnum;
  if (!warning) {
    if (spot.line > 0 && spot.line == lastline) return SameLineError();
    lastline = spot.line;
    sameLineErrors = 0;
  }
  std::string text = format(errnum, p1, p2);
  std::string pos = spot.file + "(" + std::to_string(spot.line < 0 ? 0 : spot.line) + ") : ";
  if (console) fprintf(console, "%s%s%s\n", pos.c_str(), prefix, text.c_str());
  if (flst) fprintf(flst, "%s%s%s\n\n", pos.c_str(), prefix, text.c_str());
  reportMessage(warning ? 1 : 2, errnum, text, spot.file, spot.line);
  errcnt++;
  if (errcnt > 4 && !(toolBuild && switch_X)) err_fatal_at({finname, -1}, MsgTooManyErrors);
  if (console) fflush(console);
  return 1;
}

// Only a line's first error is shown; the others still end a run that makes no headway (a
// macro that expands one line into thousands of failing statements).
int Run::SameLineError() {
  // The counter starts again at 0 when an error on another line is shown, so the limit applies to
  // one stubborn line and not to the whole script.
  if (++sameLineErrors > kMaxSameLineErrors && !(toolBuild && switch_X))
    err_fatal_at({finname, -1}, MsgTooManyErrors);
  return 0;
}

int Run::synerr(int errnum, const char* p1, const char* p2) { return generr("Error: ", errnum, p1, p2); }

// Reports a warning by its own number if it is enabled. The message number is negated to tell
// generr that this is no error.
int Run::warerr(Warning warnum, const char* p) {
  int message = WarningMessage(warnum);
  if (message == 0) {
    internal("warning number");
    return 0;
  }
  if (!warnEnabled[warnum]) return 0;
  char prefix[32];
  snprintf(prefix, sizeof prefix, "Warning %d: ", warnum);
  // Makes up for the count generr adds, so that warnings neither reach the error limit nor cost
  // the output file. It must come after the enabled test, or switched-off warnings would lower the
  // count.
  errcnt--;
  return generr(prefix, -message, p, nullptr);
}

void Run::lexerr(int errnum, const char* p) {
  // Text inside a skipped conditional block need not be valid, so its lexical errors are dropped.
  if (!lex_.skipping) generr("Lexical error: ", errnum, p, nullptr);
}

int Run::preerr(int errnum, const char* p1, const char* p2) {
  if (errnum < 0) {
    errcnt--;
    return generr("Preprocessor warning: ", errnum, p1, p2);
  }
  return generr("Preprocessor error: ", errnum, p1, p2);
}

// A fatal error names the file and line being read, where there is one.
void Run::err_fatal(int errnum, const char* p) { err_fatal_at(spotHere(), errnum, p); }

// Reports an error that ends the run. The order matters: say and reportMessage do nothing once
// runEnded is set, so both come before endWith.
void Run::err_fatal_at(const SourceSpot& spot, int errnum, const char* p) {
  if (runEnded) return;
  std::string text = format(errnum, p, nullptr);
  say("Fatal error: %s\n", text.c_str());
  if (flst) fprintf(flst, "Fatal error: %s\n", text.c_str());
  exit_code = 1;
  reportMessage(2, errnum, text, spot.file, spot.line);
  if (runEnded) return;  // the host stopped the run while the message was reported
  endWith(pf::MakePositionalError(spot.file, spot.line < 0 ? 0 : spot.line, text, 1));
}

void Run::endWith(pf::Error error) {
  // The error is stored before the shutdown so that Compile can return it to the caller.
  fatalError = std::move(error);
  app_exit(1);
  // app_exit returns at once if the shutdown has already begun, for instance when output fails, so
  // the run is ended here as well.
  endRun(1);
}

// Reports a mistake on the command line, with no line number, and ends the run. Callers in getcmd
// must return straight after it.
void Run::cmderr(int errnum, const char* p) {
  if (runEnded) return;
  std::string text = format(errnum, p, nullptr);
  say("Command line error: %s\n", text.c_str());
  reportMessage(2, errnum, text, finname, -1);
  if (runEnded) return;
  fatalError = pf::MakeError(text, 1);
  finname.clear();
  app_exit(1);
  endRun(1);
}

// Stops at the host's wish: the output is discarded as after an error, but no message is given and
// no error text stored.
void Run::halt() {
  app_exit(1);
  endRun(1);
}

void Run::endRun(int code) {
  // Only the first call sets the exit code; later calls during the wind-down change nothing.
  if (runEnded) return;
  runEnded = true;
  endCode = code;
  // Every block of input is read to its end (the blocks stay: their readers may still hold
  // them), and the character reader answers the end of input from now on.
  in_.drain();
}

// A broken internal rule ends the run with "internal error", never the host process.
void Run::internal(const char* what) { err_fatal(MsgInternalError, what); }

// ---------------------------------------------------------------- settings file

std::string Run::expandRefs(const std::string& line, const std::string& iniDir) {
  std::string s = line;
  size_t i = 0;
  int guard = 0;
  while ((i = s.find('%', i)) != std::string::npos) {
    size_t j = s.find('%', i + 1);
    if (j == std::string::npos) break;
    std::string name = s.substr(i + 1, j - i - 1);
    std::string ref = s.substr(i, j - i + 1);
    std::string value;
    if (name == "@P" || name == "@p") {
      value = iniDir;
    } else {
      value = envValue(upper(name));
      // References inside the value are removed first.
      size_t a;
      while ((a = value.find('%')) != std::string::npos) {
        size_t b = value.find('%', a + 1);
        if (b == std::string::npos) break;
        value.erase(a, b - a + 1);
      }
    }
    // The search goes on at the start of the inserted text, so a value equal to its own reference
    // would never be passed. The counter bounds the work where replacements keep producing new
    // references.
    if (_stricmp(value.c_str(), ref.c_str()) == 0 || ++guard > 10000) {
      i = j + 1;
      continue;
    }
    s.replace(i, ref.size(), value);
  }
  return s;
}

// Reads the [Environment] section and sets each name=value pair in the process environment. Since
// this happens line by line, a later line can refer to a variable set above it. Returns 1 if the
// file cannot be opened, otherwise 0.
int Run::readini(const std::string& dir, const char* ini) {
  std::string path = ini;
  bool absolute = path.size() > 1 && (path[0] == '\\' || path[0] == '/' || path[1] == ':');
  if (!absolute) path = dir.empty() ? path : dir + "\\" + path;
  FILE* f = pf_fopen(path.c_str(), "rb");
  if (!f) return 1;
  std::string iniDir = path.substr(0, path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/"));
  bool inSection = false;
  std::string line;
  int c = 0;
  bool end = false;
  while (!end) {
    line.clear();
    while ((c = fgetc(f)) != EOF && c != '\n' && c != 0x1A) {
      if (c != '\r' && c != 0) line += static_cast<char>(c);
    }
    // The loop ends only after this line is handled, so a last line without a line break still
    // counts. Byte 0x1A ends the text like the end of the file.
    if (c == EOF || c == 0x1A) end = true;
    // References are expanded before the line is examined, so an inserted value can also decide
    // whether it is a comment, a section or a setting.
    std::string l = expandRefs(line, iniDir);
    size_t b = l.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    l = l.substr(b);
    if (l[0] == ';') continue;
    if (l[0] == '[') {
      size_t e = l.find(']');
      std::string name = l.substr(1, e == std::string::npos ? std::string::npos : e - 1);
      size_t s0 = name.find_first_not_of(" \t"), s1 = name.find_last_not_of(" \t");
      name = s0 == std::string::npos ? "" : name.substr(s0, s1 - s0 + 1);
      inSection = _stricmp(name.c_str(), "Environment") == 0;
      continue;
    }
    if (!inSection) continue;
    size_t t = l.find_last_not_of(" \t");
    l = l.substr(0, t + 1);
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string name = l.substr(0, eq), value = l.substr(eq + 1);
    while (!name.empty() && strchr(" \t", name.back())) name.pop_back();
    size_t v0 = value.find_first_not_of(" \t");
    value = v0 == std::string::npos ? "" : value.substr(v0);
    name = upper(name);
    if (name.empty()) continue;
    // An empty value removes the variable, because a null pointer deletes it.
    SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  fclose(f);
  return 0;
}

// ---------------------------------------------------------------- command line

void Run::addIncludeList(const std::string& value) {
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) i++;
    std::string entry;
    bool q = false;
    while (i < value.size() && value[i] != ';' && (q || (value[i] != ' ' && value[i] != '\t'))) {
      if (value[i] == '"') q = !q;
      else entry += value[i];
      i++;
    }
    if (i < value.size()) i++;
    if (!entry.empty()) pathinc.push_back(entry);
  }
}

void Run::predefine() {
  if (!switch_U) {
    in_.defmac("__DAZ__", toolBuild ? "0x750" : "0x700", true);
    for (const char* n : {"__SMALL__", "__COMPACT__", "__MEDIUM__", "__LARGE__"}) in_.defmac(n, "0", true);
    in_.defmac("RC_INVOKED", "1", true);
    if (switch_32) {
      in_.defmac("__NT__", "1", true);
      in_.defmac("_WIN32", "1", true);
      in_.defmac("__INTSIZE", "4", true);
    } else {
      in_.defmac("__INTSIZE", "2", true);
    }
  }
  // These two, and the date and time below, are defined even when the other predefined macros are
  // suppressed. They have no fixed body, as their value depends on where they are used.
  for (const char* n : {"__LINE__", "__FILE__"}) {
    Macro* m = in_.macinsert(n);
    m->defined = m->predefined = m->dynamic = true;
    m->hasBody = false;
  }
  SYSTEMTIME st;
  GetLocalTime(&st);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // Month 1 gives index 0 and month 12 gives 11; the remainder keeps the index inside the table.
  // The quotes are part of the macro body, so the macro expands to a string.
  snprintf(buf, sizeof buf, "\"%s %2d %04d\"", months[(st.wMonth + 11) % 12], st.wDay, st.wYear);
  in_.defmac("__DATE__", buf, true);
  snprintf(buf, sizeof buf, "\"%02d:%02d:%02d\"", st.wHour, st.wMinute, st.wSecond);
  in_.defmac("__TIME__", buf, true);
}

// Turns the command line into settings, file names and opened files. Each failure ends the run and
// returns at once, so a caller must test runEnded before it goes on.
void Run::getcmd(int argc, char** argv) {
  if (argc < 2) {
    notice();
    usage();
    return endRun(1);
  }
  if (!toolBuild) {
    char path[4096] = "";
    HMODULE self = GetModuleHandleA("kiln");
    // If no module of that name is loaded the handle is null, and Windows then gives the path of
    // the running program instead.
    DWORD n = GetModuleFileNameA(self, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t s = p.find_last_of("\\/");
    // Read before the arguments, because the file may set variables that an @name argument or the
    // INCLUDE lookup below uses.
    readini(s == std::string::npos ? "" : p.substr(0, s), "qn.ini");
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i] ? argv[i] : "";
    // @name stands for more arguments: the variable of that name if it exists, otherwise the file.
    // The words take the argument's place, so the order of the switches is kept.
    if (a.size() > 1 && a[0] == '@') {
      bool found = false;
      std::string v = envValue(a.substr(1), &found);
      if (!found) {
        FILE* f = pf_fopen(a.substr(1).c_str(), "rb");
        if (!f) return cmderr(MsgCantOpenResponseFile);
        std::string content;
        char buf[4096];
        size_t r;
        while ((r = fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, r);
        fclose(f);
        if (content.size() >= 65536) return cmderr(MsgCantOpenResponseFile);
        v = content;
      }
      splitWords(v, args);
    } else if (toolBuild && argc == 2) {
      // The build client and the make tool hand the whole command text over as one argument.
      splitWords(a, args);
    } else {
      args.push_back(a);
    }
  }
  bool haveInput = false, haveOut = false, wantList = false, haveL = false, haveC = false;
  std::string outArg, lstArg, lArg, cArg;
  for (const std::string& a : args) {
    // A slash starts a switch just as a dash does, so an input name that begins with a slash is
    // not taken as a file.
    if (a.empty() || (a[0] != '-' && a[0] != '/')) {
      if (haveInput) return cmderr(MsgMultipleInputFiles);
      haveInput = true;
      finname = a;
      continue;
    }
    if (a.size() == 1) {  // a lone dash: standard input
      if (haveInput) return cmderr(MsgMultipleInputFiles);
      haveInput = true;
      inputIsStdin = true;
      finname.clear();
      continue;
    }
    char sw = a[1];
    // A dash right after the letter turns a switch off, as in -v-. The -32 switch has a second
    // digit there and does its own test.
    bool on = !(a.size() > 2 && a[2] == '-');
    std::string val = a.substr(2);
    switch (sw) {
      case '?': case 'h': case 'H':
        usage();
        return endRun(0);
      case 'w': case 'W':
        if (!on) {
          for (bool& e : warnEnabled) e = false;
        } else if (val.empty()) {
          for (bool& e : warnEnabled) e = true;
        } else {
          int n = atoi(val.c_str());
          if (n >= 0 && n < kWarningCount) warnEnabled[n] = true;
        }
        break;
      case 'c': case 'C': haveC = true; cArg = val; break;
      case 'l': case 'L': haveL = true; lArg = val; break;
      case 'x': case 'X': switch_X = on; break;
      case 'u': case 'U': switch_U = on; break;
      case 'v': case 'V': quietflag = !on; break;
      case 'r': case 'R': break;
      case 'j': case 'J':
        if (val.empty() || val == "0") asian_char = 1;
        else if (val == "1") asian_char = 2;
        else if (val == "2") asian_char = 3;
        else return cmderr(MsgUnrecognizedParameter, a.c_str());
        break;
      case '3':
        if (a.size() < 3 || a[2] != '2') return cmderr(MsgUnrecognizedParameter, a.c_str());
        switch_32 = !(a.size() > 3 && a[3] == '-');
        break;
      case 'I': case 'i': {
        std::string v = val;
        // Without quotes a folder such as C:\My Files would be split at the blank by
        // addIncludeList.
        if (toolBuild && v.find('"') == std::string::npos) v = "\"" + v + "\"";
        addIncludeList(v);
        break;
      }
      case 'o': case 'O': haveOut = true; outArg = val; break;
      case 'n': case 'N':
        wantList = on;
        lstArg = on ? val : "";
        break;
      case 'D': case 'd': {
        if (val.empty()) {
          cmdDefines.emplace_back("DEBUG", "1");
          break;
        }
        size_t k = 0;
        while (k < val.size() && (isalnum(static_cast<unsigned char>(val[k])) || val[k] == '_')) k++;
        // The name must have 1 to 255 letters, digits or underscores. -DX defines X as 1, -DX=3
        // defines it as 3, and -D alone defines DEBUG.
        if (k == 0 || k > 255) return cmderr(MsgBadDefineSwitch, "invalid identifier");
        if (k == val.size()) cmdDefines.emplace_back(val, "1");
        else if (val[k] == '=') cmdDefines.emplace_back(val.substr(0, k), val.substr(k + 1));
        else return cmderr(MsgBadDefineSwitch, "need '=' after macro name");
        break;
      }
      default:
        return cmderr(MsgUnrecognizedParameter, a.c_str());
    }
  }
  // Tested after the loop, so that -l may stand before or after -32.
  if (haveL && !switch_32) return cmderr(MsgLanguageNeeds32Bit);
  if (haveC && !switch_32) return cmderr(MsgCodePageNeeds32Bit);
  if (haveC) {
    if (cArg.empty() || cArg.find_first_not_of("0123456789") != std::string::npos) return cmderr(MsgInvalidCodePage);
    uint32_t v = 0;
    for (char c : cArg) v = (v * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    // The value must fit a signed 16-bit number: 40000 turns negative here and is refused.
    codePage = static_cast<int16_t>(v);
    if (codePage < 0) return cmderr(MsgInvalidCodePage);
  }
  if (haveL) {
    std::string v = lArg;
    // Accepts 0x409, 409h and plain 409 alike. Only the last eight digits are converted, so the
    // number fits, and its low 16 bits become the language.
    size_t x = v.find_first_of("xX");
    if (x != std::string::npos) v = v.substr(x + 1);
    if (!v.empty() && (v.back() == 'h' || v.back() == 'H')) v.pop_back();
    if (v.empty() || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return cmderr(MsgInvalidLanguageId);
    currentLanguageId = static_cast<uint16_t>(strtoul(v.substr(v.size() > 8 ? v.size() - 8 : 0).c_str(), nullptr, 16));
  }
  if (!quietflag) notice();
  // Added after the -I folders, so those given on the command line stand first in the list.
  addIncludeList(envValue("INCLUDE"));
  if (toolBuild) {
    // Last, the headers of the programs the environment builds (<windows.h> and its parts), in the
    // folder beside the programs' folder: the runner names the tool by the DLL's folder and name.
    std::string tool = argc > 0 && argv[0] ? argv[0] : "";
    size_t sep = tool.find_last_of("\\/");
    if (sep != std::string::npos) {
      std::string programs = tool.substr(0, sep) + "\\..\\crt32\\include";
      DWORD attributes = GetFileAttributesA(programs.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) pathinc.push_back(programs);
    }
  }
  predefine();
  for (auto& d : cmdDefines) in_.defmac(d.first, d.second.c_str());

  if (!haveInput) return cmderr(MsgNoInputFileSpecified);
  if (!inputIsStdin) {
    if (extOf(finname).empty()) finname += ".rc";
    if (toolBuild && _stricmp(extOf(finname).c_str(), ".res") == 0) return cmderr(MsgInputIsRes);
  }
  bool header = !inputIsStdin && isHeaderExt(finname);
  if (header && !toolBuild) finname = in_.file_qualify(finname, '"', nullptr);
  // Names are made absolute before the current directory moves to the script's folder.
  if (!inputIsStdin) finname = fullPath(finname);
  if (haveOut) {
    foutname = outArg;
    if (extOf(foutname).empty()) foutname += ".res";
  } else if (inputIsStdin) {
    foutname = "stdin.res";
  } else {
    std::string base = finname;
    if (toolBuild) {
      // The tool build drops the folder, so C:\a\x.rc gives x.res in the current directory. The
      // other build puts the output beside the script.
      size_t s = base.find_last_of("\\/:");
      if (s != std::string::npos) base = base.substr(s + 1);
    }
    std::string e = extOf(base);
    foutname = base.substr(0, base.size() - e.size()) + ".res";
  }
  foutname = fullPath(foutname);
  if (wantList) {
    if (!lstArg.empty()) flstname = lstArg;
    else {
      std::string e = extOf(finname);
      flstname = finname.substr(0, finname.size() - e.size()) + ".lst";
    }
    flstname = fullPath(flstname);
  }
  if (!toolBuild && !header && !inputIsStdin) {
    size_t s = finname.rfind('\\');
    std::string dir;
    // The backslash is kept for a script in the root of a drive, since "C:" alone would mean the
    // drive's current directory and not its root.
    if (s != std::string::npos) dir = s == 2 && finname[1] == ':' ? finname.substr(0, 3) : finname.substr(0, s);
    else if (finname.find(':') != std::string::npos) dir = finname.substr(0, finname.find(':') + 1);
    if (!dir.empty()) SetCurrentDirectoryA(dir.c_str());
  }
  // Opening the output empties the file, so a name equal to the input's must be refused first or
  // the script would be lost.
  if (_stricmp(foutname.c_str(), finname.c_str()) == 0) return cmderr(MsgDuplicateFileNames, foutname.c_str());
  if (wantList && (_stricmp(flstname.c_str(), finname.c_str()) == 0 || _stricmp(flstname.c_str(), foutname.c_str()) == 0))
    return cmderr(MsgDuplicateFileNames, flstname.c_str());
  // The input is opened before the output, so a misspelt script name does not wipe an existing
  // result.
  if (!in_.pushFile(finname, header ? 3 : 4, 0, true)) return cmderr(MsgUnableOpenInputFile, finname.c_str());
  // Opened only to show early that the file can be written. The compiled bytes gather in
  // wr_.outbuf and are saved by app_exit.
  FILE* fo = pf_fopen(foutname.c_str(), "w+b");
  if (!fo) return cmderr(MsgUnableOpenOutputFile, foutname.c_str());
  fclose(fo);
  outOpened = true;
  if (wantList) {
    flst = pf_fopen(flstname.c_str(), "w");
    if (!flst) return cmderr(MsgUnableOpenOutputFile, flstname.c_str());
  }
}

// ---------------------------------------------------------------- one compile

void Run::restoreState() {
  st_.closeIfh(false);
  if (flst) {
    fclose(flst);
    flst = nullptr;
  }
  in_.clear();
  if (cwdSaved) {
    SetCurrentDirectoryA(savedCwd.c_str());
    cwdSaved = false;
  }
}

// Shuts the run down once: it saves the output if nothing went wrong and otherwise deletes it. Any
// counted error makes the result 1, even when 0 was passed in.
int Run::app_exit(int result) {
  if (program_terminated) return exit_code;
  // Set first, because a report below can lead to halt and back into this method, which then
  // returns at once.
  program_terminated = true;
  exit_code = result;
  st_.closeIfh(false);
  if (flst) {
    fclose(flst);
    flst = nullptr;
  }
  bool good = errcnt == 0 && exit_code == 0;
  if (outOpened && good) {
    FILE* fo = pf_fopen(foutname.c_str(), "wb");
    bool ok = fo != nullptr;
    if (ok && !wr_.outbuf.empty()) ok = fwrite(wr_.outbuf.data(), 1, wr_.outbuf.size(), fo) == wr_.outbuf.size();
    // Buffered data may fail to reach the disk only now, so the flush and the close are checked
    // like the write itself.
    if (fo && fflush(fo) != 0) ok = false;
    if (fo && fclose(fo) != 0) ok = false;
    if (!ok) {
      std::string text = format(MsgErrorWritingOutputFile, nullptr, nullptr);
      say("Fatal error: %s\n", text.c_str());
      exit_code = 1;
      good = false;
      reportMessage(2, MsgErrorWritingOutputFile, text, finname, -1);
    }
  }
  if (!good) {
    // getcmd has already created or emptied this file, so a failed run must not leave it looking
    // like a result.
    if (outOpened) pf_remove(foutname.c_str());
    endRun(1);
    return 1;
  }
  uint64_t ms = GetTickCount64() - startTicks;
  char line[160];
  // Whole seconds and hundredths: 12345 ms is shown as 12.34.
  snprintf(line, sizeof line, "%s complete. Time: %ld.%02ld seconds", "Vantorix Resource Compiler",
           static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) / 10));
  if (!quietflag) {
    if (toolBuild) reportMessage(4, 0, line, "", -1);
    else say("%s\n", line);
  }
  return exit_code;
}

// Runs the steps of one compile in order: command line, editor's start call, compile, editor's end
// call, final checks and output. Calls to the host or into the parser can end the run, which is
// why runEnded is tested between them.
int Run::xmain(int argc, char** argv) {
  static tToolData data;
  data.Activity = const_cast<char*>("COMPILING");
  data.Title = const_cast<char*>(toolBuild ? kToolBanner : kBanner);
  data.Copyright = const_cast<char*>(kCopyright);
  data.ToolVersion = 70;
  if (toolBuild) {
    if (pCallbacks && pCallbacks->ReportActivity) pCallbacks->ReportActivity(&data);
  } else if (pEditorInterface) {
    pEditorInterface->ReportActivity(&data);
  }
  // Defaults are set before getcmd so that the -w switches can change them.
  for (bool& e : warnEnabled) e = true;
  warnEnabled[WarAlreadyDefined] = warnEnabled[WarMemoryKeywordsForAccelerators] = false;
  getcmd(argc, argv);
  if (runEnded) return endCode;
  if (editorCalls()) pEditorInterface->PreCompile();
  if (runEnded) return endCode;
  // The reader and then the lexer are each primed with a first item, which CompileResource expects
  // to find.
  in_.EGCHAR();
  lex_.__stoken();
  st_.CompileResource();
  if (runEnded) return endCode;
  if (editorCalls()) pEditorInterface->PostCompile();
  if (runEnded) return endCode;
  // A conditional still open at the end is reported at the place last remembered. It counts as an
  // error, so the app_exit below discards the output.
  if (!in_.ifn.empty()) generrAt(in_.ifSpots.empty() ? spotHere() : in_.ifSpots.back(), "Preprocessor error: ", MsgEofBeforeEndif, nullptr);
  if (runEnded) return endCode;
  int result = app_exit(0);
  return runEnded ? endCode : result;
}

// Wraps one run: it remembers the current directory, which getcmd may change, and restores it
// however the run ends.
pf::Result<int> Run::Compile(int argc, char** argv) {
  startTicks = GetTickCount64();
  char cwd[4096];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (n > 0 && n < sizeof cwd) {
    savedCwd.assign(cwd, n);
    cwdSaved = true;
  }
  int result;
  try {
    result = xmain(argc, argv);
  } catch (std::bad_alloc&) {
    // Storage ran out inside the standard library: the one exception the compiler meets.
    err_fatal(MsgOutMemory);
    result = 1;
  }
  restoreState();
  if (result == 0) return 0;
  // After ordinary errors or a halt the driver has stored no fatal error, so the code is what
  // tells the caller about the failure.
  fatalError.code = result;
  return fatalError;
}

pf::Result<int> Kiln::Compile(int argc, char** argv) {
  // The host's settings are copied at each call, so changes made to the public fields take effect
  // from the next compile.
  HostSettings& host = run_;
  host.pEditorInterface = pEditorInterface;
  host.pCallbacks = pCallbacks;
  host.console = console;
  host.toolBuild = toolBuild;
  host.yieldProc = yieldProc;
  pf::Result<int> result = run_.Compile(argc, argv);
  used = true;
  return result;
}

Kiln::~Kiln() { run_.restoreState(); }

// Reduces the result to a plain exit code for callers that need no error text.
int Kiln::DoCompile(int argc, char** argv) {
  pf::Result<int> result = Compile(argc, argv);
  return result.ok() ? *result : result.error().code;
}

}  // namespace kiln
