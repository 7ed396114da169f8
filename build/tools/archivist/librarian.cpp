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

const char kActivityRead[] = "LIB READ";
const char kActivityBuild[] = "LIB BUILD";
const char kTitle[] = "Vantorixland Librarian Version 7.6B3nd";

const char kLibraryPrompt[] = "library file        (.lib) ";
const char kCreatePrompt[] = "create new library (Y or N)? ";
const char kActionPrompt[] = "action-object [-+*] (.obj) ";
const char kListPrompt[] = "list file           (.lst) ";
const char kOutputPrompt[] = "output library file (.lib) ";

// A name of exactly 256 characters passes; ReadPath tests the length after appending, so the 257th
// character raises the error and the message shows 257 characters.
constexpr size_t kMaxPath = 256;

// One name from the command line with the ACT_ bits asked for it. A name given twice keeps one
// entry whose bits add up, so "-a +a" ends as a single replacement.
struct Action {
  uint8_t bits;
  std::string name;
};

bool FileExists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Body runs the phases in a fixed order: the whole command line is read before anything is opened,
// the inputs are loaded, modules are extracted, removed or scanned, and the new library and the
// listing come last. A failure in an early phase therefore leaves the old library untouched.
class Librarian : public omf::ToolHost {
 public:
  // A response file's lines are echoed, and empty lines (the defaults) follow its end; "&" joins lines.
  explicit Librarian(omf::ToolIo& io)
      : ToolHost(io, {kTitle, omf::CommandReader::ResponseEnd::kEmptyLinesFollow, true, true}) {}
  using ToolHost::Run;

  // The warning is reported first; the answer then turns false if a break has been raised, so that
  // the run can stop there.
  bool Warning(const std::string& text) override {
    Report(text, eMsgWarning);
    return !io_.BreakRaised();
  }

 private:
  // Messages are attributed to the output library once one has been named, and to the input
  // library until then.
  const std::string& ReportFile() const override { return outName_.empty() ? libName_ : outName_; }
  pf::Status Body() override;
  void Cleanup() override;

  // Input characters and tokens.
  pf::Status ReadSwitch() override;
  pf::Result<std::string> ReadPath() override;
  static bool EndsPath(int c);
  pf::Result<bool> Separator();

  pf::Status ReadCommandLine();
  pf::Status ReadActions();
  pf::Status ExtractModule(const omf::LibModule& m);
  pf::Status WriteNewLibrary();
  pf::Status WriteListing();

  // The command line.
  std::string libName_, listName_, outName_;
  std::vector<Action> actions_;
  bool create_ = false, noBackup_ = false;
  // Set by '-' or '+' but not by '*' or a bare name; only then is the output library's name asked
  // for.
  bool explicit_ = false;
  // There is no old library: Body skips reading it, writes the new one even when empty, and no
  // backup is made.
  bool creating_ = false;

  // The listing being written.
  std::FILE* list_ = nullptr;
};

// ---- input ----

pf::Status Librarian::ReadSwitch() {
  return reader_.ReadSwitch(switches_, [this](const std::string& name) {
    // Answering false marks the switch as unknown. The last name has no effect but is accepted
    // from three letters on, so "noe" passes and "no" fails.
    if (name == "c") create_ = true;
    else if (name == "n") noBackup_ = true;
    else if (!omf::CommandReader::IsPrefix(name, "noextdictionary", 3)) return false;
    return true;
  });
}

bool Librarian::EndsPath(int c) {
  // The first test also covers line ends, the zero character and negative values, so strchr never
  // gets a zero that would match its terminator.
  return c <= ' ' || c == 0x7F || std::strchr("()*+,-/;<=?[]{|}&", c) != nullptr;
}

// Reads one file name and pushes back the character that ended it, which Separator or the next
// read then sees. The result is empty when a separator comes first, and callers take that as the
// default.
pf::Result<std::string> Librarian::ReadPath() {
  int c;
  OMF_TRY_SET(c, SkipBlanks());
  if (c == '/') return reader_.ReadHostPath();
  std::string path;
  bool quoted = false;
  for (;;) {
    // Quotes only switch the mode and are dropped from the name; between them blanks and
    // separators are ordinary characters, and only a line end still stops the name.
    if (c == '"') {
      quoted = !quoted;
      OMF_TRY_SET(c, Next());
      continue;
    }
    if (quoted && c == '\\') {
      // A quote right after a backslash stays a character of the name.
      path += '\\';
      OMF_TRY_SET(c, Next());
      // The character after the backslash is already in c, so the loop examines it again without
      // reading another.
      if (c != '"') continue;
    } else if (c == '\n' || (!quoted && EndsPath(c))) {
      break;
    }
    path += char(c);
    if (path.size() > kMaxPath)
      return omf::FatalError(omf::Format(600, "path '%s' longer than maximum of %d.", path.c_str(), int(kMaxPath)));
    OMF_TRY_SET(c, Next());
  }
  Unget(c);
  return path;
}

// True means ';' ended the whole command line, so the remaining fields keep their defaults; false
// means a comma or a line end, and the next field follows.
pf::Result<bool> Librarian::Separator() {
  int c;
  OMF_TRY_SET(c, SkipBlanks());
  if (c == ';') return true;
  if (c == ',' || c == '\n') return false;
  return omf::FatalError(omf::Format(512, "Unexpected char '%c' in command line.  ", c));
}

pf::Status Librarian::ReadCommandLine() {
  OMF_TRY_SET(libName_, ReadLibraryName(kLibraryPrompt, "a library file must be named"));

  // Switches written after the library's name on its line ("lib x.lib /c @objects") count as
  // much as those before it, so they are read before the library is looked at.
  int c;
  OMF_TRY_SET(c, SkipBlanks());
  Unget(c);
  bool exists = FileExists(libName_);
  if (exists && create_) return omf::FatalError(omf::Format(600, "Create requested, but '%s' already exists.  ", libName_.c_str()));
  if (!exists) {
    if (create_ || switches_.batch) {
      creating_ = true;
    } else {
      // The question is asked only when a line end, a letter or a digit follows the name. With
      // "new.lib +a.obj" the '+' already shows the intent, and the library is created without
      // asking.
      if (c == '\n' || std::isalnum(c)) {
        io_.Output(kCreatePrompt);
        // The question has just been written, so the reader must not show the library prompt again
        // while it waits for the answer.
        reader_.SetPrompt("");
        do {
          OMF_TRY_SET(c, SkipBlanks());
        } while (c == '\n');
        if (c == 'Y' || c == 'y') {
          // The rest of the word is swallowed, so "yes" counts as "y" and its letters are not read
          // on as an object's name.
          do {
            OMF_TRY_SET(c, Next());
          } while (std::isalpha(c));
          Unget(c);
        } else if (c == 'N' || c == 'n') {
          return omf::RunEndError(1);
        } else {
          return omf::FatalError(omf::Format(512, "Expecting 'Y' or 'N', not '%c'.", c));
        }
      }
      creating_ = true;
    }
  }
  // The end of the library's line belongs to it; the actions follow on their own line.
  OMF_TRY_SET(c, SkipBlanks());
  if (c != '\n') Unget(c);

  reader_.SetPrompt(kActionPrompt);
  // A ';' here, as in "x.lib;", leaves no actions, no listing and no other output name.
  OMF_TRY_SET(c, SkipBlanks());
  bool ended = c == ';';
  if (!ended) {
    Unget(c);
    PF_TRY(ReadActions());
    OMF_TRY_SET(ended, Separator());
  }
  if (!ended) {
    reader_.SetPrompt(kListPrompt);
    std::string list;
    OMF_TRY_SET(list, ReadPath());
    if (!list.empty()) listName_ = omf::DefaultExt(list, "lst");
    OMF_TRY_SET(ended, Separator());
  }
  if (!ended && explicit_) {
    reader_.SetPrompt(kOutputPrompt);
    std::string out;
    OMF_TRY_SET(out, ReadPath());
    if (!out.empty()) outName_ = omf::DefaultExt(out, "lib");
    OMF_TRY_SET(ended, Separator());
  }
  // The last field ended without ';', so the console is still on the prompt's line and needs a
  // line end.
  if (!ended) io_.Output("\n");
  return {};
}

// Collects names until a character that can't start one, which is pushed back for Separator.
// Operators add up and may be spaced apart: "- + a" sets both bits for a.
pf::Status Librarian::ReadActions() {
  for (;;) {
    uint8_t bits = 0;
    int c;
    for (;;) {
      OMF_TRY_SET(c, SkipBlanks());
      if (c == '-') bits |= omf::ACT_DELETE, explicit_ = true;
      else if (c == '+') bits |= omf::ACT_ADD, explicit_ = true;
      else if (c == '*') bits |= omf::ACT_EXTRACT;
      else break;
    }
    Unget(c);
    if (!bits) {
      // EndsPath counts '/' as an end, but here it begins a host path, so it must not close the
      // list.
      if (c != '"' && c != '/' && EndsPath(c)) return {};
      bits = omf::ACT_ADD;
    }
    std::string name;
    OMF_TRY_SET(name, ReadPath());
    // An operator without a name adds no entry; the next round meets the same character with no
    // bits set and leaves.
    if (name.empty()) continue;
    Action* entry = nullptr;
    for (Action& a : actions_)
      if (omf::EqualNoCase(a.name, name)) entry = &a;
    if (entry) entry->bits |= bits;
    else entry = &actions_.emplace_back(Action{bits, name});
    // The test is on the merged bits, so "*a" followed later by "+a" is refused just like "+*a".
    if ((entry->bits & omf::ACT_ADD) && (entry->bits & omf::ACT_EXTRACT))
      return omf::FatalError("The combinations '+*' or '*+' are not allowed.  ");
  }
}

// ---- the run ----

pf::Status Librarian::ExtractModule(const omf::LibModule& m) {
  std::string name = omf::ForceExt(m.name, "obj");
  int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return omf::ErrnoError(omf::Format(600, "Unable to create file '%s'.  ", name.c_str()), errno);
  // Cleared so that a write failing without setting errno is reported as a full disk and not with
  // some older error.
  errno = 0;
  bool ok = omf::WriteModule(fd, *state_, m);
  int err = errno ? errno : ENOSPC;
  // Closing can fail after good writes; an earlier write error keeps its own code.
  if (_close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    _unlink(name.c_str());
    return omf::ErrnoError(omf::Format(600, "error writing file '%s' ", name.c_str()), err);
  }
  return {};
}

pf::Status Librarian::WriteNewLibrary() {
  const std::string out = outName_.empty() ? libName_ : outName_;
  // A backup makes sense only where the output takes the place of a library that was read: "X.LIB"
  // over "x.lib" counts as the same file, a new library or /n does not.
  const bool keepBackup = omf::EqualNoCase(out, libName_) && !creating_ && !noBackup_;
  // The old library is only touched once the new one is complete.
  PF_TRY(ToolHost::WriteNewLibrary(out, omf::DirPart(out) + omf::Stem(out) + ".tmp"));
  if (keepBackup) {
    std::string backup = omf::ForceExt(libName_, "bak");
    // An older backup is removed first to free the name; only then does the current library move
    // to it.
    _unlink(backup.c_str());
    if (!omf::ReplaceFile(libName_, backup))
      return omf::ErrnoError(omf::Format(600, "trying to rename '%s' to '%s'", libName_.c_str(), backup.c_str()), errno);
    if (pf::Status replaced = ReplaceByNewLibrary(out); !replaced) {
      // The new library could not be moved into place, so the old one gets its name back.
      omf::ReplaceFile(backup, libName_);
      return replaced;
    }
    return {};
  }
  return ReplaceByNewLibrary(out);
}

pf::Status Librarian::WriteListing() {
  std::vector<const omf::SymbolTable::Entry*> byName = omf::SortedPublics(state_->publics());
  // Answering with CheckBreak lets a break stop the listing between two pieces of text; Cleanup
  // then removes the partial file.
  auto put = [this](const std::string& text) {
    std::fputs(text.c_str(), list_);
    return CheckBreak();
  };
  if (byName.empty()) {
    PF_TRY(put("No public symbols exist.  \n"));
  } else {
    PF_TRY(put("Publics by name\t\tmodule\n"));
    for (auto* e : byName) PF_TRY(put(omf::Format(1200, "%-32s %s\n", e->name.c_str(), e->ownerP->name)));
    PF_TRY(put("\n\nPublics by module"));
    std::vector<const omf::SymbolTable::Entry*> byModule = byName;
    // The sort must be stable: it keeps the by-name order of the publics inside a module.
    std::stable_sort(byModule.begin(), byModule.end(), [](auto* a, auto* b) {
      return omf::CompareNoCase(a->ownerP->name, b->ownerP->name) < 0;
    });
    const char* module = nullptr;
    // True while the left column is written and its line still open. Three publics give a full
    // line and then a half one, which the code after the loop closes.
    bool half = false;
    for (auto* e : byModule) {
      if (!module || std::strcmp(module, e->ownerP->name) != 0) {
        if (half) PF_TRY(put("\n"));
        half = false;
        module = e->ownerP->name;
        PF_TRY(put(omf::Format(600, "\n%s\n", module)));
      }
      if (!half) PF_TRY(put(omf::Format(600, "\t%-32s", e->name.c_str())));
      else PF_TRY(put(omf::Format(600, "  %s\n", e->name.c_str())));
      half = !half;
    }
    if (half) PF_TRY(put("\n"));
  }
  std::FILE* f = list_;
  // Ownership ends here, so Cleanup can't close the stream a second time; the failure path below
  // removes the file itself.
  list_ = nullptr;
  // The error flag must be read before fclose, which ends the stream's life; fclose can add a
  // failure of its own when it flushes.
  bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0) failed = true;
  if (failed) {
    int err = errno ? errno : EIO;
    pf_remove(listName_.c_str());
    return omf::ErrnoError(omf::Format(600, "error writing file '%s' ", listName_.c_str()), err);
  }
  return {};
}

void Librarian::Cleanup() {
  // A listing still open here was never finished, so it is closed and deleted before the base
  // class cleans up.
  if (list_) {
    std::fclose(list_);
    list_ = nullptr;
    pf_remove(listName_.c_str());
  }
  ToolHost::Cleanup();
}

pf::Status Librarian::Body() {
  PF_TRY(ReadCommandLine());

  // The listing is opened before the inputs are read, so a name that can't be created fails the
  // run early.
  if (!listName_.empty()) {
    list_ = pf_fopen(listName_.c_str(), "w");
    if (!list_) return omf::ErrnoError(listName_, errno);
    std::fputs("\n", list_);
  }

  state_ = std::make_unique<omf::OmfState>(*this);
  state_->caseChosen = switches_.caseChosen;
  state_->publics().SetCaseSensitive(switches_.caseSensitive);
  if (switches_.pageSize) {
    state_->pageSizeGiven = true;
    state_->outPageSize = switches_.pageSize;
  }
  Activity(kActivityRead);
  if (!creating_) {
    io_.File(libName_.c_str(), 1);
    PF_TRY(state_->AddInput(libName_, omf::ACT_MAIN));
    PF_TRY(CheckBreak());
  }
  for (const Action& a : actions_) {
    std::string name = omf::DefaultExt(a.name, "obj");
    io_.File(name.c_str(), 1);
    PF_TRY(state_->AddInput(name, a.bits));
    PF_TRY(CheckBreak());
  }

  Activity(kActivityBuild);
  for (omf::LibModule* m = state_->modules(); m;) {
    // The link is saved first because RemoveModule may leave m unusable.
    omf::LibModule* next = m->next;
    // Extraction comes before removal, so "-*b" still has the module to write out.
    if (m->action & omf::ACT_EXTRACT) PF_TRY(ExtractModule(*m));
    if (m->action & omf::ACT_DELETE) state_->RemoveModule(m);
    else PF_TRY(state_->ScanModule(*m));
    PF_TRY(CheckBreak());
    m = next;
  }
  // Without /p the library keeps the page size held in the state.
  if (!state_->outPageSize) state_->outPageSize = state_->pageSize;
  // A library asked to be created is written even when nothing goes into it.
  if (state_->rewrite || creating_) PF_TRY(WriteNewLibrary());
  if (list_) PF_TRY(WriteListing());
  return {};
}

}  // namespace

int RunLibrarian(int argc, char** argv, omf::ToolIo& io) {
  // A new Librarian for each call means that no names or switches carry over between runs in one
  // process.
  Librarian librarian(io);
  return librarian.Run(argc, argv);
}

}  // namespace archivist
