// The object patcher: copies OMF object files record by record, dropping default-library and
// memory-model comments, renaming the long-arithmetic helper externals and one LNAMES entry, and
// writes each record back with a fresh checksum. A file patched in place goes through a new file
// beside it that replaces the input in one rename, so the input is never lost.
#include "patcher.h"

#include <windows.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "omf_reader.h"
#include "records.h"
#include "toolkit.h"

namespace mender {

namespace {

// Turns the argument vector into options and a list of inputs, then sends each input through a
// loop that reads one record, decides whether it stays, edits it and appends it to an output
// buffer. The record in hand lives in `type_`, `length_` and `content_`: `ReadRecord` fills them,
// `Keep` may rewrite them and `Emit` turns them back into bytes, so the three must run in that
// order. A failure travels up as an error status and ends the run at the first input that fails;
// inputs finished before it stay patched.
const char kUsage[] =
    "Use:\n\tmender {infile[.obj]} {flags}\n"
    "-e\t    Rename __LMUL@, __LDIV@, and __LCMP@ to _fgXXX@\n"
    "-lfrom to   Change LNAME 'from' to 'to'\n"
    "-m\t    Remove memory model specifier\n"
    "-n\t    Remove default libraries\n"
    "-ooutfile[.obj]   Set output file name\n";

// The options hold for the whole run: parsing ends before the first file is opened, so a flag
// applies to each input wherever it stands on the command line.
struct Options {
  bool renameHelpers = false, dropModel = false, dropLibraries = false, renameLname = false;
  std::string from, to, output;
  bool outputGiven = false;
  std::vector<std::string> inputs;
};

// The words an "@name" argument stands for: the environment variable's value, else the file's text.
std::vector<std::string> ExpandArgument(const std::string& name) {
  std::string text;
  char value[8192];
  DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
  // The call answers 0 for an unset or empty variable and the needed size when the value does not
  // fit, so both bounds are tested before the text is used. In either case the name is tried as a
  // file; if that fails too, the argument yields no words and no message.
  if (n > 0 && n < sizeof value) {
    text = value;
  } else if (std::FILE* f = pf_fopen(name.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // The cast keeps bytes above 127 from reaching `isspace` as negative values. There is no
    // quoting, so a word from this source cannot contain a blank.
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // Text that does not end in white space still has its last word pending here.
  if (!word.empty()) words.push_back(word);
  return words;
}

class Patcher {
 public:
  explicit Patcher(omf::ToolIo& io) : io_(io) {}
  ~Patcher() { mem_release(content_); }
  int Run(int argc, char** argv);

 private:
  // The patcher's message, said; the run's end to answer.
  pf::Error Fail(const std::string& text) {
    io_.Output(text);
    return omf::RunEndError(1);
  }
  // A failed allocation: the allocator has said what it had to.
  static pf::Error OutOfMemory() { return omf::RunEndError(mem_end_status() ? mem_end_status() : 1); }
  pf::Status ParseArguments(int argc, char** argv);
  pf::Status Patch(const std::string& input);
  // Answers false at the end of the input, and an error for a record that is cut short.
  pf::Result<bool> ReadRecord(const std::vector<uint8_t>& in, size_t& pos);
  // Answers false when the record in hand is to be dropped; otherwise it may have changed
  // `content_` and `length_` together.
  pf::Result<bool> Keep();
  void Emit(std::vector<uint8_t>& out) const;
  std::string reading_;  // the file whose records are read, for messages

  omf::ToolIo& io_;
  Options options_;
  uint8_t type_ = 0;
  uint32_t length_ = 0;         // the record's length field: content plus checksum
  uint8_t* content_ = nullptr;  // the content without the checksum
  // Bytes allocated at `content_`. It only grows and is carried from record to record and file to
  // file, so the size of the current content must be taken from `length_`, not from here.
  uint32_t capacity_ = 0;
  std::string temp_;            // the new file of an in-place patch while it is written
};

pf::Status Patcher::ParseArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '@') {
      // Expanded words are taken as they are: one that itself starts with '@' is not expanded
      // again but becomes an input name.
      for (auto& w : ExpandArgument(argv[i] + 1)) args.push_back(w);
    } else {
      args.push_back(argv[i]);
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty() || a[0] != '-') {
      options_.inputs.push_back(a);
      continue;
    }
    // A lone "-" selects 0 and so ends in the usage text.
    switch (a.size() > 1 ? a[1] : 0) {
      case 'e': options_.renameHelpers = true; break;
      case 'm': options_.dropModel = true; break;
      case 'n': options_.dropLibraries = true; break;
      case 'l':
        options_.renameLname = true;
        options_.from = a.substr(2);
        // The new name is the next word, whatever it starts with, and the step of `i` keeps it
        // from being read as an input. With no word left the new name is empty.
        options_.to = i + 1 < args.size() ? args[++i] : std::string();
        // A name in LNAMES has a one-byte length.
        if (options_.from.size() > 255 || options_.to.size() > 255) return Fail(kUsage);
        break;
      case 'o':
        options_.outputGiven = true;
        options_.output = a.substr(2);
        if (options_.output.empty()) return Fail(kUsage);
        options_.output = omf::DefaultExt(options_.output, "obj");
        break;
      default: return Fail(kUsage);
    }
  }
  // One output name cannot serve several inputs, since each would overwrite the one before.
  if (options_.inputs.empty() || (options_.outputGiven && options_.inputs.size() > 1)) return Fail(kUsage);
  return {};
}

pf::Result<bool> Patcher::ReadRecord(const std::vector<uint8_t>& in, size_t& pos) {
  // A clean end falls exactly between two records; a single byte left over is already a record
  // that is cut short.
  if (pos >= in.size()) return false;
  pf::ByteReader record(in.data(), in.size());
  record.Seek(pos);
  type_ = record.U8();
  length_ = record.U16();
  const uint8_t* body = record.Bytes(length_);
  if (record.failed()) return Fail(omf::Format(600, "Premature end of file '%s'\n", reading_.c_str()));
  // The length field counts the checksum, so length 1 means no content. Length 0 is let through
  // and must not wrap around in the subtraction.
  uint32_t content = length_ ? length_ - 1 : 0;
  if (content > capacity_) {
    auto* grown = static_cast<uint8_t*>(mem_resize(content_, content));
    if (!grown) return OutOfMemory();
    content_ = grown;
    capacity_ = content;
  }
  if (content) std::memcpy(content_, body, content);
  pos = record.position();  // the checksum is not verified
  return true;
}

pf::Result<bool> Patcher::Keep() {
  const uint32_t content = length_ ? length_ - 1 : 0;
  // A length above 2 means at least two content bytes, which the read of the class in the second
  // one needs.
  if (type_ == omf::kCOMENT && length_ > 2) {
    uint8_t cls = content_[1];
    if ((cls == 0x9F || cls == 0x81) && options_.dropLibraries) return false;
    if (cls == 0x9D && options_.dropModel) return false;
  } else if (type_ == omf::kEXTDEF && options_.renameHelpers && content >= 8) {
    // Only the first name of the record is looked at. Its length byte must cover the 7 characters
    // compared and must itself fit in the content.
    uint8_t n = content_[0];
    if (n >= 7 && n < content) {
      for (const char* helper : {"__LMUL@", "__LDIV@", "__LCMP@"}) {
        if (std::memcmp(content_ + 1, helper, 7) == 0) {
          // Overwrites the second and third characters, so "__LDIV@" becomes "_fgDIV@". The name
          // keeps its length, and neither the length byte nor `length_` has to change.
          content_[2] = 'f';
          content_[3] = 'g';
          break;
        }
      }
    }
  } else if (type_ == omf::kLNAMES && options_.renameLname) {
    const std::string& from = options_.from;
    const std::string& to = options_.to;
    // The new name may be longer or shorter than the old, so the content is built anew and not
    // edited in place. With CODE changed to _TEXT, the 5 bytes 4,"CODE" become the 6 bytes
    // 5,"_TEXT".
    std::vector<uint8_t> rebuilt;
    bool changed = false;
    uint32_t at = 0;
    while (at < content) {
      uint32_t n = content_[at];
      if (at + 1 + n > content) {  // a name running past its record is left as it is
        rebuilt.insert(rebuilt.end(), content_ + at, content_ + content);
        break;
      }
      if (n == from.size() && std::memcmp(content_ + at + 1, from.data(), n) == 0) {
        rebuilt.push_back(uint8_t(to.size()));
        rebuilt.insert(rebuilt.end(), to.begin(), to.end());
        changed = true;
      } else {
        rebuilt.insert(rebuilt.end(), content_ + at, content_ + at + 1 + n);
      }
      at += 1 + n;
    }
    if (changed) {
      // The content and its checksum must fit the 16-bit length field.
      if (rebuilt.size() + 1 > 0xFFFF) return Fail("Error writing file\n");
      if (rebuilt.size() > capacity_) {
        auto* grown = static_cast<uint8_t*>(mem_resize(content_, rebuilt.size()));
        if (!grown) return OutOfMemory();
        content_ = grown;
        capacity_ = uint32_t(rebuilt.size());
      }
      if (!rebuilt.empty()) std::memcpy(content_, rebuilt.data(), rebuilt.size());
      // Must follow the copy of the new content, with one added for the checksum that `Emit`
      // appends.
      length_ = uint32_t(rebuilt.size() + 1);
    }
  }
  return true;
}

void Patcher::Emit(std::vector<uint8_t>& out) const {
  size_t first = out.size();
  out.push_back(type_);
  out.push_back(uint8_t(length_));
  out.push_back(uint8_t(length_ >> 8));
  if (length_ == 0) return;  // no room for a checksum: the record goes out as it came
  // An empty record has nothing to copy, and no room may have been made for one yet.
  if (length_ > 1) out.insert(out.end(), content_, content_ + length_ - 1);
  uint8_t sum = 0;
  // Starts at this record's first byte because `out` still holds earlier records. The checksum
  // brings the sum to zero modulo 256: the bytes 88 01 00 add up to 89, so 77 is appended.
  for (size_t i = first; i < out.size(); ++i) sum = uint8_t(sum + out[i]);
  out.push_back(uint8_t(-sum));
}

pf::Status Patcher::Patch(const std::string& argument) {
  const std::string input = omf::DefaultExt(argument, "obj");
  std::string output = options_.outputGiven ? options_.output : std::string();
  // An output naming the input itself is an in-place patch.
  if (!output.empty()) {
    char a[MAX_PATH], b[MAX_PATH];
    // Compares full paths without regard to case, so "T.OBJ" and ".\t.obj" count as one file.
    // Otherwise the input would be opened with `_O_TRUNC` and emptied before its new content was
    // written.
    if (_fullpath(a, input.c_str(), sizeof a) && _fullpath(b, output.c_str(), sizeof b) && _stricmp(a, b) == 0)
      output.clear();
  }

  reading_ = input;
  int in = _open(input.c_str(), _O_RDONLY | _O_BINARY);
  if (in < 0) return Fail(omf::Format(600, "Can't open file '%s'\n", input.c_str()));
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int got;
  while ((got = _read(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  _close(in);
  if (got < 0) return Fail(omf::Format(600, "Can't open file '%s'\n", input.c_str()));

  int out;
  if (output.empty()) {
    out = omf::CreateUniqueBeside(input, "temp", ".$$$", temp_);
    if (out < 0) return Fail(omf::Format(600, "Can't open file '%s'\n", (omf::DirPart(input) + "temp.$$$").c_str()));
  } else {
    out = _open(output.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (out < 0) return Fail(omf::Format(600, "Can't open file '%s'\n", output.c_str()));
  }

  std::vector<uint8_t> buffered;
  size_t pos = 0;
  auto flush = [&](bool always) {
    // Records gather until 64 KB are reached, which saves a write per record; `always` forces out
    // the rest at the end.
    if (buffered.empty() || (!always && buffered.size() < 65536)) return true;
    // A short write, as on a full disk, counts as a failure too.
    bool ok = _write(out, buffered.data(), unsigned(buffered.size())) == int(buffered.size());
    buffered.clear();
    return ok;
  };
  auto copy = [&]() -> pf::Status {
    for (;;) {
      bool more, keep;
      OMF_TRY_SET(more, ReadRecord(bytes, pos));
      if (!more) break;
      OMF_TRY_SET(keep, Keep());
      if (!keep) continue;
      Emit(buffered);
      if (!flush(false)) return Fail("Error writing file\n");
    }
    if (!flush(true)) return Fail("Error writing file\n");
    return {};
  };
  // The file is closed first because Windows does not delete a file that is open in the ordinary
  // way. `temp_` is cleared so that the next use starts without a stale name.
  if (pf::Status copied = copy(); !copied) {
    _close(out);
    if (!temp_.empty()) _unlink(temp_.c_str());
    temp_.clear();
    return copied;
  }
  // A close can still report a failed write, so the input is replaced only after it has succeeded.
  if (_close(out) != 0) {
    if (!temp_.empty()) _unlink(temp_.c_str());
    temp_.clear();
    return Fail("Error writing output file\n");
  }
  if (!temp_.empty()) {
    bool replaced = omf::ReplaceFile(temp_, input);
    if (!replaced) _unlink(temp_.c_str());
    temp_.clear();
    if (!replaced) return Fail("Error writing output file\n");
  }
  return {};
}

int Patcher::Run(int argc, char** argv) {
  mem_start();
  pf::Status done = ParseArguments(argc, argv);
  for (size_t i = 0; done && i < options_.inputs.size(); ++i) done = Patch(options_.inputs[i]);
  if (!done) {
    mem_release(content_);
    content_ = nullptr;
    return done.error().code;
  }
  mem_release(content_);
  // The destructor runs after this and releases `content_` again, so the pointer must not keep the
  // freed block.
  content_ = nullptr;
  mem_finish();
  return 0;
}

}  // namespace

int RunMender(int argc, char** argv, omf::ToolIo& io) {
  Patcher patcher(io);
  return patcher.Run(argc, argv);
}

}  // namespace mender
