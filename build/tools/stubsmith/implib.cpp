// The import-library maker: its command line, the export readers for PE and NE DLLs and for
// module-definition files, the import module of each export, and the library they make. The
// library is written to a new file beside its target and renamed over it only when complete.
#include "implib.h"

#include <windows.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "def_keywords.h"
#include "lib_writer.h"
#include "command_reader.h"
#include "omf_reader.h"
#include "records.h"
#include "tool_host.h"
#include "toolkit.h"

namespace stubsmith {

namespace {

const char kActivityDef[] = "Parsing DEF file";
const char kActivityLib[] = "Producing LIB file";
const char kTitle[] = "Vantorixland Import Library Manager Version 7.6B1nd";

const char kLibraryPrompt[] = "output library file (.lib) ";
const char kInputPrompt[] = "dll or def file     (.dll (default) or .def) ";

constexpr size_t kMaxPath = 256;

// The numbered messages: symbolic name and text, in number order (the number is shown).
#define IMPLIB_MESSAGES(X) \
  X(MsgNoError, "No error message") \
  X(MsgNotValidDll, "Not a valid DLL") \
  X(MsgCorruptWin3Dll, "Corrupt WIN3 DLL (too short for export table)") \
  X(MsgNoExports, "No exported functions. Library not created") \
  X(MsgModuleNameTooLong, "DLL Module name is too long (limit 120 characters)") \
  X(MsgUsage, "Usage: IMPLIB lib_file dll_or_def_file") \
  X(MsgCannotOpenInput, "Cannot open input file") \
  X(MsgNotADll, "Input file is not a dynamic link library") \
  X(MsgUnrecognizedDll, "Unrecognizable dynamic link library") \
  X(MsgCorruptNtExportTable, "Corrupt NT DLL (too short for export table)") \
  X(MsgCorruptNtObjectTable, "Corrupt NT DLL (object table is too short)") \
  X(MsgCorruptNtNoObjectForRva, "Corrupt NT DLL (no object for rva)") \
  X(MsgCorruptNtNamePointers, "Corrupt NT DLL (name pointer table is too short)") \
  X(MsgExportNameTooLong, "Error: DLL Exported name too long (max 450 char)") \
  X(MsgDefSyntax, "Bad syntax in DEF file") \
  X(MsgDefInconsistent, "Error: inconsistent parameters in DEF file") \
  X(MsgCannotReadDll, "Error: cannot read DLL input file")

// The enum and kMessages expand from the same list, so a message's value is also its index:
// MsgNotValidDll is 1, MsgCannotReadDll is 16. A new message inserted in the middle renumbers
// those after it, which changes the codes users see. Zero stays a filler entry because Numbered()
// reads the sign of the code as error or warning.
enum ImplibMessage : int {
#define IMPLIB_MESSAGE_ENUM(name, text) name,
  IMPLIB_MESSAGES(IMPLIB_MESSAGE_ENUM)
#undef IMPLIB_MESSAGE_ENUM
};

const char* const kMessages[] = {
#define IMPLIB_MESSAGE_TEXT(name, text) text,
    IMPLIB_MESSAGES(IMPLIB_MESSAGE_TEXT)
#undef IMPLIB_MESSAGE_TEXT
};

class Implib;

// The reader of one input, with the operations of every kind of source.
class ExportSource {
 public:
  ExportSource(Implib& tool, std::string fileName) : tool_(tool), fileName_(std::move(fileName)) {}
  virtual pf::Status Open() = 0;
  virtual ~ExportSource() {
    if (fd_ >= 0) _close(fd_);
  }
  // Callers ask HasMore() before each export; the readers index their tables in NextName() without
  // checking again.
  virtual bool HasMore() = 0;
  virtual pf::Result<std::string> NextName() = 0;
  virtual std::string InternalName() = 0;
  virtual std::string ModuleName() = 0;
  virtual bool ByOrdinal() = 0;
  // Ask once per export, after NextName(), InternalName() and ByOrdinal(): the NE reader steps
  // past the entry in this call, and it may already stand in the next table when the call returns.
  virtual pf::Result<uint16_t> Ordinal() = 0;
  // The import module's records; answers their length.
  pf::Result<uint32_t> BuildImport(uint8_t* buffer, bool byOrdinal, const std::string& name, const std::string& headerName,
                       const std::string& module, const std::string& entry, uint16_t ordinal);
  virtual void AnnounceOutput() = 0;
  // Empty by default because the NE reader moves on in Ordinal(); the PE reader and the
  // definition-file source count their position here instead.
  virtual void Advance() {}
  virtual void Finish() {}

  // Owned by the source once OpenDll() hands it over, and closed by the destructor. It stays -1
  // for a module-definition source, which has its exports in memory.
  int fd_ = -1;
  // File offset of the PE or NE signature. OpenDll() sets it together with fd_ before calling
  // Open(), which reads from both.
  uint32_t headerOffset_ = 0;

 protected:
  Implib& tool_;
  std::string fileName_;
};

// One export of a module-definition file.
struct DefExport {
  std::string external, internal;
  uint16_t ordinal = 0;
  bool byOrdinal = false;
};

class Implib : public omf::ToolHost {
 public:
  // A response file stands for standard input, its end is the end of the input.
  explicit Implib(omf::ToolIo& io) : ToolHost(io, {kTitle, omf::CommandReader::ResponseEnd::kInputEnds, false, false}) {
    // Set before any switch is read, so 16 holds unless reading the switches changes it; Body()
    // copies the result to outPageSize.
    switches_.pageSize = 16;
  }
  using ToolHost::Run;

  bool Warning(const std::string& text) override {
    Report(text, eMsgWarning);
    return true;
  }
  // A message of the numbered table: positive codes are errors (the run ends), negative ones
  // warnings; `detail` replaces the table's text on the console.
  void Numbered(int code, const std::string& detail = "");
  // A numbered error, said; the run's end to answer.
  pf::Error NumberedError(int code, const std::string& detail = "") {
    Numbered(code, detail);
    return omf::RunEndError(1);
  }
  // True after /SYSTEM. The PE reader then puts an underscore before each public name, while the
  // name looked up in the DLL stays as exported.
  bool system() const { return system_; }

 private:
  const std::string& ReportFile() const override { return libName_; }
  pf::Status Body() override;
  pf::Status ReadSwitch() override;
  pf::Result<std::string> ReadPath() override;
  pf::Status ReadCommandLine();
  pf::Result<std::unique_ptr<ExportSource>> OpenDll();
  pf::Status MakeLibrary(ExportSource& source);

  std::string libName_, inputName_;
  bool isDef_ = false, noWep_ = false, system_ = false;
};

void Implib::Numbered(int code, const std::string& detail) {
  // The number is shown in hexadecimal, so MsgDefSyntax, the fourteenth, appears as "Error(e)". An
  // index beyond the table falls back to the text of entry 0.
  int index = code < 0 ? -code : code;
  const char* text = index < int(std::size(kMessages)) ? kMessages[index] : kMessages[0];
  io_.Output(omf::Format(1200, "%s(%x): %s\n", code > 0 ? "Error" : "Warning", unsigned(index),
                         detail.empty() ? text : detail.c_str()));
  // The host's message carries the table's text, not the detail, and no file position; only the
  // console line shows the file name or token that `detail` holds.
  tToolMsg msg{TOOL_MSG_VERSION, const_cast<char*>(text), code > 0 ? eMsgError : eMsgWarning, nullptr, -1, -1,
               SHORT(index)};
  io_.Message(msg);
}

// ---- command line ----

pf::Status Implib::ReadSwitch() {
  // /BATCH is taken and changes nothing; the case is always chosen, by /NOIGNORECASE or not.
  return reader_.ReadSwitch(switches_, [this](const std::string& name) {
    using omf::CommandReader;
    // Answering false marks a name this tool does not know. /NTDLL is recognised but sets no flag,
    // because the kind of DLL is read from its signature.
    if (CommandReader::IsPrefix(name, "nowep", 3)) noWep_ = true;
    else if (CommandReader::IsPrefix(name, "system", 1)) system_ = true;
    else if (!CommandReader::IsPrefix(name, "ntdll", 3)) return false;
    return true;
  });
}

// Reads one path from the command input and gives back the character that ended it, so the caller
// can check the separator. An empty answer means that no path character stood there.
pf::Result<std::string> Implib::ReadPath() {
  int c;
  OMF_TRY_SET(c, SkipBlanks());
  // A slash here begins a host-style path rather than a switch. It has already been consumed, so
  // ReadHostPath() goes on from the character after it.
  if (c == '/') return reader_.ReadHostPath();
  std::string path;
  // The comparison with a blank also stops on newline and on a negative end value, so strchr never
  // gets a zero, which would match the list's terminator.
  while (c > ' ' && c != 0x7F && !std::strchr("()*+,/;<=?[]{|}", c)) {
    path += char(c);
    // Checked after the character is added: 256 characters pass and the 257th ends the run.
    if (path.size() > kMaxPath) return omf::FatalError(omf::Format(600, "'%s' - path is too long.  ", path.c_str()));
    OMF_TRY_SET(c, Next());
  }
  Unget(c);
  return path;
}

pf::Status Implib::ReadCommandLine() {
  OMF_TRY_SET(libName_, ReadLibraryName(kLibraryPrompt, "a LIB file must be named"));
  int c;
  OMF_TRY_SET(c, SkipBlanks());
  // A newline or comma separates the two names and is dropped. Anything else is the first
  // character of the input name and must go back before ReadPath() starts.
  if (c != '\n' && c != ',') Unget(c);

  reader_.SetPrompt(kInputPrompt);
  std::string input;
  OMF_TRY_SET(input, ReadPath());
  if (input.empty()) return omf::FatalError("a DLL or DEF file must be named");
  // The extension alone picks the reader, in either case: "x.DEF" is parsed as text, and every
  // other name is opened as a DLL.
  isDef_ = omf::EqualNoCase(omf::ExtPart(input), ".def");
  inputName_ = isDef_ ? input : omf::DefaultExt(input, "dll");
  OMF_TRY_SET(c, SkipBlanks());
  if (c != ',' && c != '\n') return NumberedError(MsgUsage);
  return {};
}

// ---- PE DLLs ----

bool ReadAt(int fd, uint32_t offset, void* to, uint32_t n) {
  // A short read counts as failure, so a true answer means that all n bytes were filled.
  return _lseek(fd, long(offset), SEEK_SET) == long(offset) && _read(fd, to, n) == int(n);
}

// Little-endian, built byte by byte so that p needs no alignment: 78 56 34 12 gives 0x12345678.
// The top byte is widened to unsigned before its shift, since shifting it as an int could run into
// the sign bit.
uint32_t Dword(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A terminated text at a file offset, at most `limit` characters; false when it is longer.
bool ReadText(int fd, uint32_t offset, size_t limit, std::string& out) {
  // One byte more than the limit is read, so a text that is too long shows itself: with limit 450,
  // 451 bytes without a zero make a string of 451 and the answer is false. The extra slot holds
  // the terminator added after the read, which also covers a text cut off by the end of the file.
  std::vector<char> buffer(limit + 2, 0);
  if (_lseek(fd, long(offset), SEEK_SET) != long(offset)) return false;
  int got = _read(fd, buffer.data(), unsigned(limit + 1));
  if (got < 0) return false;
  buffer[size_t(got)] = 0;
  out = buffer.data();
  return out.size() <= limit;
}

// Reads exports by name from a PE file. Open() loads the section table and the list of name
// addresses; NextName() then fetches one text at a time from the file, so fd_ must stay open until
// the last export is read.
class NtDllReader : public ExportSource {
 public:
  using ExportSource::ExportSource;
  pf::Status Open() override {
    uint8_t h[126];
    if (!ReadAt(fd_, headerOffset_ + 2, h, sizeof h))
      return tool_.NumberedError(MsgNotValidDll, omf::Format(600, "Error: '%s' is not a valid Windows NT DLL", fileName_.c_str()));
    // h[k] is the header's byte k + 2.
    uint32_t exportRva = Dword(h + 118);
    if (exportRva == 0) return tool_.NumberedError(MsgNoExports);
    unsigned sections = Word(h + 4);
    uint32_t directories = Dword(h + 114);
    // The section table follows the data directories, whose number the header gives: 16 of them
    // put it at 120 + 128 = 248 bytes past the signature. The sum is done in 64 bits so that a
    // huge count cannot wrap to a small offset, and the check below rejects what a seek cannot
    // reach.
    uint64_t table = uint64_t(headerOffset_) + 120 + 8ull * directories;
    sections_.resize(sections * 40u);
    if (table > 0x7FFFFFFF || (sections && !ReadAt(fd_, uint32_t(table), sections_.data(), sections * 40u)))
      return tool_.NumberedError(MsgCorruptNtObjectTable);
    uint8_t dir[40];
    uint32_t at;
    OMF_TRY_SET(at, Offset(exportRva));
    if (!ReadAt(fd_, at, dir, sizeof dir)) return tool_.NumberedError(MsgCorruptNtExportTable);
    // The directory holds the number of names at 24, the address of the name pointer table at 32
    // and the address of the DLL's own name at 12. The number of names is used, so exports that
    // have only an ordinal are not listed.
    uint32_t count = Dword(dir + 24);
    uint32_t namesRva = Dword(dir + 32);
    // Bounds the allocations below: a damaged count could otherwise ask for gigabytes before any
    // read had a chance to fail. At the limit of 1048576 names the raw table takes 4 MB.
    if (count > (1u << 20)) return tool_.NumberedError(MsgCorruptNtNamePointers);
    names_.resize(count);
    std::vector<uint8_t> raw(count * 4u);
    if (count) {
      OMF_TRY_SET(at, Offset(namesRva));
      if (!ReadAt(fd_, at, raw.data(), count * 4u)) return tool_.NumberedError(MsgCorruptNtNamePointers);
    }
    for (uint32_t i = 0; i < count; ++i) names_[i] = Dword(&raw[i * 4u]);
    std::string dllName;
    OMF_TRY_SET(at, Offset(Dword(dir + 12)));
    // The name in the export directory is checked for length and shown to the user, but the
    // imports do not use it; see ModuleName().
    if (!ReadText(fd_, at, 128, dllName) || dllName.size() > 120) return tool_.NumberedError(MsgModuleNameTooLong);
    tool_.io().Output(omf::Format(600, "Input is a Windows NT DLL file '%s'.\n", dllName.c_str()));
    return {};
  }
  bool HasMore() override { return next_ < names_.size(); }
  pf::Result<std::string> NextName() override {
    std::string name;
    uint32_t at;
    OMF_TRY_SET(at, Offset(names_[next_]));
    if (!ReadText(fd_, at, 450, name)) return tool_.NumberedError(MsgExportNameTooLong);
    // With /SYSTEM an export Foo becomes the public name _Foo, while plain_ keeps Foo for
    // InternalName(). BuildImport() sees that the two differ and writes Foo out as the entry name.
    current_ = (tool_.system() ? "_" : "") + name;
    plain_ = name;
    return current_;
  }
  std::string InternalName() override { return plain_; }
  // The imports name the DLL after the input file, without its path, not after the name stored in
  // the export directory.
  std::string ModuleName() override { return omf::NamePart(fileName_); }
  bool ByOrdinal() override { return false; }
  pf::Result<uint16_t> Ordinal() override { return uint16_t(0); }
  void AnnounceOutput() override { tool_.io().Output("Output is a Windows NT import library.\n"); }
  void Advance() override { ++next_; }

 private:
  // Turns a loaded address into a file offset by way of the section that holds it. A section
  // loaded at 0x1000 with its data at 0x400 in the file maps 0x1234 to 0x400 + 0x234 = 0x634.
  pf::Result<uint32_t> Offset(uint32_t rva) {
    const uint8_t* found = nullptr;
    // The last section starting at or below the address wins, which relies on the table being in
    // ascending address order, as the PE format requires.
    for (size_t s = 0; s + 40 <= sections_.size(); s += 40)
      if (Dword(&sections_[s + 12]) <= rva) found = &sections_[s];
    if (!found) return tool_.NumberedError(MsgCorruptNtNoObjectForRva);
    return Dword(found + 20) + (rva - Dword(found + 12));
  }
  std::vector<uint8_t> sections_;
  std::vector<uint32_t> names_;
  size_t next_ = 0;
  std::string current_, plain_;
};

// ---- NE DLLs ----

class Win3DllReader : public ExportSource {
 public:
  using ExportSource::ExportSource;
  pf::Status Open() override {
    uint8_t h[62];
    if (!ReadAt(fd_, headerOffset_ + 2, h, sizeof h))
      return tool_.NumberedError(MsgNotValidDll, omf::Format(600, "'%s' is not a valid Windows WIN3 DLL", fileName_.c_str()));
    // h[k] is the header's byte k + 2.
    uint32_t resident = headerOffset_ + Word(h + 0x24), moduleRefs = headerOffset_ + Word(h + 0x26);
    uint32_t nonResident = Dword(h + 0x2A), nonResidentSize = Word(h + 0x1E);
    long fileSize = _filelength(fd_);
    // Both tables must lie inside the file before their sizes are used to allocate. The sums are
    // made in 64 bits so that a large offset plus a size cannot wrap past the check.
    if (moduleRefs < resident || fileSize < 0 || uint64_t(moduleRefs) > uint64_t(fileSize) ||
        uint64_t(nonResident) + nonResidentSize > uint64_t(fileSize))
      return tool_.NumberedError(MsgCorruptWin3Dll);
    // The header gives no size for the resident table, so it is taken to reach up to the module
    // reference table: starts at 0x1A0 and 0x1F0 give 0x50 bytes.
    tables_[0].resize(moduleRefs - resident);
    tables_[1].resize(nonResidentSize);
    if ((!tables_[0].empty() && !ReadAt(fd_, resident, tables_[0].data(), uint32_t(tables_[0].size()))) ||
        (!tables_[1].empty() && !ReadAt(fd_, nonResident, tables_[1].data(), nonResidentSize)))
      return tool_.NumberedError(MsgCorruptWin3Dll);
    std::string description;
    // The first entry of each table is not an export: the resident one holds the module name and
    // the non-resident one the description. Both are consumed here so that the export loop begins
    // at the second entry.
    bool hasModule = Entry(0, moduleName_);
    Entry(1, description);
    SkipEmptyTables();
    if (!hasModule || table_ > 1) return tool_.NumberedError(MsgNoExports);
    if (moduleName_.size() > 120) return tool_.NumberedError(MsgModuleNameTooLong);
    tool_.io().Output("Input is a Windows WIN3 DLL file.\n");
    return {};
  }
  bool HasMore() override { return table_ <= 1; }
  pf::Result<std::string> NextName() override {
    // Looks at the entry without consuming it; Ordinal() reads the same entry again and moves on.
    Entry(table_, name_, false);
    return name_;
  }
  std::string InternalName() override { return name_; }
  std::string ModuleName() override { return moduleName_; }
  // Resident names are imported by name and non-resident ones by ordinal, because the latter are
  // not kept in memory while the DLL is loaded.
  bool ByOrdinal() override { return table_ == 1; }
  pf::Result<uint16_t> Ordinal() override {
    std::string name;
    uint16_t ordinal = 0;
    Entry(table_, name, true, &ordinal);
    // Moves to the next table as soon as this one is used up, so that HasMore() can answer from
    // table_ alone.
    SkipEmptyTables();
    return ordinal;
  }
  void AnnounceOutput() override { tool_.io().Output("Output is a Windows WIN3 import library.\n"); }
  // Moves on past tables with nothing left in them.
  virtual void SkipEmptyTables() {
    while (table_ <= 1 && tables_[table_].size() - pos_[table_] <= 1) ++table_;
  }

 private:
  // Reads the entry at the table's position: its name, and with `consume` its ordinal, moving on.
  bool Entry(unsigned table, std::string& name, bool consume = true, uint16_t* ordinal = nullptr) {
    const std::vector<uint8_t>& t = tables_[table];
    size_t& pos = pos_[table];
    // A table ends with a single zero length byte, so one byte or none left means there are no
    // more entries.
    if (t.size() - pos <= 1) return false;
    size_t n = t[pos];
    // An entry is a length byte, the name and a two-byte ordinal: WEP takes 1 + 3 + 2 = 6 bytes.
    if (pos + 1 + n + 2 > t.size()) {  // an entry running past its table ends the table
      pos = t.size();
      return false;
    }
    name.assign(reinterpret_cast<const char*>(&t[pos + 1]), n);
    if (ordinal) *ordinal = Word(&t[pos + 1 + n]);
    if (consume) pos += 1 + n + 2;
    return true;
  }
  std::vector<uint8_t> tables_[2];
  size_t pos_[2] = {0, 0};
  unsigned table_ = 0;
  std::string moduleName_, name_;
};

// ---- module-definition files ----

class DefSource : public ExportSource {
 public:
  // Takes over the parsed list, so the source outlives the parser that made it. `nt` changes only
  // the announcement; the import records are the same for both targets.
  DefSource(Implib& tool, std::string fileName, std::string module, std::vector<DefExport> exports, bool nt)
      : ExportSource(tool, std::move(fileName)), module_(std::move(module)), exports_(std::move(exports)), nt_(nt) {}
  pf::Status Open() override { return {}; }
  bool HasMore() override { return next_ < exports_.size(); }
  pf::Result<std::string> NextName() override { return exports_[next_].external; }
  // The DLL exports the entry under its external name, so that is the name the import asks for.
  std::string InternalName() override { return exports_[next_].external; }
  std::string ModuleName() override { return module_; }
  bool ByOrdinal() override { return exports_[next_].byOrdinal; }
  pf::Result<uint16_t> Ordinal() override { return exports_[next_].ordinal; }
  void AnnounceOutput() override {
    tool_.io().Output(nt_ ? "Output is a Windows NT import library.\n" : "Output is a Windows WIN3 import library.\n");
  }
  void Advance() override { ++next_; }
  void Finish() override { exports_.clear(), next_ = 0; }

 private:
  std::string module_;
  std::vector<DefExport> exports_;
  size_t next_ = 0;
  bool nt_;
};

// Enum and text table come from one keyword list in the same order, which lets the lexer turn the
// index of a matching text straight into the keyword.
enum DefKeyword {
  kwNone = -1,
#define DEF_ENUM(id, text) kw##id,
  DEF_KEYWORDS(DEF_ENUM)
#undef DEF_ENUM
      kwCount
};
const char* const kKeywordTexts[] = {
#define DEF_TEXT(id, text) text,
    DEF_KEYWORDS(DEF_TEXT)
#undef DEF_TEXT
};

enum TokenKind { tkEnd, tkWord, tkNumber, tkString, tkKeyword, tkAt, tkComma, tkDot, tkEquals };

// `keyword` and `number` mean something only for the matching kind, while `text` keeps the
// spelling for error messages.
struct Token {
  TokenKind kind = tkEnd;
  DefKeyword keyword = kwNone;
  std::string text;
  unsigned long number = 0;
  unsigned line = 0;  // where the token starts
  bool Is(DefKeyword k) const { return kind == tkKeyword && keyword == k; }
  // A keyword is not a name, so an unquoted word such as DATA ends an export or import list, while
  // "DATA" in quotes is an ordinary name.
  bool IsName() const { return kind == tkWord || kind == tkString; }
};

// Recursive-descent parser for module-definition files, with one token of lookahead. Each
// statement narrows a set of target systems held as bits, and Parse() picks the kind of library
// from the bits left over. Most statements are read only for their syntax and their effect on
// those bits; the library takes just the module name and the exports.
class DefParser {
 public:
  DefParser(Implib& tool, const std::string& fileName) : tool_(tool) { Push(fileName); }
  // Closes what is still open: the main file, which Get() leaves on the stack at its end, and any
  // includes left by a failed parse.
  ~DefParser() {
    for (auto& f : files_) std::fclose(f.stream);
  }
  // Answers the source, or null when the statements fit no target system.
  pf::Result<std::unique_ptr<ExportSource>> Parse(const std::string& fileName);

 private:
  struct File {
    std::FILE* stream;
    std::string name;
    unsigned line;
  };
  void Push(const std::string& name) {
    std::FILE* f = pf_fopen(name.c_str(), "r");
    if (!f) return Fail(tool_.NumberedError(MsgCannotOpenInput, omf::Format(600, "Error: cannot open '%s'", name.c_str())));
    files_.push_back(File{f, name, 1});
  }
  int Get();
  void UngetChar(int c) { pending_ = c; }
  Token Lex();
  Token LexToken();
  Token Next() {
    if (!peeked_.empty()) {
      Token t = peeked_.back();
      peeked_.pop_back();
      return t;
    }
    return Lex();
  }
  // The reference points into peeked_ and dies with the next call to Next(), so callers copy what
  // they need first.
  const Token& Peek() {
    if (peeked_.empty()) peeked_.push_back(Lex());
    return peeked_.back();
  }
  // The first error ends the parse: it is said and kept, the lexer answers the end from then on,
  // and later errors go unsaid.
  void Fail(pf::Error error) {
    failed_ = true;
    error_ = std::move(error);
  }
  static Token Ended() {
    Token t;
    t.text = "<EOF>";
    return t;
  }
  void Syntax(unsigned number, const Token& at) {
    if (failed_) return;
    const File& f = files_.back();
    Fail(tool_.NumberedError(MsgDefSyntax, omf::Format(800, "Error %s(%u): error number %u, token: %s\n", f.name.c_str(),
                                at.line ? at.line : f.line, number, at.text.c_str())));
  }
  // Intersects the targets allowed so far with those of one statement. Bit 2 leads to a WIN3
  // library and bit 4 to an NT one: LIBRARY (14) followed by a CONSTANT export (4) leaves 4, and a
  // RESIDENTNAME (10) after that leaves nothing.
  void Mask(unsigned mask, const Token& at) {
    combined_ &= mask;
    masks_.push_back({mask, files_.back().line, at.text});
  }
  // Answers 0 when the token is not a number; the error has then been said and the parse is over.
  unsigned long Number(unsigned error) {
    Token t = Next();
    if (t.kind != tkNumber) Syntax(error, t);
    return t.number;
  }
  bool SegmentAttribute(const Token& t);
  void Statement(const Token& t);
  void Exports();

  Implib& tool_;
  std::vector<File> files_;
  // The one character given back by the lexer. -2 stands for none because EOF, usually -1, can
  // itself be given back.
  int pending_ = -2;
  std::vector<Token> peeked_;
  // While set, a dot is part of a word, as file names and version texts need. It must be set
  // before the token is lexed, so before any Peek() at it.
  bool dotInWord_ = false;
  // Starts with every bit set, so a file that restricts nothing still fits and gives a WIN3
  // library.
  unsigned combined_ = ~0u;
  struct MaskNode {
    unsigned mask, line;
    std::string token;
  };
  std::vector<MaskNode> masks_;
  bool haveName_ = false;
  std::string module_;
  std::vector<DefExport> exports_;
  unsigned long linesReported_ = 0;
  bool failed_ = false;
  pf::Error error_;
};

int DefParser::Get() {
  // Must come before files_ is touched: when the main file cannot be opened, the parser is already
  // failed and the file stack is empty.
  if (failed_) return EOF;
  if (pending_ != -2) {
    int c = pending_;
    pending_ = -2;
    return c;
  }
  for (;;) {
    File& f = files_.back();
    int c = std::fgetc(f.stream);
    if (c == EOF) {
      if (files_.size() == 1) return EOF;
      std::fclose(f.stream);
      files_.pop_back();
      return '\n';  // an included file's end also ends its last line
    }
    if (c == '\r') continue;
    if (c == '\n') {
      ++f.line;
      // Progress goes out every eighth line of the main file only. linesReported_ keeps a line
      // from being reported twice when INCLUDE makes its newline be read again: 7 becomes 8, goes
      // back to 7, then reaches 8 a second time.
      if (files_.size() == 1 && f.line % 8 == 0 && f.line != linesReported_) {
        linesReported_ = f.line;
        if (tool_.io().Progress(long(f.line))) {
          Fail(omf::RunEndError(1));
          return EOF;
        }
      }
    }
    return c;
  }
}

Token DefParser::Lex() {
  // A token cut short by the end of the parse is no token.
  Token t = LexToken();
  return failed_ ? Ended() : t;
}

Token DefParser::LexToken() {
  if (failed_) return Ended();
  int c;
  for (;;) {
    c = Get();
    if (c == ';') {
      while (c != '\n' && c != EOF) c = Get();
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\v') continue;
    break;
  }
  Token t;
  t.line = files_.back().line;
  if (c == EOF) {
    t.text = "<EOF>";
    return t;
  }
  switch (c) {
    case '@': t.kind = tkAt; t.text = "@"; return t;
    case ',': t.kind = tkComma; t.text = ","; return t;
    case '.': t.kind = tkDot; t.text = "."; return t;
    case '=': t.kind = tkEquals; t.text = "="; return t;
    case '\'':
    case '"': {
      int quote = c;
      t.kind = tkString;
      for (;;) {
        c = Get();
        if (c == '\n' || c == EOF) {
          Syntax(81, t);
          return Ended();
        }
        // A doubled quote stands for one quote inside the text: 'it''s' gives it's. Any other
        // character after the quote belongs to the next token and goes back.
        if (c == quote) {
          int d = Get();
          if (d != quote) {
            UngetChar(d);
            break;
          }
        }
        t.text += char(c);
      }
      return t;
    }
    default: break;
  }
  // An @ does not end a word, so Foo@4 is one name, while "Foo @4" gives a name, an @ and the
  // number 4. The dot normally does end it, which splits KERNEL.5 into three tokens.
  while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '=' && c != ',' && c != '\'' && c != '"' &&
         (c != '.' || dotInWord_)) {
    t.text += char(c);
    c = Get();
  }
  UngetChar(c);
  t.kind = tkWord;
  if (std::isdigit(static_cast<unsigned char>(t.text[0]))) {
    const char* s = t.text.c_str();
    int base = 10;
    // C prefixes choose the base: 0x10 is 16, 010 is 8 and 10 is 10. A lone 0 stays decimal, since
    // stripping it would leave no digits.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, s += 2;
    else if (s[0] == '0' && s[1]) base = 8, s += 1;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, base);
    // Only a text used up to its last character is a number. 08, 4.0 and a value too large for
    // strtoul stay words, and the test on the first character rejects the sign or blank that
    // strtoul would accept after a prefix.
    if (*s && end && !*end && errno == 0 && std::isxdigit(static_cast<unsigned char>(*s))) {
      t.kind = tkNumber;
      t.number = v;
    }
    return t;
  }
  for (int k = 0; k < kwCount; ++k) {
    if (omf::EqualNoCase(t.text, kKeywordTexts[k])) {
      t.kind = tkKeyword;
      // Two keyword entries stand for the same system; folding them here lets the grammar test for
      // kwOS2 alone.
      t.keyword = DefKeyword(k == kwOS2B ? kwOS2 : k);
      break;
    }
  }
  return t;
}

// Answers whether the token is a segment attribute and narrows the targets if so. It does not
// consume the token; the callers' loops do that.
bool DefParser::SegmentAttribute(const Token& t) {
  if (t.kind != tkKeyword) return false;
  switch (t.keyword) {
    case kwPRELOAD: case kwLOADONCALL: case kwIOPL: case kwNOIOPL: case kwCONFORMING: case kwNONCONFORMING:
    case kwEXECUTEREAD: case kwEXECUTEONLY: case kwREADONLY: case kwREADWRITE: case kwNONE:
      Mask(10, t); return true;
    case kwSHARED: case kwNONSHARED: case kwSINGLE: case kwMULTIPLE:
      Mask(14, t); return true;
    case kwMOVEABLE: case kwFIXED: case kwDISCARDABLE: case kwNONDISCARDABLE:
      Mask(2, t); return true;
    case kwMIXED1632: case kwALIAS:
      Mask(8, t); return true;
    case kwREAD: case kwWRITE: case kwEXECUTE:
      Mask(4, t); return true;
    default: return false;
  }
}

// Reads entries such as "Foo=Bar @5 NONAME" until something that is not a name follows: external
// name Foo, internal name Bar, ordinal 5. The keyword that ends the list stays peeked and starts
// the next statement.
void DefParser::Exports() {
  while (Peek().IsName()) {
    DefExport e;
    e.external = Next().text;
    e.internal = e.external;
    if (Peek().kind == tkEquals) {
      Next();
      Token internal = Next();
      if (!internal.IsName()) return Syntax(80, internal);
      e.internal = internal.text;
    }
    if (Peek().kind == tkAt) {
      Next();
      e.ordinal = uint16_t(Number(80));
      e.byOrdinal = true;
      while (Peek().Is(kwRESIDENTNAME) || Peek().Is(kwNONAME)) {
        Token t = Next();
        Mask(t.keyword == kwRESIDENTNAME ? 10 : 14, t);
      }
    }
    if (Peek().kind == tkNumber) Mask(10, Next());
    bool isPrivate = false;
    while (Peek().Is(kwNODATA) || Peek().Is(kwCONSTANT) || Peek().Is(kwPRIVATE)) {
      Token t = Next();
      Mask(t.keyword == kwNODATA ? 2 : t.keyword == kwCONSTANT ? 4 : 6, t);
      if (t.keyword == kwPRIVATE) isPrivate = true;
    }
    // A PRIVATE export still narrows the targets but gets no import in the library.
    if (!isPrivate) exports_.push_back(e);
  }
}

void DefParser::Statement(const Token& t) {
  if (t.kind != tkKeyword) return Syntax(80, t);
  switch (t.keyword) {
    case kwNAME:
    case kwLIBRARY: {
      // Only one NAME or LIBRARY may appear in the whole input, included files counted.
      if (haveName_) return Syntax(121, t);
      haveName_ = true;
      Mask(14, t);
      if (Peek().IsName()) module_ = Next().text;
      for (;;) {
        const Token& p = Peek();
        if (p.kind != tkKeyword) break;
        DefKeyword k = p.keyword;
        unsigned mask = 0;
        if (t.keyword == kwNAME) {
          if (k == kwWINDOWAPI || k == kwWINDOWCOMPAT || k == kwNOTWINDOWCOMPAT) mask = 10;
          else if (k == kwNEWFILES) mask = 2;
          else if (k == kwBASE) mask = 4;
        } else {
          if (k == kwINITGLOBAL) mask = 10;
          else if (k == kwINITINSTANCE) mask = 14;
          else if (k == kwTERMGLOBAL || k == kwTERMINSTANCE) mask = 8;
          else if (k == kwPROCESSINIT || k == kwPROCESSTERM || k == kwTHREADINIT || k == kwTHREADTERM || k == kwBASE)
            mask = 4;
        }
        // A keyword that is no attribute of this statement begins the next one, so it is left
        // peeked.
        if (!mask) break;
        Token attribute = Next();
        Mask(mask, attribute);
        if (k == kwBASE) {
          Token eq = Next();
          if (eq.kind != tkEquals) return Syntax(102, eq);
          Number(103);
        }
      }
      break;
    }
    case kwBASE:
      Mask(8, t);
      if (Peek().kind == tkEquals) Next();
      Number(103);
      break;
    case kwDESCRIPTION:
    case kwSTUB: {
      Mask(14, t);
      Token s = Next();
      if (!s.IsName()) return Syntax(80, s);
      break;
    }
    case kwPROTMODE: Mask(10, t); break;
    case kwREALMODE: Mask(3, t); break;
    case kwNEWFILES: Mask(2, t); break;
    case kwSTACKSIZE:
      Number(75);
      if (Peek().kind == tkComma) {
        Mask(4, Next());
        Number(103);
      }
      break;
    case kwHEAPSIZE: {
      Mask(14, t);
      Token v = Next();
      if (v.kind == tkNumber) {
        if (Peek().kind == tkComma) {
          Mask(4, Next());
          Number(103);
        }
      } else if (v.Is(kwMAXVAL)) {
        Mask(10, v);
      } else {
        return Syntax(76, v);
      }
      break;
    }
    case kwSUBSYSTEM: {
      Mask(4, t);
      // Lets a version such as the 4.0 in "WINDOWS,4.0" arrive as one word instead of number, dot,
      // number.
      dotInWord_ = true;
      for (;;) {
        Token v = Next();
        if (!(v.Is(kwNATIVE) || v.Is(kwWINDOWS) || v.Is(kwCONSOLE) || v.Is(kwPOSIX) || v.kind == tkWord ||
              v.kind == tkNumber)) {
          dotInWord_ = false;
          return Syntax(101, v);
        }
        if (Peek().kind != tkComma) break;
        Next();
      }
      dotInWord_ = false;
      break;
    }
    case kwVERSION:
      Mask(4, t);
      Number(106);
      if (Peek().kind == tkDot) {
        Next();
        Number(106);
      }
      break;
    case kwCODE:
    case kwDATA:
      Mask(14, t);
      while (SegmentAttribute(Peek())) Next();
      break;
    case kwSECTIONS:
    case kwSEGMENTS:
      if (t.keyword == kwSECTIONS) Mask(4, t);
      Mask(14, t);
      while (Peek().IsName()) {
        Next();
        if (Peek().Is(kwCLASS)) {
          Next();
          Token cls = Next();
          if (!cls.IsName()) return Syntax(80, cls);
        }
        if (Peek().kind == tkNumber) Mask(2, Next());
        while (SegmentAttribute(Peek())) Next();
      }
      break;
    case kwIMPORTS:
      Mask(14, t);
      // Both "Foo=KERNEL.5" and "KERNEL.5" are accepted, and the entry may be a name or a number.
      // The imports are checked for syntax and then dropped, since an import library describes
      // exports only.
      while (Peek().IsName()) {
        Next();
        if (Peek().kind == tkEquals) {
          Next();
          Token module = Next();
          if (!module.IsName()) return Syntax(78, module);
        }
        Token dot = Next();
        if (dot.kind != tkDot) return Syntax(78, dot);
        Token entry = Next();
        if (!entry.IsName() && entry.kind != tkNumber) return Syntax(78, entry);
      }
      break;
    case kwEXPORTS:
      Mask(14, t);
      Exports();
      break;
    case kwEXETYPE: {
      Token v = Next();
      if (v.Is(kwWINDOWS) || v.Is(kwUNKNOWN) || v.Is(kwOS1)) {
        Mask(2, v);
        // A Windows version may follow ("EXETYPE WINDOWS 3.1"); it changes nothing here.
        if (v.Is(kwWINDOWS) && Peek().kind == tkNumber) {
          Next();
          if (Peek().kind == tkDot) {
            Next();
            Next();
          }
        }
      } else if (v.Is(kwOS2)) {
        // The version must be written 1.x or 2.x, where the x is a keyword token of its own. 1.x
        // keeps the WIN3 bit, 2.x keeps only bit 8, and a bare OS2 counts as 2.x.
        if (Peek().kind == tkNumber) {
          Token major = Next();
          Token dot = Next();
          Token x = Next();
          if (dot.kind != tkDot || !x.Is(kwX) || (major.number != 1 && major.number != 2)) return Syntax(116, major);
          Mask(major.number == 1 ? 2 : 8, major);
        } else {
          Mask(8, v);
        }
      } else if (v.Is(kwDOS) || v.Is(kwDOSX) || v.Is(kwZPM)) {
        Mask(1, v);
      } else if (v.Is(kwNT)) {
        Mask(4, v);
      } else {
        return Syntax(80, v);
      }
      break;
    }
    case kwINCLUDE: {
      dotInWord_ = true;
      Token name = Next();
      dotInWord_ = false;
      if (!name.IsName()) return Syntax(80, name);
      // Nested includes stop well before a file could include itself forever.
      if (files_.size() >= 16) return Syntax(80, name);
      peeked_.clear();
      // The character after the name goes back to its own file, to be read again after the include.
      if (pending_ != -2 && pending_ != EOF) {
        // The newline was counted when first read and will be counted again after the include, so
        // one is taken off to keep later line numbers right.
        if (pending_ == '\n') --files_.back().line;
        std::ungetc(pending_, files_.back().stream);
        pending_ = -2;
      }
      Push(name.text);
      break;
    }
    default:
      // VIRTUAL DEVICE and PHYSICAL DEVICE describe device drivers, which have no import library.
      return Syntax(80, t);
  }
}

pf::Result<std::unique_ptr<ExportSource>> DefParser::Parse(const std::string& fileName) {
  for (Token t = Next(); t.kind != tkEnd && !failed_; t = Next()) Statement(t);
  if (failed_) return error_;
  // A file without NAME or LIBRARY names its module after itself.
  if (!haveName_ || module_.empty()) module_ = omf::Stem(fileName);
  std::unique_ptr<ExportSource> source;
  // WIN3 is tried first, so a file that fits both, such as plain LIBRARY and EXPORTS with 14 left
  // over, gives a WIN3 library. It takes a statement without bit 2, such as EXETYPE NT, to get an
  // NT one. The negative code makes the inconsistency a warning, and the null source tells Body()
  // to write nothing.
  if (combined_ & 2) source = std::make_unique<DefSource>(tool_, fileName, module_, std::move(exports_), false);
  else if (combined_ & 4) source = std::make_unique<DefSource>(tool_, fileName, module_, std::move(exports_), true);
  else tool_.Numbered(-MsgDefInconsistent);
  return source;
}

// ---- the import module ----

void PutName(std::vector<uint8_t>& out, const std::string& name) {
  pf::ByteWriter writer(out);
  omf::WriteOmfName(writer, name);
}

void PutRecord(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& content) {
  out.push_back(type);
  // The length covers the content and the checksum but not the type and length bytes themselves,
  // low byte first: 5 bytes of content are stored as 06 00.
  out.push_back(uint8_t(content.size() + 1));
  out.push_back(uint8_t((content.size() + 1) >> 8));
  out.insert(out.end(), content.begin(), content.end());
  out.push_back(0x00);  // the checksum the standard allows when none is computed
}

// Makes a small OMF object module of a THEADR, one COMENT that holds the import definition, and a
// MODEND. The buffer must hold 4096 bytes; longer modules are refused before anything is copied.
pf::Result<uint32_t> ExportSource::BuildImport(uint8_t* buffer, bool byOrdinal, const std::string& name,
                                   const std::string& headerName, const std::string& module,
                                   const std::string& entry, uint16_t ordinal) {
  std::vector<uint8_t> out, content;
  PutName(content, headerName);
  PutRecord(out, omf::kTHEADR, content);
  // Comment class A0 with subtype 01 is the OMF import definition. The flag after it says whether
  // an ordinal or an entry name follows the two names.
  content = {0x00, 0xA0, 0x01, uint8_t(byOrdinal ? 1 : 0)};
  PutName(content, name);
  PutName(content, module);
  if (byOrdinal) {
    content.push_back(uint8_t(ordinal));
    content.push_back(uint8_t(ordinal >> 8));
  } else {
    // An empty entry name means that the DLL exports the function under the public name itself, so
    // the name is written out only when the two differ, as under /SYSTEM.
    PutName(content, entry == name ? std::string() : entry);
  }
  PutRecord(out, omf::kCOMENT, content);
  // The MODEND record: type 8A, length 2, a module type without main program or start address, and
  // a zero checksum.
  out.insert(out.end(), {0x8A, 0x02, 0x00, 0x00, 0x00});
  if (out.size() > 4096) return tool_.NumberedError(MsgExportNameTooLong);
  std::memcpy(buffer, out.data(), out.size());
  return uint32_t(out.size());
}

// ---- the run ----

pf::Result<std::unique_ptr<ExportSource>> Implib::OpenDll() {
  int fd = _open(inputName_.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return NumberedError(MsgCannotOpenInput, omf::Format(600, "Error: cannot open '%s'", inputName_.c_str()));
  // Closes the file on every early return below. Once the source owns the descriptor, closer.fd
  // becomes -1 so that it is closed only once.
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) _close(fd);
    }
  } closer{fd};
  uint8_t dos[64];
  std::string notDll = omf::Format(600, "Error: '%s' is not a dynamic link library\n", inputName_.c_str());
  // By DOS convention a relocation table at 0x40 or later marks a file with a newer header, whose
  // offset is then stored at 0x3C. A plain DOS program fails this test.
  if (_read(fd, dos, sizeof dos) != int(sizeof dos) || dos[0] != 'M' || dos[1] != 'Z' || dos[0x18] < 0x40)
    return NumberedError(MsgNotADll, notDll);
  uint32_t header = Dword(dos + 0x3C);
  if (header > 0x7FFFFFFF || _lseek(fd, long(header), SEEK_SET) != long(header)) return NumberedError(MsgCannotReadDll);
  uint8_t sig[2];
  if (_read(fd, sig, 2) != 2) return NumberedError(MsgNotADll, notDll);
  std::unique_ptr<ExportSource> source;
  if (sig[0] == 'P' && sig[1] == 'E') source = std::make_unique<NtDllReader>(*this, inputName_);
  else if (sig[0] == 'N' && sig[1] == 'E') source = std::make_unique<Win3DllReader>(*this, inputName_);
  else return NumberedError(MsgUnrecognizedDll, omf::Format(600, "Error: '%s' is not a recognizable dynamic link library", inputName_.c_str()));
  source->fd_ = fd;
  closer.fd = -1;
  source->headerOffset_ = header;
  PF_TRY(source->Open());
  return source;
}

pf::Status Implib::MakeLibrary(ExportSource& source) {
  // Under /SYSTEM a PE import module is headed by the plain name Foo although its public name is
  // _Foo; in all other cases the header repeats the public name.
  const bool systemPe = system_ && !isDef_ && dynamic_cast<NtDllReader*>(&source);
  std::vector<uint8_t> buffer(4096);
  while (source.HasMore()) {
    std::string name;
    OMF_TRY_SET(name, source.NextName());
    std::string internal = source.InternalName();
    std::string module = source.ModuleName();
    bool byOrdinal = source.ByOrdinal();
    uint16_t ordinal;
    // Called even for an export that is skipped below, because this is what moves the NE reader
    // on; without it the loop would meet the same entry again.
    OMF_TRY_SET(ordinal, source.Ordinal());
    if (!(noWep_ && name == "WEP")) {
      uint32_t n;
      OMF_TRY_SET(n, source.BuildImport(buffer.data(), byOrdinal, name, systemPe ? internal : name, module,
                                        internal, ordinal));
      // The buffer is used again for the next export, so each module is handed over before the
      // loop goes on.
      PF_TRY(state_->AddBuiltModule(buffer.data(), n, name));
    }
    source.Advance();
    PF_TRY(CheckBreak());
  }
  source.Finish();
  Activity(kActivityLib);
  // Every module is scanned before writing begins, so an error or a user break in this loop
  // returns before WriteNewLibrary() is reached.
  for (omf::LibModule* m = state_->modules(); m; m = m->next) {
    PF_TRY(state_->ScanModule(*m));
    PF_TRY(CheckBreak());
  }
  PF_TRY(WriteNewLibrary(libName_, libName_));
  PF_TRY(ReplaceByNewLibrary(libName_));
  source.AnnounceOutput();
  return {};
}

pf::Status Implib::Body() {
  PF_TRY(ReadCommandLine());
  state_ = std::make_unique<omf::OmfState>(*this);
  state_->caseChosen = true;
  state_->publics().SetCaseSensitive(switches_.caseSensitive);
  state_->outPageSize = switches_.pageSize;
  state_->pageSizeGiven = true;

  std::unique_ptr<ExportSource> source;
  if (isDef_) {
    io_.File(inputName_.c_str(), 1);
    Activity(kActivityDef);
    // The parser lives only in this block and closes its files at the end of it; the source that
    // it returns owns the export list.
    DefParser parser(*this, inputName_);
    OMF_TRY_SET(source, parser.Parse(inputName_));
  } else {
    OMF_TRY_SET(source, OpenDll());
    io_.File(inputName_.c_str(), 1);
  }
  // No source means that the definition file fits neither target. The warning has been given, the
  // run ends without an error, and no library is written.
  if (source) return MakeLibrary(*source);
  return {};
}

}  // namespace

// Each call builds a new Implib, so the switches and names of one run do not carry over to the
// next when the tool is loaded as a DLL and called again.
int RunImplib(int argc, char** argv, omf::ToolIo& io) {
  Implib implib(io);
  return implib.Run(argc, argv);
}

}  // namespace stubsmith
