// The project file: its reader for every accepted stamp and member-line form, its writer and the
// read-only checks that guard writing.
#include <cctype>
#include <initializer_list>
#include <windows.h>

#include <pf/crt.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace prjfile {

// Turns a project file into a header plus a stream of member nodes, and writes one back in the
// newest form. The stamp on the first line decides which header lines follow and how a member line
// is laid out, so ReadHeader has to run before member lines are read; FirstMember does both and
// NextMember carries on from the file position. Members come back through one scratch node inside
// the reader, which the next read overwrites. WritePrjFile builds the whole text in memory and
// replaces the old file only after a complete write.
bool Known(unsigned long s) {
  switch (s) {
    case 82572: case 82571: case 82570: case 82569: case 82568: case 82567: case 82566: case 12567:
    case 92193: case 81293: case 72993:
      return true;
    default:
      return false;
  }
}

// Removes double quotes, and blanks and tabs outside quotes, and line ends.
std::string Clean(const std::string& s) {
  // Quotes only switch blank-keeping on and off and are dropped themselves: ` "my file.c" `
  // becomes `my file.c`, while the same name without quotes would become `myfile.c`.
  std::string out;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '\n' || c == '\r') continue;
    if (!quoted && (c == ' ' || c == '\t')) continue;
    out += c;
  }
  return out;
}

// Reads integers in turn; `at` moves past each.
struct Scanner {
  // A reference, not a copy: the line must outlive the scanner.
  const std::string& s;
  std::size_t at = 0;
  long Int() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    const char* b = s.c_str() + at;
    char* e = nullptr;
    // With no digits at this place strtol leaves `e` at `b`, so the result is 0 and `at` stays
    // put. A field missing at the end of a line therefore reads as 0.
    long v = std::strtol(b, &e, 10);
    at += static_cast<std::size_t>(e - b);
    return v;
  }
  std::string Word() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
    std::size_t b = at;
    while (at < s.size() && s[at] != ' ' && s[at] != '\t' && s[at] != '\n' && s[at] != '\r') ++at;
    return s.substr(b, at - b);
  }
  std::string Rest() { return at < s.size() ? s.substr(at) : std::string(); }
};

std::string Relative(const std::string& path) {
  char buf[260];
  roster::CopyField(buf, sizeof buf, path.c_str());
  // The result becomes a std::string before `buf` goes out of scope, so it may point into that
  // buffer.
  return RELATIVEBASE(buf);
}

}  // namespace prjfile

namespace roster {

PrjFileReader::PrjFileReader(const char* path) : path_(path ? path : "") {
  // A null path or a failed open leaves file_ null; ReadLine and ReadHeader then return false, so
  // the constructor needs no error report of its own.
  file_ = path ? pf_fopen(path, "rb") : nullptr;
  scratchName_[0] = '\0';
}

PrjFileReader::~PrjFileReader() {
  if (file_) std::fclose(file_);
}

// One whole line without its line end; false at the end of the file.
bool PrjFileReader::ReadLine(std::string& line) {
  line.clear();
  if (!file_) return false;
  int c;
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    // Set even for a bare line end, so an empty header line counts as read and differs from the
    // end of the file. A last line without a line end is still returned.
    any = true;
    if (c == '\n') break;
    if (c != '\r') line += static_cast<char>(c);
  }
  return any;
}

namespace {

// A name the project file gives for one of the project's own files: a plain file name in the
// project's folder (no drive, no folder part, no device) with one of the kind's extensions. Any
// other name would have opening, updating or closing the project write or delete a file outside
// its folder.
bool PlainNameOfKind(const std::string& name, std::initializer_list<const char*> extensions) {
  // Empty is allowed because WritePrjFile writes an empty line for a project without a
  // module-definition file.
  if (name.empty()) return true;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return false;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return false;
  bool known = false;
  for (const char* e : extensions) known = known || lstrcmpiA(name.c_str() + dot, e) == 0;
  if (!known) return false;
  // The base ends at the first dot, not the last, since Windows takes a device name with
  // extensions as the device: `nul.x.def` gives NUL and is refused.
  std::string base = name.substr(0, name.find('.'));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : devices)
    if (base == d) return false;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
      base[3] <= '9')
    return false;
  return true;
}

}  // namespace

bool PrjFileReader::ReadHeader() {
  if (!file_) return false;
  // Starting over from the first byte lets FirstMember be called again on the same reader.
  std::rewind(file_);
  refusal.clear();
  // Kept only for the minimal form, which names no type.
  bool java = IsJavaEdition() && (ptype::IsJava(GETPROJECTTYPE()) && ProjectOpen() ? true : !IsCppEdition());
  targetType = java ? 25 : 0;
  std::string line;
  if (!ReadLine(line)) return false;
  char* end = nullptr;
  stamp = std::strtoul(line.c_str(), &end, 10);
  if (end == line.c_str() || !prjfile::Known(stamp)) return false;
  // 12 is 0x004 and 0x008, the bits for which UPDATEPROJECT writes the makefile and the project
  // file, so a project in one of these older forms gets rewritten in the current one.
  if (stamp == 12567 || (stamp >= 82566 && stamp <= 82571)) MarkProjectUpdate(12);
  // The minimal form has no further header: the next line is already the first member, and
  // targetType keeps the value set above.
  if (stamp == 72993) return true;
  std::string* texts[] = {&projectFile, &optionFile, &vcsFile, &defFile};
  for (std::string* t : texts) {
    if (!ReadLine(*t)) return false;
    // 259 characters and a terminator fill the 260-byte path buffers used elsewhere.
    if (t->size() > 259) t->resize(259);
  }
  // The option and module-definition files are the project's own, in its folder; the recorded
  // project path only tells a moved project from one in place.
  if (!PlainNameOfKind(optionFile, {".OPN", ".OPT"}) || !PlainNameOfKind(defFile, {".DEF"})) return false;
  // The other stamps that get here carry no type line. Reading one for them would swallow the
  // first member line.
  if (stamp >= 82567 && stamp <= 82572) {
    if (!ReadLine(line)) return false;
    targetType = static_cast<int>(std::strtoul(line.c_str(), nullptr, 10));
  } else {
    targetType = 2;
  }
  if (ptype::IsJava(targetType) && !IsJavaEdition()) {
    refusal = "The project " + path_ + " is a Java project, which this edition of " + ProductCaption() + " cannot open.";
  } else if (!ptype::IsJava(targetType) && !IsCppEdition()) {
    refusal = "The project " + path_ + " is a C/C++ project, which this edition of " + ProductCaption() + " cannot open.";
  }
  if (!refusal.empty()) {
    ShowBox(refusal.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Stays 0 for stamps without a time line, such as 82567.
  defTime = 0;
  if (stamp >= 82568 && stamp <= 82572) {
    if (!ReadLine(line)) return false;
    defTime = std::strtoul(line.c_str(), nullptr, 10);
  }
  return true;
}

bool PrjFileReader::ReadMemberLine() {
  // The scratch fields are emptied before the read, so nothing of the previous member survives
  // into this one or past the end of the file.
  scratchName_[0] = '\0';
  scratchTarget_.clear();
  std::memset(&scratch_, 0, sizeof scratch_);
  scratch_.moduleId = -1;
  std::string line;
  if (!ReadLine(line)) return false;
  prjfile::Scanner sc{line};
  std::string name, target;
  uint32_t flags = 0;
  long step = 0;
  auto flag = [&](long v, uint32_t bit) {
    // Tests the lowest bit, so both 1 and the -1 that WritePrjFile puts out count as set.
    if (v & 1) flags |= bit;
  };
  switch (stamp) {
    case 72993:
      name = sc.Word();
      break;
    case 92193:
    case 81293: {
      sc.Int();  // time stamp, discarded
      sc.Int();
      sc.Word();  // version
      sc.Int();
      sc.Int();
      sc.Int();
      flag(sc.Int(), kNodeStored);
      // One field stands for both dependency flags in these two forms; the later forms keep them
      // apart, parser flag first.
      long dep = sc.Int();
      flag(dep, kNodeCompilerDep);
      flag(dep, kNodeParserDep);
      // Only 92193 has this field. Reading it for 81293 would take the start of the name as a
      // number.
      if (stamp == 92193) step = sc.Int();
      name = sc.Word();
      break;
    }
    case 82566:
      flag(sc.Int(), kNodeStored);
      flag(sc.Int(), kNodeParserDep);
      flag(sc.Int(), kNodeCompilerDep);
      step = sc.Int();
      name = prjfile::Clean(sc.Rest());
      break;
    default: {
      flag(sc.Int(), kNodeStored);
      flag(sc.Int(), kNodeParserDep);
      flag(sc.Int(), kNodeCompilerDep);
      flag(sc.Int(), kNodePchObject);
      step = sc.Int();
      std::string rest = sc.Rest();
      bool withTarget = stamp >= 82570 && stamp <= 82572;
      if (withTarget) {
        // The third quote opens the target. In ` "a.c" "x"` the quotes stand at 1, 5 and 7, so the
        // name comes from the first 6 characters and the target from position 7 on.
        std::size_t third = std::string::npos;
        int quotes = 0;
        for (std::size_t i = 0; i < rest.size(); ++i)
          if (rest[i] == '"' && ++quotes == 3) {
            third = i;
            break;
          }
        if (third != std::string::npos) {
          name = prjfile::Clean(rest.substr(0, third > 0 ? third - 1 : 0));
          target = prjfile::Clean(rest.substr(third));
        } else {
          name = prjfile::Clean(rest);
        }
      } else {
        name = prjfile::Clean(rest);
      }
      break;
    }
  }
  CopyField(scratchName_, sizeof scratchName_, name.c_str());
  scratchTarget_ = target;
  scratch_.name = scratchName_;
  // Name and target point into the reader's own buffers: a caller must copy what it keeps before
  // the next read and must not free them. An empty target is passed on as null.
  scratch_.target = scratchTarget_.empty() ? nullptr : scratchTarget_.data();
  scratch_.flags = flags;
  scratch_.makeStep = static_cast<int16_t>(step);
  std::strcpy(scratch_.version, "0.0");
  scratch_.kind = GetFileKind(scratchName_);
  return true;
}

FILENODE* PrjFileReader::FirstMember() {
  if (!ReadHeader()) return nullptr;
  // Null stands both for a refused header and for a project without members; `refusal` holds text
  // when the edition was the reason.
  return ReadMemberLine() ? &scratch_ : nullptr;
}

FILENODE* PrjFileReader::NextMember() { return ReadMemberLine() ? &scratch_ : nullptr; }

bool WritePrjFile(const char* path, const PrjHeader& h) {
  if (!path || !*path) return false;
  GETFIRSTFILENODE();
  // The text goes to a neighbour file first, so a failed write leaves the existing project file as
  // it was.
  std::string tmp = std::string(path) + "~";
  FILE* f = pf_fopen(tmp.c_str(), "wb");
  if (!f) {
    StatusText((std::string("Error writing to file ") + path).c_str(), 3);
    return false;
  }
  std::string text;
  auto line = [&](const std::string& s) { text += s + "\r\n"; };
  line("82572");
  line(h.projectFile);
  line(prjfile::Relative(h.optionFile));
  line(h.vcsFile.empty() ? std::string("novcs") : prjfile::Relative(h.vcsFile));
  line(h.defFile.empty() ? std::string() : prjfile::Relative(h.defFile));
  line(std::to_string(h.targetType < 0 ? 0 : h.targetType));
  line(std::to_string(h.defTime));
  auto f16 = [](uint32_t flags, uint32_t bit) { return (flags & bit) ? "-1" : "0"; };
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    if (n->moduleState == 1) continue;
    StatusText(n->name, 1);
    // The field order has to match the default case of ReadMemberLine. A plain member comes out
    // like `-1 0 0 0 0 "main.c" ""`, and the empty quotes read back as no target.
    std::string l = std::string(f16(n->flags, kNodeStored)) + " " + f16(n->flags, kNodeParserDep) + " " +
                    f16(n->flags, kNodeCompilerDep) + " " + f16(n->flags, kNodePchObject) + " " + std::to_string(n->makeStep) +
                    " \"" + prjfile::Relative(n->name) + "\" \"" + (n->target ? n->target : "") + "\"";
    line(l);
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may reach the disk only here, so a failed close counts as a failed write and
  // blocks the rename.
  if (std::fclose(f) != 0) ok = false;
  if (ok) ok = MoveFileExA(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    pf_remove(tmp.c_str());
    StatusText((std::string("Error writing to file ") + path).c_str(), 3);
  }
  return ok;
}

}  // namespace roster

int isThisProjectFileSupported(const char* path) {
  if (!path) return 0;
  std::size_t n = std::strlen(path);
  // Names without the .PRJ extension are accepted unopened; only .PRJ files have their header
  // checked, which can show the edition message box.
  if (n < 4 || lstrcmpiA(path + n - 4, ".PRJ") != 0) return 1;
  roster::PrjFileReader r(path);
  return r.ReadHeader() ? 1 : 0;
}
