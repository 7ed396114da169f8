// Command execution of the make utility. Programs start through the platform's CreateProcessA and
// are waited for; nothing goes through a host shell. Commands the make utility cannot run itself
// go to the command interpreter named by COMSPEC ("cmd.exe" when it is not set).
#include "exec.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>

#include "diagnostics.h"
#include "file_times.h"
#include "macros.h"
#include "run_state.h"
#include "text_helpers.h"

namespace tinker {
namespace {

// Makefile commands are carried out here, block by block. RunBlock hands a block to
// RunCommandBlock, which strips the prefix characters, expands macros, writes the inline file and
// calls RunCommand once, or once per dependent. RunCommand does SET, DEL and directory changes
// itself, offers the rest to an in-process tool, and otherwise goes to the command interpreter or
// to SpawnProgram, both ending in Start. Commands held back are counted in due_, and commandsRan_
// tells RunBlock whether the directory may have moved. Inline files marked for deletion stay on
// deleteList_ until DeleteInlineFiles is called, and errors travel back as values.
constexpr size_t kMaxProgramName = 260;
// Exactly 300 characters still pass. SET and DEL are finished before this limit is tested, and
// long commands are exempt from it.
constexpr size_t kMaxCommandLine = 300;

// The cast matters for characters above 127: a negative char is not a valid argument for toupper.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}


bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}


// The result points into the caller's text, so that text must outlive it.
std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  return text;
}

// Length of the program name: up to the first blank or tab outside double quotes.
size_t ProgramNameLength(std::string_view text) {
  // Quotes toggle, so in "C:\My Tools\cl.exe" /c x.c the name ends after the closing quote. An
  // unclosed quote takes the rest of the line.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && IsSpaceOrTab(text[i])) return i;
  }
  return text.size();
}


// Quotes go wherever they stand, not just an outer pair: "a b"\c becomes a b\c.
std::string WithoutQuotes(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c != '"') result += c;
  }
  return result;
}

// File name without folder.
std::string_view FileOf(std::string_view name) {
  // The colon counts as a separator, so C:prog.exe gives prog.exe.
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Extension with its dot, or nothing.
std::string_view ExtensionOf(std::string_view name) {
  std::string_view file = FileOf(name);
  // Only the file part is searched, so the dots in ..\tool or lib.d\tool are not taken for an
  // extension.
  size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

// Name without folder and extension, as the tool lists compare it.
std::string BaseOf(std::string_view name) {
  // A quoted path may leave its closing quote on the file name, so quotes go before the extension
  // is cut: "C:\Bin\link.exe" gives link.
  std::string file = WithoutQuotes(FileOf(name));
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.resize(dot);
  return file;
}


// Names the command interpreter runs itself (BREAK to VOL, as the interpreter lists them).
constexpr const char* kInterpreterNames[] = {
    "BREAK", "CD",   "CHDIR", "CHKDSK", "CLS",   "COPY", "CTTY",  "DEL",    "DATE",  "DIR",  "ECHO",
    "ERASE", "EXIT", "FOR",   "IF",     "MD",    "MKDIR", "PATH", "PAUSE",  "PROMPT", "RD",  "REM",
    "REN",   "RENAME", "RMDIR", "TIME", "TYPE",  "VERIFY", "VOL",  "ERASE",  "RD"};
// ERASE and RD stand in the list twice and count twice; the search stops at the first match.
static_assert(sizeof(kInterpreterNames) / sizeof(kInterpreterNames[0]) == 31);

bool IsInterpreterName(std::string_view name) {
  for (const char* entry : kInterpreterNames) {
    if (SameText(name, entry)) return true;
  }
  // A letter with a colon is a change of drive.
  if (name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  // These may be written with no blank before the argument, as in ECHO.text, so the whole word
  // arrives here as the program name.
  return StartsWithText(name, "CD\\") || StartsWithText(name, "CHDIR\\") || StartsWithText(name, "ECHO.");
}

// "CD" or "CHDIR" with the length of the word when the command changes the directory itself.
size_t DirectoryChangeWord(std::string_view name) {
  // The length leaves out the backslash, which belongs to the folder: for CD\SRC the answer is 2
  // and the caller is left with \SRC. Zero means that the command is no directory change.
  if (SameText(name, "CHDIR") || StartsWithText(name, "CHDIR\\")) return 5;
  if (SameText(name, "CD") || StartsWithText(name, "CD\\")) return 2;
  return 0;
}

bool IsLongCommandTool(const std::vector<std::string>* tools, std::string_view program) {
  // No list means no such tools. The comparison ignores folder and extension, so an entry "link"
  // also covers C:\Bin\link.exe.
  if (!tools) return false;
  std::string base = BaseOf(program);
  for (const std::string& tool : *tools) {
    if (SameText(base, tool)) return true;
  }
  return false;
}

std::string InterpreterPath() {
  // Asked without a buffer, the platform answers with the size including the closing zero, or 0
  // when the variable is not set.
  DWORD size = GetEnvironmentVariableA("COMSPEC", nullptr, 0);
  if (size != 0) {
    std::string value(size, '\0');
    DWORD length = GetEnvironmentVariableA("COMSPEC", value.data(), size);
    // Success gives the length without the closing zero, so it is below size. A value that grew
    // between the two calls gives a larger number, and the default name is used.
    if (length > 0 && length < size) {
      value.resize(length);
      return value;
    }
  }
  return "cmd.exe";
}

std::string QuotedIfNeeded(const std::string& name) {
  // A name that already starts with a quote is left alone, so nothing is quoted twice.
  if (name.find_first_of(" \t()") == std::string::npos || (!name.empty() && name.front() == '"')) return name;
  return "\"" + name + "\"";
}

// Starts `line` and waits for it.
SpawnResult Start(const std::string& line) {
  SpawnResult result;
  // CreateProcessA takes a writable command line, so it gets a copy.
  std::string buffer = line;
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ChildOutputSink childOutput = Context().childOutput;
  if (childOutput) {
    // The handles must be inheritable for the child to use the write end as its output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
      // Only the child gets the write end; ours would keep the pipe open past the child's end.
      SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = writeEnd;
      // Both streams share one pipe, so the sink sees output and errors in the order they were
      // written.
      startup.hStdError = writeEnd;
    } else {
      // With no pipe the child still runs and writes to our own output; the null handles keep the
      // code below from closing or reading anything.
      readEnd = writeEnd = nullptr;
    }
  }
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  // No program name is passed apart from the line, so the platform takes it from the start of the
  // line; a path with blanks must therefore be quoted by the caller.
  BOOL started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // Read before the handles are closed, since a later call may replace the error.
  DWORD startError = started ? 0 : GetLastError();
  if (writeEnd) CloseHandle(writeEnd);
  if (!started) {
    if (readEnd) CloseHandle(readEnd);
    result.started = false;
    result.systemError = startError;
    result.code = -1;
    return result;
  }
  // The pipe is emptied before the wait: a child that fills it would block on writing while we
  // wait for its end.
  if (readEnd) {
    char piece[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, piece, sizeof piece, &got, nullptr) && got > 0) childOutput(piece, got);
    CloseHandle(readEnd);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) exitCode = 0xFFFF;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The low 16 bits are kept as a signed number: 2 stays 2, and 0xFFFF, also used when the code
  // can't be read, becomes -1.
  result.code = static_cast<int16_t>(static_cast<uint16_t>(exitCode & 0xFFFF));
  return result;
}

// A program file named with a folder is checked where it is; a plain name is looked for in the
// program's folder, the current directory and along PATH.
pf::Result<std::optional<std::string>> FindProgramFile(const std::string& name) {
  if (HasFolder(name)) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    // A folder of that name is no program, so it counts as not found. An empty result is not an
    // error; the caller goes on to its next candidate.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return std::optional<std::string>();
    return std::optional<std::string>(name);
  }
  return FindFileOnPath(nullptr, name);
}

// Each argument brings its own leading blank, so the text can be put straight after a program name
// and is empty when there are no arguments. Nothing is quoted here.
std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += ' ';
    text += argument;
  }
  return text;
}

pf::Error StartFailure(const SpawnResult& result, const std::string& command) {
  switch (result.systemError) {
    case ERROR_FILENAME_EXCED_RANGE: return FatalError(MsgEnvironmentProblem, kExitFatal);
    case ERROR_FILE_NOT_FOUND: return FatalError(MsgFileNotFound, kExitFatal, command.c_str());
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return FatalError(MsgDirectoryNotFound, kExitFatal);
    case ERROR_ACCESS_DENIED: return FatalError(MsgAccessDenied, kExitFatal);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return FatalError(MsgNoMemoryForCommand, kExitFatal);
    case ERROR_BAD_EXE_FORMAT: return FatalError(MsgCantExecute, kExitFatal);
    // A system error not listed above is reported with the fixed number 65535.
    default: return FatalError(MsgUnknownExecError, kExitFatal, 65535);
  }
}

// The character of `text` where the first "$**", "$?" or "$(?" starts, for once-per-dependent
// commands.
struct DependentForms {
  size_t all = std::string::npos;    // "$**"
  size_t newer = std::string::npos;  // "$?" or "$(?"
};

DependentForms FindDependentForms(const std::string& text) {
  DependentForms forms;
  forms.all = text.find("$**");
  size_t plain = text.find("$?");
  size_t parenthesised = text.find("$(?");
  // npos is the largest value, so the minimum is the earlier form, the only one present, or npos
  // when there is neither.
  forms.newer = std::min(plain, parenthesised);
  return forms;
}

}  // namespace

// --- starting programs ---------------------------------------------------------------------------

void SetChildOutputSink(ChildOutputSink sink) { Context().childOutput = sink; }

pf::Result<SpawnResult> SpawnProgram(std::string_view program, const std::vector<std::string>& arguments) {
  std::string name = WithoutQuotes(program);
  std::string argumentText = JoinArguments(arguments);
  std::optional<std::string> found;
  // Stores the result in found and passes on a real error; a file that isn't there only leaves
  // found empty.
  auto look = [&found](const std::string& file) -> pf::Status {
    pf::Result<std::optional<std::string>> result = FindProgramFile(file);
    if (!result) return std::move(result).error();
    found = std::move(result).value();
    return pf::Ok();
  };
  if (ExtensionOf(name).empty()) {
    // The first hit wins, so tool.EXE is taken before a tool.BAT even if the batch file is in an
    // earlier folder.
    for (const char* extension : {".COM", ".EXE", ".BTM", ".BAT"}) {
      PF_TRY(look(name + extension));
      if (found) break;
    }
    // Host programs carry no extension: the bare name is the direct-run case here.
    if (!found) PF_TRY(look(name));
  } else {
    PF_TRY(look(name));
  }
  // Not found by name: used as written, where the platform's own search (which also reads a
  // host-style PATH) has the last word.
  std::string file = found.value_or(name);
  // Taken from the file that was found and not from the name as written, so build that turned out
  // to be build.BAT is seen as a batch file.
  std::string extension = ToUpper(ExtensionOf(file));
  bool batch = extension == ".BAT" || extension == ".BTM";
  // Redirections and pipes are understood by the interpreter only. A quoted sign in the arguments
  // counts as well and just sends the command the longer way.
  bool redirected = (name + argumentText).find_first_of("<>|") != std::string::npos;
  if (batch || redirected) return Start(QuotedIfNeeded(InterpreterPath()) + " /C " + QuotedIfNeeded(file) + argumentText);
  return Start(QuotedIfNeeded(file) + argumentText);
}

// --- one command ---------------------------------------------------------------------------------

pf::Result<bool> CommandExecution::RunCommand(bool q1Mark, bool runInQ1, bool longCommand, bool silent,
                                              bool ignore, int maxCode, const std::string& text,
                                              const std::string* target) {
  // A run asked to stop starts no further command.
  if (CancelQuery cancelled = Context().cancelled; cancelled && cancelled()) return FatalError(MsgTerminated, kExitFatal);
  std::string command = text;
  size_t nameLength = ProgramNameLength(command);
  std::string program = command.substr(0, nameLength);
  // A listed tool is treated as if the line had the * prefix; this has to come before the length
  // checks it switches off.
  if (IsLongCommandTool(options_.longCommandTools, program)) longCommand = true;
  if (program.size() > kMaxProgramName && !longCommand)
    return FatalError(MsgSyntax, kExitFatal, command.c_str(), "command name too long");
  // This view points into command, so it must be taken again whenever command is assigned.
  std::string_view rest = SkipBlanks(std::string_view(command).substr(nameLength));
  // A run without execution shows its commands even when they are marked silent.
  bool show = options_.noExecute || !(silent || options_.silent);

  // Done in this process, because a variable set in a child would vanish with it. It stands before
  // the query and no-execute test, so later commands see the value in those runs too.
  if (SameText(program, "SET")) {
    std::string assignment(rest);
    size_t equals = assignment.find('=');
    if (equals != std::string::npos) {
      std::string name = assignment.substr(0, equals);
      std::string value = assignment.substr(equals + 1);
      // SET X= removes the variable. The name is what stands before the first equals sign, so
      // further ones belong to the value.
      SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    // SET is the only command answered with true; the other paths give false or an error.
    return true;
  }

  if (SameText(program, "DEL")) {
    if (rest.substr(0, 2) == ".\\") rest.remove_prefix(2);
    std::vector<std::string> names;
    // A list of names is split at blanks outside quotes, so DEL a.obj "b c.obj" gives two names.
    if (HasBlankOutsideQuotes(rest)) {
      std::string_view remaining = rest;
      while (!(remaining = SkipBlanks(remaining)).empty()) {
        size_t length = ProgramNameLength(remaining);
        names.push_back(WithoutQuotes(remaining.substr(0, length)));
        remaining.remove_prefix(length);
      }
    } else {
      names.push_back(WithoutQuotes(rest));
    }
    bool left = false;
    for (const std::string& pattern : names) {
      // A bare DEL, or an empty pair of quotes, leaves nothing to search for.
      if (pattern.empty()) continue;
      size_t cut = pattern.find_last_of("\\/:");
      // The search returns names without their folder, so it is put back in front: OBJ\*.obj finds
      // a.obj and deletes OBJ\a.obj.
      std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
      // The matches are gathered first and deleted after the search is closed, so the deletions
      // can't disturb it.
      std::vector<std::string> matches;
      WIN32_FIND_DATAA data;
      HANDLE find = FindFirstFileA(pattern.c_str(), &data);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) matches.push_back(folder + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
      }
      for (const std::string& match : matches) {
        if (show) Print("\tdel %s\n", match.c_str());
        if (!options_.noExecute) DeleteFileA(match.c_str());
      }
      // A second search tells whether files were left, for instance read-only ones. A pattern that
      // matched nothing in the first place is no failure.
      if (!options_.noExecute && !matches.empty()) {
        HANDLE again = FindFirstFileA(pattern.c_str(), &data);
        if (again != INVALID_HANDLE_VALUE) {
          do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left = true;
          } while (!left && FindNextFileA(again, &data));
          FindClose(again);
        }
      }
    }
    FlushDirectoryCache();
    // Files left behind count like exit code 1, so the prefix -1 is enough to accept them.
    if (left && !ignore && !options_.ignoreExitCodes && maxCode < 1) return FatalError(MsgNotAllDeleted, kExitFatal);
    return false;
  }

  if (command.size() > kMaxCommandLine && !longCommand)
    return FatalError(MsgSyntax, kExitFatal, command.c_str(), "command line too long");
  // Printed before the arguments of a long command are moved out, so the reader sees the line as
  // it was meant.
  if (show) Print("\t%s\n", command.c_str());

  if (longCommand) {
    std::string_view arguments = command.size() > nameLength ? std::string_view(command).substr(nameLength + 1) : "";
    std::string value(SkipBlanks(arguments));
    // The arguments travel in this variable and the line shrinks to the program and @$MAKE$, so
    // their length no longer counts against the command line.
    SetEnvironmentVariableA("$MAKE$", value.c_str());
    command = program + " @$MAKE$";
    // The assignment above left the old view pointing at replaced text.
    rest = SkipBlanks(std::string_view(command).substr(nameLength));
  }

  // A command that is blank once its macros are expanded (a line holding only macros without a
  // value, as a generated makefile's folder commands when the folders are there) has nothing to
  // run, and is no command that is due: a query of a target whose commands are all blank finds
  // nothing out of date.
  if (SkipBlanks(command).empty()) return false;
  // In query mode only blocks marked to run then go on, and noExecute is not consulted; otherwise
  // noExecute alone decides. A command held back counts as due.
  if (options_.q1 ? !runInQ1 : options_.noExecute) {
    ++due_;
    return false;
  }

  commandsRan_ = true;
  SpawnResult result;
  std::string arguments(rest);
  int toolCode = kToolCommandDeclined;
  // A child's change of directory would end with the child, so it is made here. All that follows
  // the word is the folder, blanks included; a bare CD does nothing and succeeds.
  if (size_t word = DirectoryChangeWord(program)) {
    std::string folder = WithoutQuotes(SkipBlanks(std::string_view(command).substr(word)));
    while (!folder.empty() && IsSpaceOrTab(folder.back())) folder.pop_back();
    // A change that fails is a failed command: the commands after it must not run elsewhere.
    result.code = folder.empty() || SetCurrentDirectoryA(folder.c_str()) ? 0 : 1;
  } else if (Context().toolCommand &&
             (toolCode = Context().toolCommand(program, std::string(rest))) != kToolCommandDeclined) {
    result.code = toolCode;  // the tool ran in process
  } else if (IsInterpreterName(program)) {
    result = Start(QuotedIfNeeded(InterpreterPath()) + " /c " + command);
  } else {
    if (SameText(BaseOf(program), "TINKER")) {
      std::string inserted;
      // Each option is put in front of those before it, so with both set the nested run gets
      // -noini -k -i and then its own arguments.
      if (options_.ignoreExitCodes) inserted = "-i " + inserted;
      if (options_.keepGoing) inserted = "-k " + inserted;
      inserted = "-noini " + inserted;
      arguments = inserted + arguments;
      while (!arguments.empty() && arguments.back() == ' ' && rest.empty()) arguments.pop_back();
    }
    std::vector<std::string> list;
    // The arguments go as one piece, which keeps their quotes and spacing as written.
    if (!arguments.empty()) list.push_back(arguments);
    pf::Result<SpawnResult> spawned = SpawnProgram(program, list);
    if (!spawned) return std::move(spawned).error();
    result = *spawned;
  }

  std::string base = ToUpper(BaseOf(program));
  // For these tools only the target's directory is read again; other commands may have changed
  // files elsewhere, so everything remembered is dropped.
  if (target && (base == "QN" || base == "LINK" || base == "MASM" || base == "MASM386"))
    RefreshDirectoryOf(*target);
  else
    FlushDirectoryCache();

  if (result.code == 0 && result.started) return false;
  // In a query, exit code 255 counts as one more command due and not as a failure.
  if (q1Mark && result.code == 255) {
    ++due_;
    return false;
  }
  // Tested before the start failure below, so a command marked to be ignored may even name a
  // program that can't be started.
  if (ignore || options_.ignoreExitCodes || (options_.keepGoing && base == "TINKER")) return false;
  if (!result.started) return StartFailure(result, command);
  // With the prefix -4, code 4 passes and 5 ends the run; without a prefix the limit is 0.
  if (result.code > maxCode) return FatalError(MsgCommandFailed, kExitFatal, program.c_str(), result.code);
  return false;
}

// --- a block of commands -------------------------------------------------------------------------

std::string CommandExecution::TemporaryName() {
  char name[32];
  // A seed of 0x1A2B and a counter of 7 give 1A2B0007.TMP.
  std::snprintf(name, sizeof name, "%04X%04u.TMP", static_cast<unsigned>(options_.seed),
                static_cast<unsigned>(counter_));
  // The counter moves with every name given out, used or not, so a retry gets a different one.
  ++counter_;
  return options_.temporaryDirectory + name;
}

pf::Result<std::string> CommandExecution::WriteInlineFile(const InlineFileSpec& spec,
                                                          const std::vector<MacroDependent>& dependents,
                                                          const std::string& firstDependent,
                                                          const std::string& target) {
  std::string name;
  bool temporary = !spec.name;
  if (spec.name) {
    name = *spec.name;
    PF_TRY(Macros().ExpandText(false, false, &dependents, firstDependent.c_str(), target.c_str(), name));
  } else {
    name = TemporaryName();
  }
  // The command can still be shown with its file name, but nothing is created or listed for
  // deletion.
  if (options_.noExecute) return name;

  // The returned name keeps its quotes for the command line; the file calls need it without them.
  std::string path = WithoutQuotes(name);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (temporary) {
    // A temporary name is never reused: a file already there (planted or left over) moves the
    // counter on, so the command never writes through somebody else's file.
    for (unsigned tries = 0; tries <= 0xFFFF; ++tries) {
      file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      // Only a name already taken leads to another try; any other error would come again with the
      // next name, so it ends the loop.
      if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
      name = path = TemporaryName();
    }
  } else {
    // A name chosen in the makefile is the user's own, so an existing file is replaced.
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return FatalError(MsgCantCreateTempFile, kExitFatal, path.c_str());
  FilesChanged();
  // Listed before the lines are written, so a file left half written by an error below is still on
  // the list.
  if (spec.deleteAtExit) deleteList_.push_back(path);
  for (const std::string& line : spec.lines) {
    std::string text = line;
    if (pf::Result<bool> expanded = Macros().ExpandText(false, false, &dependents, firstDependent.c_str(),
                                                        target.c_str(), text);
        !expanded) {
      CloseHandle(file);
      return std::move(expanded).error();
    }
    text += '\n';
    DWORD written = 0;
    // A short write counts as a failure too, since the command would read a truncated file.
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
      CloseHandle(file);
      return FatalError(MsgText, kExitFatal, "Error writing to inline file");
    }
  }
  CloseHandle(file);
  return name;
}

pf::Status CommandExecution::RunCommandBlock(bool runInQ1, const std::vector<MacroDependent>& dependents,
                                       const std::string& firstDependent, const std::string& target,
                                       const std::vector<CommandEntry>& commands) {
  bool q1Mark = options_.q1 && runInQ1;
  for (const CommandEntry& entry : commands) {
    std::string_view text = entry.text;
    bool silent = false, ignore = false, perDependent = false, longCommand = false;
    int maxCode = 0;
    text = SkipBlanks(text);
    // Prefixes may come in any order with blanks between them: "@ -2 cl x.c" is silent, accepts
    // codes up to 2 and leaves "cl x.c".
    for (;;) {
      if (text.empty()) break;
      char c = text.front();
      if (c == '@') {
        silent = true;
        text.remove_prefix(1);
      } else if (c == '-') {
        text.remove_prefix(1);
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
          int value = 0;
          while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
            // Further digits are consumed but no longer added, which keeps the value below a
            // million and the int from overflowing.
            if (value < 100000) value = value * 10 + (text.front() - '0');
            text.remove_prefix(1);
          }
          maxCode = value;
        } else {
          // A dash without digits ignores every exit code, where -2 sets a limit.
          ignore = true;
        }
      } else if (c == '!') {
        perDependent = true;
        text.remove_prefix(1);
      } else if (c == '*') {
        longCommand = true;
        text.remove_prefix(1);
      } else {
        break;
      }
      text = SkipBlanks(text);
    }
    if (options_.noExecute) silent = false;

    std::string command(text);
    DependentForms forms;
    if (perDependent) {
      forms = FindDependentForms(command);
      if (forms.all != std::string::npos && forms.newer != std::string::npos)
        return FatalError(MsgSyntax, kExitFatal, command.c_str(), "can't use $** and $? together");
      // The ! prefix has no effect unless one of the forms is present; the command then runs once.
      perDependent = forms.all != std::string::npos || forms.newer != std::string::npos;
    }
    // Per-dependent commands wait with their macros until the loop below, where each copy has its
    // own dependent.
    if (!perDependent)
      PF_TRY(Macros().ExpandText(false, false, &dependents, firstDependent.c_str(), target.c_str(), command));

    if (q1Mark && ToUpper(command).find("TINKER") != std::string::npos) {
      // The option goes right after the first word: "tinker -f x" becomes "tinker -q1 -f x".
      size_t blank = command.find(' ');
      if (blank == std::string::npos)
        command += " -q1";
      else
        command.insert(blank, " -q1");
      // The insertion may have shifted the text, so the positions found earlier no longer hold.
      forms = perDependent ? FindDependentForms(command) : forms;
    }

    if (entry.inlineFile) {
      pf::Result<std::string> name = WriteInlineFile(*entry.inlineFile, dependents, firstDependent, target);
      if (!name) return std::move(name).error();
      // Appending leaves the positions in forms valid.
      command += *name;
    }

    if (!perDependent) {
      PF_TRY(RunCommand(q1Mark, runInQ1, longCommand, silent, ignore, maxCode, command, &target));
      continue;
    }
    bool allForm = forms.all != std::string::npos;
    if (allForm) {
      // The three characters of $** are cut out and each dependent's name is later added at the
      // end of the line, wherever the form stood.
      command.erase(forms.all, 3);
    } else {
      // $? becomes $@ and $(?) becomes $(@), so expanding with the dependent in the target's place
      // puts its name exactly there.
      command[command.find('?', forms.newer)] = '@';
    }
    std::set<std::string> done;
    for (const MacroDependent& dependent : dependents) {
      if (!allForm && !dependent.newer) continue;
      // A dependent listed twice, or once as a.c and once as A.C, gets one command.
      if (!done.insert(ToUpper(dependent.name)).second) continue;
      std::string copy = command;
      PF_TRY(Macros().ExpandText(false, false, &dependents, firstDependent.c_str(), dependent.name.c_str(), copy));
      if (allForm) copy += dependent.name;
      // The real target is still passed here, as it decides which directory is looked at again
      // afterwards.
      PF_TRY(RunCommand(q1Mark, runInQ1, longCommand, silent, ignore, maxCode, copy, &target));
    }
  }
  return pf::Ok();
}

pf::Result<int> CommandExecution::RunBlock(const BlockRun& run) {
  if (RunContext& context = Context(); context.armConsoleBreak) context.armConsoleBreak();
  uint16_t before = due_;
  // A block without commands runs as an empty list.
  static const std::vector<CommandEntry> none;
  PF_TRY(RunCommandBlock(run.q1Mode, run.dependents, run.firstDependent, run.target,
                         run.commands ? *run.commands : none));
  // A block that ran no command (nothing due, or no execution) cannot have moved the directory.
  if (commandsRan_) {
    RestoreStartDirectory();
    commandsRan_ = false;
  }
  // The cast keeps the difference right when the counter wraps: from 65535 to 2 is 3 commands.
  return static_cast<uint16_t>(due_ - before);
}

void CommandExecution::DeleteInlineFiles(bool list) {
  for (const std::string& name : deleteList_) {
    if (list) Print("\tdel %s\n", name.c_str());
    DeleteFileA(name.c_str());
  }
  // Nothing is announced as changed when there was nothing to delete.
  if (!deleteList_.empty()) FilesChanged();
  deleteList_.clear();
}

void CommandExecution::Reset() {
  options_ = ExecOptions();
  // The names are forgotten and the files stay, so DeleteInlineFiles has to come first if they are
  // to go.
  deleteList_.clear();
  counter_ = 0;
  due_ = 0;
}

CommandExecution& Execution() {
  return RunState<CommandExecution>();
}

}  // namespace tinker
