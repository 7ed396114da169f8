// The outside assembler: which one is installed (found once per load of the DLL and kept in the
// shell's persistent buffer), the argument limits, and a run through the assembler box `striker`
// whose output file is read back as messages.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conch.h"
#include "dllshell.h"

namespace conch {

namespace {

// What was found of one assembler. Plain data: it lives in the persistent buffer.
struct Probe {
  // Must read as 0 before the first probe. Identify sets it ahead of its first step that can fail,
  // so an attempt that fails is remembered as well and is not repeated.
  int probed;
  // Set only when a banner line was seen and none of the known complaints was.
  int usable;
  char product[257];
  char version[33];
  // Empty when no known complaint was found; when it holds text, usable is 0.
  char explanation[96];
};

// Each half is filled on first need. A masm386 run may fill both, because it falls back to MASM.
struct Findings {
  Probe masm;
  Probe masm386;
};

// GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, so both
// cases fall back to the current directory. The result ends in a separator, which lets the caller
// append a bare file name.
std::string TempDirectory() {
  char dir[MAX_PATH];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) return ".\\";
  std::string s(dir, n);
  if (s.back() != '\\' && s.back() != '/') s += '\\';
  return s;
}

// The file must already exist and be empty, as CreateTempFile leaves it: OPEN_EXISTING neither
// creates nor shortens it. A partial write counts as failure.
bool WriteWholeFile(const std::string& name, const std::string& text) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  BOOL ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(f);
  return ok && done == text.size();
}

// A file that cannot be opened gives the same empty list as an empty file. Carriage returns are
// dropped and empty lines kept, so "a\r\n\r\nb" becomes "a", "" and "b".
std::vector<std::string> ReadLines(const std::string& name) {
  std::vector<std::string> lines;
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return lines;
  std::string all;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
  CloseHandle(f);
  std::string line;
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // The last line may lack its line feed; without this it would be lost.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The three temporary files of one assembler run, removed when the run is done.
struct TempFiles {
  // A name stays empty until its file exists, and the destructor relies on that to delete just
  // what was made, even after Make stopped halfway. Pass this struct by reference, since a copy
  // would delete the files when it ends.
  std::string input, output, command;
  bool Make(bool withInput) {
    if (withInput && (input = CreateTempFile("BNXXXXXX")).empty()) return false;
    if ((output = CreateTempFile("MLXXXXXX")).empty()) return false;
    if ((command = CreateTempFile("MCXXXXXX")).empty()) return false;
    return true;
  }
  ~TempFiles() {
    for (const std::string* n : {&input, &output, &command}) {
      if (!n->empty()) DeleteFileA(n->c_str());
    }
  }
};

// Runs striker on the command file; false when striker itself could not be started.
bool RunBox(const TempFiles& files, bool masm386) {
  // The box reads the assembler's arguments from the command file and writes to the output file;
  // -3 selects MASM386.
  std::string line = "striker -c" + files.command + " -o" + files.output + (masm386 ? " -3" : "");
  unsigned long code = 0;
  // The exit code is dropped here because RunAssembler takes the result from the closing line in
  // the output file.
  return StartAndWait(line, &code);
}

// The box's closing line: its code character and number.
bool BoxResult(const std::string& line, char* kind, int* number) {
  // "STRIKER X 3" gives kind 'X' and number 3. With at least 10 characters, offset 10 is at worst
  // the terminator, which atoi reads as 0.
  if (line.compare(0, 8, "STRIKER ") != 0 || line.size() < 10) return false;
  *kind = line[8];
  *number = std::atoi(line.c_str() + 10);
  return true;
}

// Finds out what the assembler says of itself, assembling an empty input.
bool Identify(Probe* probe, bool masm386) {
  std::memset(probe, 0, sizeof *probe);
  probe->probed = 1;
  TempFiles files;
  if (!files.Make(true)) {
    ReportError("System error (_mktemp failed)", nullptr);
    return false;
  }
  // The semicolon makes MASM take defaults for the remaining file names instead of prompting for
  // them. Failing here or in RunBox still answers true: the probe stays unusable and the caller
  // picks the report.
  if (!WriteWholeFile(files.command, files.input + ";")) return true;
  if (!RunBox(files, masm386)) return true;
  struct Known {
    const char* seen;
    const char* explanation;
    bool only386;
  };
  static const Known known[] = {
      {"requires Phar Lap", "Your version of MASM requires Phar Lap's TNT extender.", false},
      {"requires DOSXNT", "Your installation of MASM is incomplete (DOSXNT.EXE is unavailable)", false},
      {"cannot run ML.EXE", "Your installation of MASM is incomplete (ML.EXE is unavailable)", false},
      {"cannot be run in DOS", "Your version of MASM386 only works with Windows 95 or Windows NT", true},
  };
  for (const std::string& line : ReadLines(files.output)) {
    size_t at = line.find("Microsoft (R) ");
    // The first banner wins. "Microsoft (R) Macro Assembler Version 6.11" leaves "Macro Assembler
    // Version 6.11" as product (14 characters skipped) and "6.11" as version (9 more for " Version
    // ").
    if (at != std::string::npos && !probe->usable) {
      std::string product = line.substr(at + 14);
      lstrcpynA(probe->product, product.c_str(), sizeof probe->product);
      size_t v = product.find(" Version ");
      if (v != std::string::npos) {
        std::string version = product.substr(v + 9);
        size_t end = version.find_first_of(" \t");
        if (end != std::string::npos) version.resize(end);
        lstrcpynA(probe->version, version.c_str(), sizeof probe->version);
      }
      // A banner without a version still counts as usable; its version stays empty and
      // MajorVersion gives 0.
      probe->usable = 1;
    }
    for (const Known& k : known) {
      if (k.only386 && !masm386) continue;
      if (line.find(k.seen) != std::string::npos && !probe->explanation[0]) {
        lstrcpynA(probe->explanation, k.explanation, sizeof probe->explanation);
      }
    }
  }
  // A known complaint outweighs a banner, since the assembler named itself but could not work.
  if (probe->explanation[0]) probe->usable = 0;
  return true;
}

// atoi stops at the point, so "6.11" gives 6.
int MajorVersion(const Probe& p) { return std::atoi(p.version); }

// A diagnostic line of the assembler: "file(line) : error A2008: text".
bool ReportDiagnostic(const std::string& line) {
  // Nothing is reported until the whole form has matched, so on false the caller can still pass
  // the line on as plain text.
  size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return false;
  size_t close = line.find(')', open);
  if (close == std::string::npos || close == open + 1) return false;
  for (size_t i = open + 1; i < close; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  size_t p = close + 1;
  while (p < line.size() && line[p] == ' ') ++p;
  if (p >= line.size() || line[p] != ':') return false;
  ++p;
  while (p < line.size() && line[p] == ' ') ++p;
  struct Kind {
    const char* word;
    tToolMsgType type;
  };
  static const Kind kinds[] = {{"warning ", eMsgWarning}, {"error ", eMsgError}, {"fatal error ", eMsgFatalError}};
  const Kind* kind = nullptr;
  for (const Kind& k : kinds) {
    // The match is anchored at p, so "error " cannot match inside "fatal error " and the order of
    // the table does not matter.
    if (line.compare(p, std::strlen(k.word), k.word) == 0) {
      kind = &k;
      p += std::strlen(k.word);
      break;
    }
  }
  if (!kind) return false;
  // For "error A2008: syntax error : in instruction" the number is "A2008", its digits 2008, and
  // the text starts after the first colon, keeping the later one.
  size_t numberEnd = line.find_first_of(": ", p);
  if (numberEnd == std::string::npos) numberEnd = line.size();
  std::string number = line.substr(p, numberEnd - p);
  std::string digits;
  for (char c : number) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  p = numberEnd;
  while (p < line.size() && (line[p] == ':' || line[p] == ' ')) ++p;
  std::string file = line.substr(0, open);
  std::string text = line.substr(p);
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  // The message points into the local strings, which must live until dllshell_message returns.
  msg.msgText = text.data();
  msg.msgType = kind->type;
  msg.fileName = file.data();
  msg.lineNumber = std::atol(line.c_str() + open + 1);
  msg.colNumber = -1;
  msg.msgNumber = static_cast<SHORT>(digits.empty() ? 0 : std::atoi(digits.c_str()));
  dllshell_message(&msg);
  if (kind->type != eMsgWarning) g_errorReported = true;
  return true;
}

void ReportPlain(const std::string& line) {
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = const_cast<char*>(line.c_str());
  msg.msgType = eMsgUndefined;
  msg.fileName = const_cast<char*>("");
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  dllshell_message(&msg);
}

}  // namespace

std::string CreateTempFile(const char* pattern) {
  const std::string dir = TempDirectory();
  for (int attempt = 0; attempt < 64; ++attempt) {
    // Rebuilt on each attempt because _mktemp overwrites the X's in place.
    std::string name = dir + pattern;
    if (!_mktemp(name.data())) return std::string();
    // _mktemp only proposes a name. CREATE_NEW claims it in one step and fails if another process
    // was quicker, which leads to another attempt.
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      CloseHandle(f);
      return name;
    }
    DWORD error = GetLastError();
    // Any other error, such as a missing directory, would not be cured by a new name.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::string();
  }
  return std::string();
}

int RunAssembler(int argc, char** argv, bool masm386) {
  auto* findings = static_cast<Findings*>(dllshell_buffer(sizeof(Findings)));
  if (!findings) {
    ReportError("Out of memory (1)", nullptr);
    return 1;
  }
  // FIXME: a MASM that names itself a "Compatibility" driver is taken as it answered; the Part's
  // second way of starting it is not known here.
  const Probe* use = nullptr;
  bool use386 = false;
  if (!masm386) {
    if (!findings->masm.probed && !Identify(&findings->masm, false)) return 1;
    if (findings->masm.explanation[0]) {
      ReportError(findings->masm.explanation, nullptr);
      return 1;
    }
    if (!findings->masm.usable) {
      ReportError("There is no identifiable version of MASM installed", nullptr);
      return 1;
    }
    use = &findings->masm;
  } else {
    if (!findings->masm386.probed && !Identify(&findings->masm386, true)) return 1;
    // Order of choice for masm386: MASM386 itself, then a MASM of version 6 or later, then the
    // most specific report. With only MASM 5.10 found and no complaint from MASM386, the report is
    // the missing 6.xx.
    if (findings->masm386.usable) {
      use = &findings->masm386;
      use386 = true;
    } else {
      if (!findings->masm.probed && !Identify(&findings->masm, false)) return 1;
      if (findings->masm.usable && MajorVersion(findings->masm) >= 6) {
        // use386 stays false, so the box runs without -3 and reports say MASM.
        use = &findings->masm;
      } else if (findings->masm386.explanation[0]) {
        ReportError(findings->masm386.explanation, nullptr);
        return 1;
      } else if (findings->masm.usable) {
        ReportError("There is no identifiable version of MASM 6.xx installed", nullptr);
        return 1;
      } else {
        ReportError("There is no identifiable version of either MASM 6.xx or MASM386 installed", nullptr);
        return 1;
      }
    }
  }
  const char* name = use386 ? "MASM386" : "MASM";
  char text[400];
  if (GetPrivateProfileIntA("Debug", "DebugMasmCommunication", 0, "conch.INI")) {
    std::snprintf(text, sizeof text, "Using %s version %s", name, use->version);
    ReportInfo(text);
  }

  std::string args;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (i > 1) args += ' ';
    args += argv[i];
  }
  // 128 characters pass and 129 are refused for version 5; other versions, an unknown one
  // included, get 256.
  bool five = MajorVersion(*use) == 5;
  if (five && args.size() > 128) {
    ReportError("MASM 5.xx will not accept more than 128 characters of command line parameters", nullptr);
    return 1;
  }
  if (!five && args.size() > 256) {
    ReportError("MASM will not accept more than 256 characters of command line parameters", nullptr);
    return 1;
  }

  TempFiles files;
  if (!files.Make(false)) {
    ReportError("System error (_mktemp failed)", nullptr);
    return 1;
  }
  if (!WriteWholeFile(files.command, args)) {
    ReportError("System error (_mktemp failed)", nullptr);
    return 1;
  }
  if (!RunBox(files, use386)) {
    std::snprintf(text, sizeof text, "System error spawning assembler (code = %d)", static_cast<int>(GetLastError()));
    ReportError(text, nullptr);
    return 1;
  }
  // Stays 1 unless a closing line says otherwise.
  int result = 1;
  bool closed = false;
  for (const std::string& line : ReadLines(files.output)) {
    char kind = 0;
    int number = 0;
    if (BoxResult(line, &kind, &number)) {
      closed = true;
      // 'X' carries the assembler's own exit code, so "STRIKER X 3" makes the result 3. The other
      // kinds mean it did not run to an end and give 1.
      if (kind == 'X') {
        result = number;
      } else if (kind == '6') {
        std::snprintf(text, sizeof text, "%s version %s is no longer available", name, use->version);
        ReportError(text, nullptr);
        result = 1;
      } else {
        std::snprintf(text, sizeof text, "System error spawning assembler (code = %c)", kind);
        ReportError(text, nullptr);
        result = 1;
      }
      continue;
    }
    if (line.empty()) continue;
    if (!ReportDiagnostic(line)) ReportPlain(line);
  }
  // Without a closing line the run counts as failed, though the lines read so far have already
  // been reported.
  if (!closed) {
    ReportError("System error spawning assembler (code = 0)", nullptr);
    return 1;
  }
  return result;
}

}  // namespace conch
