// The project generator (see generator.h).
#include "sprout/generator.h"

#include <windows.h>

#include <pf/com.h>
#include <pf/lzexpand.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sprout/odl.h"

namespace sprout {

namespace {

// Bytes asked of one LZRead call. Lines may be longer, because ReadLine joins chunks until it
// finds a line end.
constexpr size_t kReadChunk = 256;

// Puts `value` in place of each "%s" and copies other characters, a lone '%' included. The value
// is appended and not scanned again, so a path that itself holds "%s" comes through unchanged.
std::string Format(const char* pattern, const std::string& value) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool IsDirectory(const std::string& path) {
  DWORD a = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::string& path) {
  DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at three characters so that a drive root keeps its backslash: "C:\work\\" becomes
// "C:\work", but "C:\" stays.
std::string WithoutSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// The directory exists or is made (one level).
bool EnsureDirectory(const std::string& path) {
  // Callers pass the path with or without a trailing backslash; Prepare's target ends with one.
  std::string dir = WithoutSlash(path);
  if (IsDirectory(dir)) return true;
  // Fails when the parent is missing or when a plain file already has this name.
  return CreateDirectoryA(dir.c_str(), nullptr) != FALSE;
}

std::string FileNameOf(const std::string& path) {
  size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// WriteFile may take fewer bytes than offered, so the rest is offered again. A successful write of
// zero bytes counts as failure, or the loop would never end. Empty input succeeds without a write.
bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// The text with every '\n' written as CR LF.
std::string AsTextFile(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 2);
  for (char c : line) {
    // CLzLineReader has already dropped the '\r' before each line end, so "ab\n" becomes "ab\r\n"
    // with no doubled CR. A last line without '\n' gets no line end here either.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Entry {
  std::string name;
  DWORD attributes;
};

// The entries of a directory, sorted by name without case so that generation does not depend on
// the order the host's file system lists them in.
std::vector<Entry> ListDirectory(const std::string& dir) {
  std::vector<Entry> out;
  WIN32_FIND_DATAA fd{};
  HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &fd);
  // A directory that cannot be listed gives an empty list, which WalkDirectory treats as nothing
  // to generate.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    out.push_back({fd.cFileName, fd.dwFileAttributes});
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
  });
  return out;
}

}  // namespace

// ---- CLzLineReader ----

bool CLzLineReader::Open(const std::string& path) {
  // Lets one reader be opened again without leaking the earlier handle.
  Close();
  OFSTRUCT of{};
  // LZOpenFileA takes a writable buffer, hence the copy of the path.
  std::string name = path;
  handle_ = LZOpenFileA(name.data(), &of, OF_READ | OF_SHARE_DENY_WRITE);
  if (handle_ < 0) {
    handle_ = -1;
    return false;
  }
  atEnd_ = false;
  pending_.clear();
  // The first chunk is read at once so that a file without bytes is refused here. The handle then
  // stays held until Close or the destructor.
  Fill();
  return !pending_.empty();
}

void CLzLineReader::Fill() {
  char buf[kReadChunk];
  int got = LZRead(handle_, buf, sizeof buf);
  if (got <= 0) {
    atEnd_ = true;
    return;
  }
  pending_.append(buf, static_cast<size_t>(got));
}

bool CLzLineReader::ReadLine(std::string* line) {
  if (handle_ < 0) return false;
  // Whole lines: a token name is never cut in two.
  size_t at;
  while ((at = pending_.find('\n')) == std::string::npos && !atEnd_) Fill();
  // The loop ended with a line end found or the input used up; nothing pending means every line
  // was delivered.
  if (pending_.empty()) return false;
  if (at == std::string::npos) {
    // With "text\r\n" followed by Ctrl+Z, the first call gives "text\n" and the second ends here.
    // Only the first byte of the unfinished rest is tested.
    if (pending_[0] == 0x1A) {
      pending_.clear();
      return false;
    }
    line->swap(pending_);
    pending_.clear();
    return true;
  }
  // For "ab\r\n", `at` is 3 and `end` becomes 2; the line is "ab\n" and all four bytes leave
  // pending_.
  size_t end = at;
  if (end > 0 && pending_[end - 1] == '\r') --end;
  line->assign(pending_, 0, end);
  *line += '\n';
  pending_.erase(0, at + 1);
  return true;
}

// May be called repeatedly. The handle of -1 makes later ReadLine calls answer false.
void CLzLineReader::Close() {
  if (handle_ >= 0) LZClose(handle_);
  handle_ = -1;
  pending_.clear();
}

// ---- Project file look-ups ----

bool FindProjectFileSpec(const CIniScan& scan, std::string* spec) {
  // Cleared first, so a failed look-up leaves an empty spec, which Generate's IsPlainFileName test
  // then rejects.
  spec->clear();
  // The order is the priority, whatever the platform: "project.16" wins over "project.32" when
  // both are listed.
  for (const char* name : {"_PROJEC_.prj", "project.16", "project.32"}) {
    if (const CIniToken* t = scan.FindToken("FileNames", name, kMatchName)) {
      *spec = t->replacement;
      return true;
    }
  }
  return false;
}

// Unlike FindProjectFileSpec, this depends on the platform and leaves `name` untouched when it
// fails.
bool FindProjectFileTokenName(const CIniScan& scan, int platform, std::string* name) {
  const CIniToken* t = scan.FindToken("FileNames", "_PROJEC_.prj", kMatchName);
  if (!t) t = scan.FindToken("FileNames", platform == kWin16 ? "project.16" : "project.32", kMatchName);
  if (!t) return false;
  *name = t->name;
  return true;
}

// ---- CProjectGenerator ----

bool CProjectGenerator::Prepare(std::string_view targetDirectory, std::string_view templateDirectory,
                                const CIniScan& scan, const GenerationChoices& choices) {
  target_ = WithoutSlash(std::string(targetDirectory));
  // Output paths are made by plain concatenation, so target_ must end with a backslash; a drive
  // root already has its own.
  if (target_.empty() || target_.back() != '\\') target_ += '\\';
  template_ = WithoutSlash(std::string(templateDirectory));
  // Only the address is kept: `scan` must outlive the Generate call, which reads it again after
  // the walk.
  scan_ = &scan;
  choices_ = choices;
  mode_ = kModePlain;
  // Checked before the target is made, so a missing template leaves no new project directory
  // behind.
  if (!IsDirectory(template_)) {
    host_.ShowMessage(Format("Seedwright database directory %s does not exist.", template_), "Fatal Error",
                      MB_OK | MB_ICONERROR);
    return false;
  }
  pf::Result<TokenTable> table = BuildTokenTable(scan);
  if (!table) {
    host_.ShowMessage("Unable to initialize token symbols.", "Warning", MB_OK | MB_ICONERROR);
    return false;
  }
  table_ = std::move(*table);
  if (!EnsureDirectory(target_)) {
    host_.ShowMessage(Format("Error creating project directory %s.", target_), "Fatal Error", MB_OK);
    return false;
  }
  return true;
}

void CProjectGenerator::MakeGuids() {
  GUID g{};
  // On failure the GUID tokens keep the replacements they had in the template description.
  if (FAILED(CoCreateGuid(&g))) return;
  SetGuidTokens(&table_, g);
}

// Needs a successful Prepare, which sets scan_, the directories and the token table. GUIDs come
// first because the walk writes them into the files.
bool CProjectGenerator::Generate(std::function<void(std::string_view)> status) {
  MakeGuids();
  status_ = std::move(status);
  const bool walked = WalkDirectory(target_, template_, true);
  // A failed walk ends the run before files are deleted or the environment is asked for anything.
  if (!walked) return false;

  std::string spec;
  FindProjectFileSpec(*scan_, &spec);
  // Guards the deletions and writes below: each path is built from `spec`, so it must not lead out
  // of the target directory. An empty spec is caught here too.
  if (!IsPlainFileName(spec)) {
    host_.ShowMessage(Format("Program Error : Project file '%s' not found", target_ + spec), "Assert", MB_OK);
    // The walk succeeded at this point, so the answer is true despite the box.
    return walked;
  }
  const std::string projectFile = target_ + spec;
  // With "demo.prj" the base is "demo" in the target directory, giving "demo.bro", "demo.def" and
  // "demo.opn" below.
  const size_t dot = spec.find_last_of('.');
  const std::string base = target_ + (dot == std::string::npos ? spec : spec.substr(0, dot));
  for (const char* ext : {".bro", ".def"})
    if (IsFile(base + ext)) DeleteFileA((base + ext).c_str());

  if (IsFile(projectFile)) {
    // The type-library source and the option request come before OpenProject, so they precede the
    // opening of the project. The environment's answers do not change the result of Generate.
    WriteOdlFiles(projectFile);
    if (choices_.kind != 3) environment_.GenerateOptionFile(base + ".opn", host_.CurrentPlatform(), choices_.kind);
    environment_.OpenProject(projectFile);
  } else {
    host_.ShowMessage(Format("Program Error : Project file '%s' not found", projectFile), "Assert", MB_OK);
  }
  return walked;
}

// Once `ok` is false the loop goes on without writing: remaining files are still looked up, so
// further missing tokens are reported, but nothing is copied or translated and no subdirectory is
// entered.
bool CProjectGenerator::WalkDirectory(const std::string& target, const std::string& source, bool walkOk) {
  if (walkOk && !EnsureDirectory(target)) {
    host_.ShowMessage(Format("Error creating project directory %s.", target), "Fatal Error", MB_OK);
    return false;
  }
  bool ok = walkOk;
  std::string targetDir = target;
  // The top call passes a path ending in a backslash, the recursive calls one without. `target`
  // must not be empty.
  if (targetDir.back() != '\\') targetDir += '\\';
  for (const Entry& e : ListDirectory(source)) {
    // Hidden, system and temporary entries are none of the template's files; the rest of the
    // listing is still generated.
    if (e.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY)) continue;
    if (e.name == "." || e.name == ".." || EqualNoCase(e.name, "tokens.ini")) continue;
    const std::string path = source + "\\" + e.name;
    if (e.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (EqualNoCase(e.name, "example")) continue;
      if (EqualNoCase(e.name, "hlp") && !choices_.includeHelp) continue;
      // Subdirectories keep their template names; only file names go through the token table.
      if (ok && !WalkDirectory(targetDir + e.name, path, true)) ok = false;
      continue;
    }
    std::string output;
    bool silent = false;
    const TokenEntry* entry = ResolveOutputFile(targetDir, e.name, &output, &silent);
    if (!entry) {
      // A file of the other platform is skipped without failing the walk.
      if (!silent) ok = false;
      continue;
    }
    // Binary wins when an entry has both bits. An entry with neither produces no file.
    if (entry->flags & kTokBinary) {
      Status(output);
      if (ok && !CopyBinaryFile(path, output)) ok = false;
    } else if (entry->flags & kTokText) {
      Status(output);
      if (ok && !GenerateTextFile(path, output)) ok = false;
    }
  }
  return ok;
}

// The returned pointer goes into table_ and holds only while the table is unchanged.
const TokenEntry* CProjectGenerator::ResolveOutputFile(const std::string& target, const std::string& fileName,
                                                       std::string* output, bool* silent) {
  *silent = false;
  const TokenEntry* entry = table_.FindByName(fileName);
  if (!entry) {
    // A case-sensitive search anywhere in the name: "project.32" without a table entry is passed
    // over quietly.
    if (fileName.find(".16") != std::string::npos || fileName.find(".32") != std::string::npos) {
      *silent = true;
      return nullptr;
    }
    host_.ShowMessage(Format("Lookup Failed : %s missing in token table.", fileName), "Error", MB_OK);
    return nullptr;
  }
  // An output name is one plain name in the target directory: a name typed on a page or given on
  // the command line never reaches a file elsewhere.
  if ((entry->flags & (kTokText | kTokBinary)) && !IsPlainFileName(entry->replacement)) {
    host_.ShowMessage(Format("Lookup Failed : %s is not a file name in the project directory.", entry->replacement),
                      "Error", MB_OK);
    return nullptr;
  }
  *output = target + entry->replacement;
  return entry;
}

// One OK covers the later text and binary files alike. Cancel makes the caller fail, which stops
// further writing in the walk.
bool CProjectGenerator::MayOverwrite(const std::string& output, const std::string& shown) {
  if (overwriteAnswered_ || Attributes(output) == INVALID_FILE_ATTRIBUTES) return true;
  if (host_.ShowMessage(shown, "Warning", MB_OKCANCEL) != IDOK) return false;
  overwriteAnswered_ = true;
  return true;
}

bool CProjectGenerator::GenerateTextFile(const std::string& source, const std::string& output) {
  // Tested before MayOverwrite, so the user is not asked about an output that has no input.
  if (!IsFile(source)) {
    host_.ShowMessage(Format("Input file '%s' does not exist.", FileNameOf(source)), "Fatal Error",
                      MB_OK | MB_ICONERROR);
    return false;
  }
  if (!MayOverwrite(output, Format("Output file '%s' already exists. Overwrite All ?", FileNameOf(output))))
    return false;
  return TranslateFile(source, output);
}

bool CProjectGenerator::TranslateFile(const std::string& source, const std::string& output) {
  CLzLineReader in;
  // The input is opened before CREATE_ALWAYS empties the output, so an unreadable or empty
  // template leaves an existing file intact.
  if (!in.Open(source)) {
    host_.ShowMessage(Format("Failed to open input file %s.", source), "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    host_.ShowMessage(Format("Failed to open output file %s.", output), "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  const int previous = mode_;
  const std::string name = FileNameOf(source);
  const size_t dot = name.find_last_of('.');
  // The template's own name decides, not the output's, and case counts: "_PROJEC_.PRJ" is
  // translated with quoted replacements.
  if (dot != std::string::npos && name.find("PRJ", dot) != std::string::npos) mode_ = kModeQuoted;
  bool ok = true;
  std::string line, translated;
  while (ok && in.ReadLine(&line)) {
    // An empty line holds no token, so it skips the table.
    if (line == "\n") {
      ok = WriteAll(out, "\r\n");
      continue;
    }
    const TokenEntry* failed = nullptr;
    if (!table_.entries.empty()) {
      if (!TranslateLine(table_, line, mode_, &translated, &failed)) {
        host_.ShowMessage("Failed to xlate token", failed ? failed->name : std::string(), MB_OK);
        ok = false;
        break;
      }
    } else {
      translated = line;
    }
    if (!WriteAll(out, AsTextFile(translated))) {
      host_.ShowMessage(Format("Failed to open output file %s.", output), "Fatal Error", MB_OK | MB_ICONERROR);
      ok = false;
    }
  }
  // Success and failure both leave the loop through here, so quoting never carries over to the
  // next file. After a failure the lines already written stay in the output.
  mode_ = previous;
  CloseHandle(out);
  in.Close();
  return ok;
}

bool CProjectGenerator::CopyBinaryFile(const std::string& source, const std::string& output) {
  OFSTRUCT of{};
  std::string from = source;
  int in = LZOpenFileA(from.data(), &of, OF_READ | OF_SHARE_DENY_WRITE);
  if (in < 0) {
    host_.ShowMessage(Format("Failed to open file %s.", source), "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  if (!MayOverwrite(output, Format("Output file %s already exists. Overwrite All ?", output))) {
    LZClose(in);
    return false;
  }
  std::string to = output;
  OFSTRUCT ofOut{};
  int out = LZOpenFileA(to.data(), &ofOut, OF_CREATE | OF_WRITE);
  if (out < 0) {
    host_.ShowMessage(Format("Failed to create file %s.", output), "Fatal Error", MB_OK | MB_ICONERROR);
    LZClose(in);
    return false;
  }
  // LZCopy expands a compressed source and copies any other as it is; a negative result is an
  // error. Both handles are closed before it is tested.
  const LONG copied = LZCopy(in, out);
  LZClose(in);
  LZClose(out);
  if (copied < 0) {
    host_.ShowMessage("Error writing File", "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void CProjectGenerator::WriteOdlFiles(const std::string& projectFile) {
  const int platform = host_.CurrentPlatform();
  COdlWriter writer(projectFile, platform == kWinNT || platform == kWin95);
  for (const TokenEntry& e : table_.entries) {
    // Both bits are required: 0x02 | 0x10 is 0x12, so a plain class with only 0x02 is passed over.
    if ((e.flags & (kTokClass | kTokDocClass)) != (kTokClass | kTokDocClass)) continue;
    GUID library{};
    // Each document class gets its own library GUID; one without a GUID is skipped and the others
    // still go on.
    if (FAILED(CoCreateGuid(&library))) continue;
    writer.Write(e.replacement, library);
  }
}

}  // namespace sprout
