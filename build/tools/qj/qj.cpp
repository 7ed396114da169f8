// qj: the Java expression compiler, the "qj" row's tool DLL (qj.DLL). It compiles an expression
// typed in a debugging session into the class "$debug$" that the debugger loads into the stopped
// virtual machine:
//
//   qj [-classpath LIST] [-d FOLDER] -XE<expression> -XL<line> SOURCE.java
//
// The class SOURCE's compiled classes (beside the source, or under a class-path folder) tell which
// method holds the line and which locals are visible there, with their types (the class file's
// local-variable table, compiled with -g). The generated class has one static method `$eval` whose
// parameters are those locals ("$this" for the frame's object, which the expression names as
// `this`; a name of the class's own fields reaches the field through it, or through the class
// when the field is static; a field the generated class may not name, a private one, is read
// through reflection, and cannot be assigned); it returns the expression's value (boxed), leaves every parameter's final value in
// `$out` (so that an assignment reaches the frame), and carries the expression's text and the
// lines it may be evaluated in as constants ($text, $first, $last, $void). An expression that is a
// call of a void method is compiled as a statement.
//
// javac (found as the Java compiler adapter finds it) compiles the generated source in a fresh
// folder of this user's only; its first error comes back as the tool's error message. The class
// file "$debug$.class" is then written into FOLDER (default the current folder), created anew and
// never through a link, and the private folder is removed.
//
// A command without -XE is a project build's, from the makefile the Java edition writes ("qj FLAGS
// -make -cdb PROJ.cdb @SOURCES"): qj is then the project's Java compiler, the same adapter over
// javac as the "javac" row's.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "brewtool.h"
#include "dllshell.h"
#include "pf/classfile.h"
#include "pf/cmdline.h"
#include "pf/hostpath.h"

namespace {

void Report(int type, const std::string& text) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(text.c_str());
  msg.msgType = static_cast<tToolMsgType>(type);
  msg.fileName = const_cast<char*>("");
  msg.lineNumber = -1;
  msg.colNumber = -1;
  dllshell_message(&msg);
}

std::string FindJavac() {
  if (const char* named = std::getenv("BREWTOOL_JAVAC"); named && *named)
    return access(named, X_OK) == 0 ? named : "";
  return pf::FindJdkTool("javac");
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out, bool noLinks) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
  if (fd < 0) return false;
  out.clear();
  uint8_t buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  close(fd);
  return n == 0;
}

bool WriteNew(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) {
      close(fd);
      unlink(path.c_str());
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return close(fd) == 0;
}

// The package a source file declares ("a.b"), or empty.
std::string PackageOf(const std::string& text) {
  size_t at = 0;
  while ((at = text.find("package", at)) != std::string::npos) {
    bool start = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    size_t end = text.find(';', at);
    if (start && end != std::string::npos) {
      std::string name;
      for (size_t i = at + 7; i < end; ++i)
        if (!std::isspace(static_cast<unsigned char>(text[i]))) name += text[i];
      return name;
    }
    at += 7;
  }
  return "";
}

struct Param {
  std::string name, type;
};

struct Context {
  std::vector<Param> params;
  int first = 0, last = 0;
  std::string owner;  // the class of the method, as Java source names it
  struct Field {
    std::string name;
    bool isStatic = false;
    // Whether the generated class (another class, of the unnamed package) may name the field;
    // else the type the field's value is read back as (boxed) through reflection.
    bool accessible = true;
    std::string readType;
  };
  std::vector<Field> fields;  // the class's own fields
  std::string ownerBinary;  // the class of the method as Class.forName names it
};

// The boxed type of a primitive source type, else the type itself.
std::string Boxed(const std::string& type) {
  static const std::pair<const char*, const char*> kBoxes[] = {
      {"int", "Integer"}, {"long", "Long"},   {"short", "Short"},     {"byte", "Byte"},
      {"char", "Character"}, {"boolean", "Boolean"}, {"float", "Float"}, {"double", "Double"}};
  for (const auto& [primitive, box] : kBoxes)
    if (type == primitive) return box;
  return type;
}

// `this` written as the method's parameter "$this", and a name of the class's own fields that no
// local hides as "$this.name" (or "Class.name" when static); string and character literals are
// left alone.
std::string JavaString(const std::string& s);

std::string RenameThis(const std::string& e, const Context& ctx) {
  bool haveThis = false;
  for (const Param& p : ctx.params) haveThis = haveThis || p.name == "$this";
  std::string out;
  for (size_t i = 0; i < e.size();) {
    char c = e[i];
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < e.size() && e[j] != c) j += e[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, e.size());
      out.append(e, i, j - i);
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      size_t j = i;
      while (j < e.size() && (std::isalnum(static_cast<unsigned char>(e[j])) || e[j] == '_' || e[j] == '$')) ++j;
      std::string word = e.substr(i, j - i);
      size_t before = out.find_last_not_of(" \t");
      bool member = before != std::string::npos && out[before] == '.';
      bool local = false;
      for (const Param& p : ctx.params) local = local || p.name == word;
      std::string replaced = word == "this" ? "$this" : word;
      if (!member && !local && word != "this") {
        for (const auto& f : ctx.fields) {
          if (f.name != word) continue;
          if (!f.accessible) {
            // A field the generated class may not name (a private one) is read through reflection:
            // its value, never an assignment's target.
            if (f.isStatic || haveThis)
              replaced = "((" + f.readType + ") $field(" + (f.isStatic ? "null" : "$this") + ", " + JavaString(ctx.ownerBinary) +
                         ", " + JavaString(word) + "))";
          } else if (f.isStatic) {
            replaced = ctx.owner + "." + word;
          } else if (haveThis) {
            replaced = "$this." + word;
          }
        }
      }
      out += replaced;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string JavaString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c == '\n') out += "\\n";
    else if (c < 0x20) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else out += char(c);
  }
  return out + "\"";
}

// A source type the generated class can name: a class without a source name (a local or anonymous
// class) is passed as Object.
std::string Nameable(const std::string& type) {
  for (size_t i = 0; i + 1 < type.size(); ++i)
    if (type[i] == '.' && std::isdigit(static_cast<unsigned char>(type[i + 1]))) return "Object";
  return type;
}

std::vector<std::string> VisibleAt(const pf::classfile::Method& m, uint32_t pc) {
  std::vector<std::string> names;
  for (const auto& l : m.locals)
    if (pc >= l.start && pc < l.start + l.length) names.push_back(l.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The locals visible at `line` of the class files compiled from the source, with their types.
bool FindContext(const std::vector<std::string>& classFiles, int line, Context& ctx, std::string& why) {
  const pf::classfile::Method* best = nullptr;
  std::string owner;
  uint32_t bestPc = 0;
  std::vector<pf::classfile::ClassFile> kept;  // the chosen method points into it
  kept.reserve(classFiles.size());
  for (const std::string& file : classFiles) {
    std::vector<uint8_t> bytes;
    if (!ReadHostFile(file, bytes, false)) continue;
    pf::Result<pf::classfile::ClassFile> cf = pf::classfile::Parse(bytes);
    if (!cf) continue;
    kept.push_back(std::move(cf.value()));
    const pf::classfile::ClassFile& c = kept.back();
    for (const auto& m : c.methods) {
      bool have = false;
      uint32_t pc = 0;
      for (const auto& e : m.lines)
        if (int(e.line) == line && (!have || e.pc < pc)) pc = e.pc, have = true;
      if (have && (!best || m.lines.size() < best->lines.size())) {
        best = &m, bestPc = pc, owner = c.name;
        ctx.fields.clear();
        const bool unnamedPackage = c.name.find('/') == std::string::npos;
        for (const auto& f : c.fields) {
          Context::Field field;
          field.name = f.name;
          field.isStatic = f.isStatic();
          // public (0x1) is always reachable; protected and package access only from the same
          // (unnamed) package; private (0x2) never.
          field.accessible = (f.access & 0x0001) != 0 || (!(f.access & 0x0002) && unnamedPackage);
          if (!field.accessible) {
            std::string type = Nameable(pf::classfile::SourceType(f.descriptor));
            field.readType = Boxed(type.empty() ? "Object" : type);
          }
          ctx.fields.push_back(field);
        }
        ctx.ownerBinary = c.name;
        for (char& ch : ctx.ownerBinary)
          if (ch == '/') ch = '.';
      }
    }
  }
  if (!best) {
    why = "No compiled code of the source file holds line " + std::to_string(line) + " (compile it with debugging information)";
    return false;
  }
  std::vector<std::string> visible = VisibleAt(*best, bestPc);
  std::set<std::string> seen;
  std::vector<const pf::classfile::LocalVariable*> locals;
  for (const auto& l : best->locals)
    if (bestPc >= l.start && bestPc < l.start + l.length && seen.insert(l.name).second) locals.push_back(&l);
  std::sort(locals.begin(), locals.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
  for (auto* l : locals) {
    std::string type = Nameable(pf::classfile::SourceType(l->descriptor));
    if (type.empty()) continue;
    ctx.params.push_back({l->name == "this" ? "$this" : l->name, type});
  }
  // The lines around this one where the same locals are visible.
  std::vector<std::pair<int, uint32_t>> lines;
  for (const auto& e : best->lines) lines.emplace_back(int(e.line), e.pc);
  std::sort(lines.begin(), lines.end());
  // A contiguous run of lines: walk outwards from the line.
  int lo = line, hi = line;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->first < lo) {
      if (VisibleAt(*best, it->second) != visible) break;
      lo = it->first;
    }
  for (const auto& e : lines)
    if (e.first > hi) {
      if (VisibleAt(*best, e.second) != visible) break;
      hi = e.first;
    }
  ctx.first = lo;
  ctx.last = hi;
  ctx.owner = Nameable(pf::classfile::SourceType("L" + owner + ";"));
  return true;
}

std::string Generate(const std::string& expr, const Context& ctx, bool statement) {
  std::string params, out;
  for (const Param& p : ctx.params) {
    if (!params.empty()) params += ", ", out += ", ";
    params += p.type + " " + p.name;
    out += p.name;
  }
  std::string body = RenameThis(expr, ctx);
  std::string s;
  s += "public class $debug$ {\n";
  s += "  public static final String $text = " + JavaString(expr) + ";\n";
  s += "  public static final int $first = " + std::to_string(ctx.first) + ", $last = " + std::to_string(ctx.last) + ";\n";
  s += std::string("  public static final boolean $void = ") + (statement ? "true" : "false") + ";\n";
  s += "  public static Object[] $out;\n";
  s += "  public static Object $eval(" + params + ") {\n";
  if (statement) s += "    " + body + ";\n    Object $r = null;\n";
  else s += "    Object $r = (\n" + body + "\n    );\n";
  s += "    $out = new Object[] {" + out + "};\n";
  s += "    return $r;\n  }\n";
  // The reflective read of a field the class may not name (RenameThis).
  s += "  static Object $field(Object o, String owner, String name) {\n";
  s += "    try {\n";
  s += "      java.lang.reflect.Field f = Class.forName(owner, false, $debug$.class.getClassLoader()).getDeclaredField(name);\n";
  s += "      f.setAccessible(true);\n";
  s += "      return f.get(o);\n";
  s += "    } catch (ReflectiveOperationException e) {\n";
  s += "      throw new IllegalStateException(e.toString());\n";
  s += "    }\n  }\n}\n";
  return s;
}

// Runs javac; its first error's text (or "") in `error`. True when it compiled.
bool Compile(const std::string& javac, const std::string& dir, const std::string& classPath, std::string& error) {
  std::vector<std::string> argv = {javac, "-g", "-nowarn", "-encoding", "UTF-8", "-d", dir, "-classpath", classPath,
                                   dir + "/$debug$.java"};
  std::string line = pf::JoinCommandLine(argv);
  std::string environment = pf::JdkToolEnvironment();
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) {
    error = "System error: no pipe for the Java compiler's output";
    return false;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::string app = pf::WindowsFileName(javac);
  BOOL ok = CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, environment.data(), nullptr, &si, &pi);
  CloseHandle(wr);
  if (!ok) {
    CloseHandle(rd);
    error = "The Java compiler " + javac + " could not be started";
    return false;
  }
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // "PATH:LINE: error: TEXT": the text of the first one.
  size_t at = text.find(": error: ");
  if (at != std::string::npos) {
    size_t end = text.find('\n', at);
    error = text.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
  } else if (code != 0) {
    error = "The Java compiler failed and reported no error";
  }
  return code == 0;
}

void RemoveFolder(const std::string& dir) {
  for (const char* f : {"/$debug$.java", "/$debug$.class"}) unlink((dir + f).c_str());
  rmdir(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Without an expression the command is a project build's ("qj FLAGS -make -cdb PROJ.cdb
  // @SOURCES"): the sources are compiled as the "javac" row compiles them.
  bool expressionCall = false;
  for (int i = 1; i < argc && argv[i]; ++i) expressionCall = expressionCall || std::strncmp(argv[i], "-XE", 3) == 0;
  tToolData data{};
  data.Activity = const_cast<char*>("Compiling");
  data.Title = const_cast<char*>(expressionCall ? "Java expression compiler" : "Java compiler");
  data.Copyright = const_cast<char*>("Copyright (C) Vantorix Corporation. All rights reserved.");
  dllshell_activity(&data);
  if (!expressionCall) return brewtool::Compile(argc, argv);
  std::string classPath, outDir = ".", expr, source;
  int line = -1;
  bool haveExpr = false;
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string a = argv[i];
    if ((a == "-classpath" || a == "-cp") && i + 1 < argc) classPath = argv[++i];
    else if (a == "-d" && i + 1 < argc) outDir = argv[++i];
    else if (a.rfind("-XE", 0) == 0) expr = a.substr(3), haveExpr = true;
    else if (a.rfind("-XL", 0) == 0) line = std::atoi(a.c_str() + 3);
    else if (!a.empty() && a[0] != '-') source = a;
  }
  if (!haveExpr || line < 0 || source.empty()) {
    Report(eMsgFatalError, "usage: qj [-classpath LIST] [-d FOLDER] -XE<expression> -XL<line> SOURCE.java");
    return 1;
  }
  size_t nonBlank = expr.find_first_not_of(" \t");
  if (nonBlank == std::string::npos) {
    Report(eMsgError, "No expression to evaluate");
    return 1;
  }
  std::string hostSource = pf::HostFileName(source);
  std::vector<uint8_t> sourceText;
  if (hostSource.empty() || !ReadHostFile(hostSource, sourceText, false)) {
    Report(eMsgError, "Cannot read the source file " + source);
    return 1;
  }
  std::string folder = hostSource.substr(0, hostSource.rfind('/'));
  std::string stem = hostSource.substr(folder.size() + 1);
  stem = stem.substr(0, stem.rfind('.'));
  std::string pkg = PackageOf(std::string(sourceText.begin(), sourceText.end()));
  std::string pkgPath = pkg;
  std::replace(pkgPath.begin(), pkgPath.end(), '.', '/');
  // Where the source's classes may be: beside it, and under each class-path folder.
  std::vector<std::string> roots, hostPath;
  if (!pkgPath.empty() && folder.size() > pkgPath.size() && folder.compare(folder.size() - pkgPath.size(), pkgPath.size(), pkgPath) == 0)
    roots.push_back(folder.substr(0, folder.size() - pkgPath.size() - 1));
  else
    roots.push_back(folder);
  size_t start = 0;
  while (start <= classPath.size()) {
    size_t end = classPath.find(';', start);
    if (end == std::string::npos) end = classPath.size();
    std::string entry = classPath.substr(start, end - start);
    std::string host = entry.empty() ? "" : pf::HostFileName(entry);
    if (!host.empty()) hostPath.push_back(host), roots.push_back(host);
    start = end + 1;
  }
  std::vector<std::string> classFiles;
  for (const std::string& root : roots) {
    std::string dir = pkgPath.empty() ? root : root + "/" + pkgPath;
    WIN32_FIND_DATAA fd;
    std::string pattern = pf::WindowsFileName(dir) + "\\" + stem + "*.class";
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::string name = fd.cFileName;
      std::string rest = name.substr(stem.size());
      if (rest == ".class" || rest[0] == '$') classFiles.push_back(dir + "/" + name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  Context ctx;
  std::string why;
  if (!FindContext(classFiles, line, ctx, why)) {
    Report(eMsgError, why);
    return 1;
  }
  std::string javac = FindJavac();
  if (javac.empty()) {
    Report(eMsgFatalError, "The Java compiler javac is not installed (no JAVA_HOME, none on the PATH)");
    return 1;
  }
  // A folder of this user's only for the compilation.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qj-XXXXXX";
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back(0);
  if (!mkdtemp(made.data())) {
    Report(eMsgFatalError, "Cannot make a private folder for the expression class");
    return 1;
  }
  std::string dir = made.data();
  std::string cp = roots[0];
  for (const std::string& h : hostPath) cp += ":" + h;
  std::string error;
  bool compiled = false;
  for (bool statement : {false, true}) {
    std::string text = Generate(expr, ctx, statement);
    unlink((dir + "/$debug$.java").c_str());
    if (!WriteNew(dir + "/$debug$.java", text.data(), text.size())) {
      error = "Cannot write the expression's source";
      break;
    }
    std::string e;
    compiled = Compile(javac, dir, cp, e);
    if (compiled) break;
    if (error.empty()) error = e;
    // A call of a void method is not a value: try it as a statement.
    if (e.find("'void' type not allowed here") == std::string::npos) break;
  }
  std::vector<uint8_t> bytes;
  if (compiled && !ReadHostFile(dir + "/$debug$.class", bytes, true)) {
    compiled = false;
    error = "cannot open expression class";
  }
  RemoveFolder(dir);
  if (!compiled) {
    Report(eMsgError, error);
    return 1;
  }
  std::string outHost = pf::HostFileName(outDir);
  std::string target = (outHost.empty() ? outDir : outHost) + "/$debug$.class";
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(target.c_str());
  if (!WriteNew(target, bytes.data(), bytes.size())) {
    Report(eMsgError, "Cannot write " + target);
    return 1;
  }
  return 0;
}
