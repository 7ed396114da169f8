// The librarian: its command line (arguments, prompts, response files, switches), reading the
// library and the objects, extraction and deletion, writing the new library through a temporary
// file, and the listing of publics.
#include "librarian.h"

#include <windows.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "lib_writer.h"
#include "command_reader.h"
#include "omf_reader.h"
#include "tool_host.h"
#include "toolkit.h"

namespace archivist {

namespace {

char kActivityRead[] = "LIB READ";
char kActivityBuild[] = "LIB BUILD";
char kTitle[] = "Vantorixland Librarian Version 7.6B3nd";
char kCopyright[] = "Copyright (C) Vantorixland Corporation. All rights reserved.";

const char kLibraryPrompt[] = "library file        (.lib) ";
const char kCreatePrompt[] = "create new library (Y or N)? ";
const char kActionPrompt[] = "action-object [-+*] (.obj) ";
const char kListPrompt[] = "list file           (.lst) ";
const char kOutputPrompt[] = "output library file (.lib) ";

constexpr size_t kMaxPath = 256;

struct Action {
  uint8_t bits;
  std::string name;
};

bool FileExists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Librarian : public omf::ToolHost {
 public:
  explicit Librarian(omf::ToolIo& io) : ToolHost(io) {}
  int Run(int argc, char** argv);

  bool Warning(const std::string& text) override {
    Report(text, eMsgWarning);
    return !io_.BreakRaised();
  }

  static Librarian* current;

 private:
  const std::string& ReportFile() const override { return outName_.empty() ? libName_ : outName_; }
  void Cleanup();

  // Input characters and tokens.
  int Next() { return reader_.Next(); }
  void Unget(int c) { reader_.Unget(c); }
  int SkipBlanks();
  void ReadSwitch();
  void OpenResponseFile();
  std::string ReadPath();
  static bool EndsPath(int c);
  bool Separator();

  void ReadCommandLine();
  void ReadActions();
  void ExtractModule(const omf::LibModule& m);
  void WriteNewLibrary();
  void WriteListing();

  std::unique_ptr<omf::OmfState> state_;

  // Input: a response file's lines are echoed, and standard input follows its end.
  omf::CommandReader reader_{io_, *this, omf::CommandReader::ResponseEnd::kStandardInputFollows, true};

  // The command line.
  std::string libName_, listName_, outName_;
  std::vector<Action> actions_;
  bool create_ = false, noBackup_ = false;
  omf::CommandReader::Switches switches_;
  bool explicit_ = false;
  bool creating_ = false;

  // Files being written.
  std::FILE* list_ = nullptr;
  int outFd_ = -1;
  std::string outTemp_;
};

Librarian* Librarian::current = nullptr;

int OutOfMemory() {
  Librarian::current->Fatal("Out of memory");
  return MEM_FAIL_NULL;
}

// ---- input ----

int Librarian::SkipBlanks() {
  for (;;) {
    int c = Next();
    if (c == ' ' || c == '\t') continue;
    if (c == '&') {
      int d = Next();
      if (d == '\n') continue;
      Unget(d);
      return c;
    }
    if (c == '/') {
      // A host path is a name, handed on with its "/"; anything else after "/" is a switch.
      if (reader_.HostPathAhead()) return c;
      ReadSwitch();
      continue;
    }
    if (c == '@') {
      OpenResponseFile();
      continue;
    }
    return c;
  }
}

void Librarian::ReadSwitch() {
  reader_.ReadSwitch(switches_, [this](const std::string& name) {
    if (name == "c") create_ = true;
    else if (name == "n") noBackup_ = true;
    else if (!omf::CommandReader::IsPrefix(name, "noextdictionary", 3)) return false;
    return true;
  });
}

void Librarian::OpenResponseFile() { reader_.OpenResponseFile(ReadPath()); }

bool Librarian::EndsPath(int c) {
  return c <= ' ' || c == 0x7F || std::strchr("()*+,-/;<=?[]{|}&", c) != nullptr;
}

std::string Librarian::ReadPath() {
  int c = SkipBlanks();
  if (c == '/') return reader_.ReadHostPath();
  std::string path;
  bool quoted = false;
  for (;; c = Next()) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted && c == '\\') {
      // A quote right after a backslash stays a character of the name.
      path += '\\';
      c = Next();
      if (c != '"') {
        Unget(c);
        continue;
      }
    } else if (c == '\n' || (!quoted && EndsPath(c))) {
      break;
    }
    path += char(c);
    if (path.size() > kMaxPath) Fatal(omf::Format(600, "path '%s' longer than maximum of %d.", path.c_str(), int(kMaxPath)));
  }
  Unget(c);
  return path;
}

bool Librarian::Separator() {
  int c = SkipBlanks();
  if (c == ';') return true;
  if (c == ',' || c == '\n') return false;
  Fatal(omf::Format(512, "Unexpected char '%c' in command line.  ", c));
}

void Librarian::ReadCommandLine() {
  reader_.SetPrompt(kLibraryPrompt);
  int c;
  do c = SkipBlanks();
  while (c == '\n');
  Unget(c);
  std::string lib = ReadPath();
  if (lib.empty()) Fatal("a library file must be named");
  libName_ = omf::DefaultExt(lib, "lib");

  bool exists = FileExists(libName_);
  if (exists && create_) Fatal(omf::Format(600, "Create requested, but '%s' already exists.  ", libName_.c_str()));
  if (!exists) {
    if (create_ || switches_.batch) {
      creating_ = true;
    } else {
      c = SkipBlanks();
      Unget(c);
      if (c == '\n' || std::isalnum(c)) {
        io_.Output(kCreatePrompt);
        reader_.SetPrompt("");
        do c = SkipBlanks();
        while (c == '\n');
        if (c == 'Y' || c == 'y') {
          while (std::isalpha(c = Next())) {
          }
          Unget(c);
        } else if (c == 'N' || c == 'n') {
          throw omf::ToolExit{1};
        } else {
          Fatal(omf::Format(512, "Expecting 'Y' or 'N', not '%c'.", c));
        }
      }
      creating_ = true;
    }
  }
  // The end of the library's line belongs to it; the actions follow on their own line.
  c = SkipBlanks();
  if (c != '\n') Unget(c);

  reader_.SetPrompt(kActionPrompt);
  c = SkipBlanks();
  bool ended = c == ';';
  if (!ended) {
    Unget(c);
    ReadActions();
    ended = Separator();
  }
  if (!ended) {
    reader_.SetPrompt(kListPrompt);
    std::string list = ReadPath();
    if (!list.empty()) listName_ = omf::DefaultExt(list, "lst");
    ended = Separator();
  }
  if (!ended && explicit_) {
    reader_.SetPrompt(kOutputPrompt);
    std::string out = ReadPath();
    if (!out.empty()) outName_ = omf::DefaultExt(out, "lib");
    ended = Separator();
  }
  if (!ended) io_.Output("\n");
}

void Librarian::ReadActions() {
  for (;;) {
    uint8_t bits = 0;
    int c;
    for (;;) {
      c = SkipBlanks();
      if (c == '-') bits |= omf::ACT_DELETE, explicit_ = true;
      else if (c == '+') bits |= omf::ACT_ADD, explicit_ = true;
      else if (c == '*') bits |= omf::ACT_EXTRACT;
      else break;
    }
    Unget(c);
    if (!bits) {
      if (c != '"' && c != '/' && EndsPath(c)) return;
      bits = omf::ACT_ADD;
    }
    std::string name = ReadPath();
    if (name.empty()) continue;
    Action* entry = nullptr;
    for (Action& a : actions_)
      if (omf::EqualNoCase(a.name, name)) entry = &a;
    if (entry) entry->bits |= bits;
    else entry = &actions_.emplace_back(Action{bits, name});
    if ((entry->bits & omf::ACT_ADD) && (entry->bits & omf::ACT_EXTRACT))
      Fatal("The combinations '+*' or '*+' are not allowed.  ");
  }
}

// ---- the run ----

void Librarian::ExtractModule(const omf::LibModule& m) {
  std::string name = omf::ForceExt(m.name, "obj");
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) FatalErrno(omf::Format(600, "Unable to create file '%s'.  ", name.c_str()), errno);
  errno = 0;
  bool ok = omf::WriteModule(fd, *state_, m);
  int err = errno ? errno : ENOSPC;
  if (_close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    _unlink(name.c_str());
    FatalErrno(omf::Format(600, "error writing file '%s' ", name.c_str()), err);
  }
}

void Librarian::WriteNewLibrary() {
  const std::string out = outName_.empty() ? libName_ : outName_;
  const bool keepBackup = omf::EqualNoCase(out, libName_) && !creating_ && !noBackup_;
  // The new library always goes to a fresh file beside its target first; the old library is only
  // touched once the new one is complete.
  outFd_ = omf::CreateUniqueBeside(out, omf::Stem(out), ".tmp", outTemp_);
  if (outFd_ < 0)
    FatalErrno(omf::Format(600, "unable to create '%s'", (omf::DirPart(out) + omf::Stem(out) + ".tmp").c_str()), errno);
  if (pf::Result<void> written = omf::WriteLibrary(*state_, outFd_, out, [this] { return !io_.BreakRaised(); });
      !written)
    Fail(written.error());
  if (keepBackup) {
    std::string backup = omf::ForceExt(libName_, "bak");
    _unlink(backup.c_str());
    if (!omf::ReplaceFile(libName_, backup))
      FatalErrno(omf::Format(600, "trying to rename '%s' to '%s'", libName_.c_str(), backup.c_str()), errno);
    if (!omf::ReplaceFile(outTemp_, out)) {
      int err = errno;
      omf::ReplaceFile(backup, libName_);
      FatalErrno(omf::Format(600, "trying to rename '%s' to '%s'", outTemp_.c_str(), out.c_str()), err);
    }
  } else if (!omf::ReplaceFile(outTemp_, out)) {
    FatalErrno(omf::Format(600, "trying to rename '%s' to '%s'", outTemp_.c_str(), out.c_str()), errno);
  }
  outTemp_.clear();
}

void Librarian::WriteListing() {
  std::vector<const omf::SymbolTable::Entry*> byName = omf::SortedPublics(state_->publics());
  auto put = [this](const std::string& text) {
    std::fputs(text.c_str(), list_);
    CheckBreak();
  };
  if (byName.empty()) {
    put("No public symbols exist.  \n");
  } else {
    put("Publics by name\t\tmodule\n");
    for (auto* e : byName) put(omf::Format(1200, "%-32s %s\n", e->name.c_str(), e->ownerP->name));
    put("\n\nPublics by module");
    std::vector<const omf::SymbolTable::Entry*> byModule = byName;
    std::stable_sort(byModule.begin(), byModule.end(), [](auto* a, auto* b) {
      return omf::CompareNoCase(a->ownerP->name, b->ownerP->name) < 0;
    });
    const char* module = nullptr;
    bool half = false;
    for (auto* e : byModule) {
      if (!module || std::strcmp(module, e->ownerP->name) != 0) {
        if (half) put("\n");
        half = false;
        module = e->ownerP->name;
        put(omf::Format(600, "\n%s\n", module));
      }
      if (!half) put(omf::Format(600, "\t%-32s", e->name.c_str()));
      else put(omf::Format(600, "  %s\n", e->name.c_str()));
      half = !half;
    }
    if (half) put("\n");
  }
  std::FILE* f = list_;
  list_ = nullptr;
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) {
    int err = errno ? errno : EIO;
    pf_remove(listName_.c_str());
    FatalErrno(omf::Format(600, "error writing file '%s' ", listName_.c_str()), err);
  }
}

void Librarian::Cleanup() {
  if (list_) {
    std::fclose(list_);
    list_ = nullptr;
    pf_remove(listName_.c_str());
  }
  if (outFd_ >= 0) {
    _close(outFd_);
    outFd_ = -1;
  }
  if (!outTemp_.empty()) {
    _unlink(outTemp_.c_str());
    outTemp_.clear();
  }
}

int Librarian::Run(int argc, char** argv) {
  Librarian* outer = current;
  current = this;
  int result = 0;
  try {
    mem_start();
    mem_set_failure(MEM_FAIL_HANDLER, OutOfMemory);
    io_.CmdLine(argc, argv);
    reader_.AppendArguments(argc, argv);
    ReadCommandLine();

    if (!listName_.empty()) {
      list_ = pf_fopen(listName_.c_str(), "w");
      if (!list_) FatalErrno(listName_, errno);
      std::fputs("\n", list_);
    }

    state_ = std::make_unique<omf::OmfState>(*this);
    state_->caseChosen = switches_.caseChosen;
    state_->publics().SetCaseSensitive(switches_.caseSensitive);
    if (switches_.pageSize) {
      state_->pageSizeGiven = true;
      state_->outPageSize = switches_.pageSize;
    }
    io_.Activity(tToolData{kActivityRead, kTitle, kCopyright, 60});
    if (!creating_) {
      io_.File(libName_.c_str(), 1);
      if (pf::Result<void> read = state_->AddInput(libName_, omf::ACT_MAIN); !read) Fail(read.error());
      CheckBreak();
    }
    for (const Action& a : actions_) {
      std::string name = omf::DefaultExt(a.name, "obj");
      io_.File(name.c_str(), 1);
      if (pf::Result<void> read = state_->AddInput(name, a.bits); !read) Fail(read.error());
      CheckBreak();
    }

    io_.Activity(tToolData{kActivityBuild, kTitle, kCopyright, 60});
    for (omf::LibModule* m = state_->modules(); m;) {
      omf::LibModule* next = m->next;
      if (m->action & omf::ACT_EXTRACT) ExtractModule(*m);
      if (m->action & omf::ACT_DELETE) state_->RemoveModule(m);
      else if (pf::Result<bool> scanned = state_->ScanModule(*m); !scanned) Fail(scanned.error());
      CheckBreak();
      m = next;
    }
    if (!state_->outPageSize) state_->outPageSize = state_->pageSize;
    // A library asked to be created is written even when nothing goes into it.
    if (state_->rewrite || creating_) WriteNewLibrary();
    if (list_) WriteListing();
  } catch (const omf::ToolExit& e) {
    result = e.code;
    Cleanup();
  }
  Cleanup();
  state_.reset();
  reader_.CloseResponseFile();
  current = outer;
  return result;
}

}  // namespace

int RunLibrarian(int argc, char** argv, omf::ToolIo& io) {
  Librarian librarian(io);
  return librarian.Run(argc, argv);
}

}  // namespace archivist
