// Command line and start-up of the make utility.
#include "command_line.h"

#include <windows.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <memory>
#include <new>

#include "diagnostics.h"
#include "exec.h"
#include "file_times.h"
#include "lexer.h"
#include "macros.h"
#include "name_table.h"
#include "parser.h"
#include "run.h"
#include "run_options.h"
#include "settings.h"


namespace tinker {

// Turns an argument list into options, macros and targets, and then carries out a whole make with
// them. RunMake creates the run and its scope, Make turns running out of memory into an error
// result, and MakeInRun goes through the steps in an order where each one uses what the earlier
// ones set. Parsing is recursive: an @ argument makes ReadResponseFile split each line and hand it
// to ParseArguments again. The steps share their state through Options(), Context(), Macros() and
// Targets(), and a failure travels back as a pf error to RunMake, which writes it, cleans up and
// answers the exit code.
const char* const kUsageText =
    "Usage:  TINKER [options] [/f makefile] [/x errfile] [macros] [targets]\n        TINKER [@cmdfile]\n\nOptions:\n\n"
    "/a        Build all targets\n/b        Build if time stamps are equal\n/c        Suppress output messages\n"
    "/d        Display Build Information\n/e        Override environment variables\n"
    "/help, /? Display usage information\n/i        Ignore exit codes from Commands\n"
    "/k        Build unrelated targets on error\n/n        Display commands, but do not execute\n"
    "/noini    Ignore environment settings in qn.ini\n/nologo   Suppress copyright message\n"
    "/p        Display Tinker Information\n/q        Check time stamps, but do not build\n"
    "/r        Ignore predefined rules/macros\n/s        Suppress executed commands display\n"
    "/t        Change time stamps, but do not build\n";

namespace {

std::string Upper(std::string text) {
  // The cast keeps a character above 127 from reaching toupper as a negative int, for which its
  // behaviour is undefined.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SameWord(const std::string& text, const char* word) { return CompareNoCase(text, word) == 0; }

void WriteToHandle(void* context, const char* text, size_t length) {
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(context), text, static_cast<DWORD>(length), &written, nullptr);
}

void WriteToFile(void* context, const char* text, size_t length) {
  std::fwrite(text, 1, length, static_cast<FILE*>(context));
  // Flushing after each piece sends the text out at once instead of leaving it in the C library's
  // buffer.
  std::fflush(static_cast<FILE*>(context));
}

// Runs at the end of each argument list, so also after each line of a response file: an /x given
// there takes effect when its line ends.
pf::Status EndOfList(const std::string& last) {
  RunOptions& options = Options();
  RunContext& context = Context();
  // A /f or /x that was the last argument found no name to take. `last` is that argument as
  // written, so the message can say "parameter /f requires a filename".
  if (context.pendingSwitch) {
    context.pendingSwitch = 0;
    return FatalError(MsgNeedsFilename, kExitFatal, last.c_str());
  }
  // The mark makes this happen once per run. The end of an outer list comes here with the same
  // name again, and a second CreateFileA would fail because the first handle is open without
  // sharing.
  if (options.errorFileName && !context.errorStreamChosen) {
    context.errorStreamChosen = true;
    if (*options.errorFileName == "-") {
      SetDiagnosticWriter(WriteToFile, stdout);
    } else {
      HANDLE file = CreateFileA(options.errorFileName->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE)
        return FatalError(MsgCantOpenErrorFile, kExitFatal, options.errorFileName->c_str());
      // The context owns the handle from here on; CleanUp closes it.
      context.errorFile = file;
      SetDiagnosticWriter(WriteToHandle, file);
    }
  }
  // Comes after the choice of the error stream, so the banner goes to the writer that /x selected.
  if (options.usage) {
    WriteDiagnostic(BannerText());
    Print("%s", kUsageText);
    // The usage text ends the run, with nothing more to say and nothing made.
    return pf::Error{std::string(), 0};
  }
  return pf::Ok();
}

// Reads a response text from an environment variable of that name, else from the file.
pf::Status ReadResponseFile(const std::string& argument) {
  RunOptions& options = Options();
  // The name doubles as the mark that a response file is being worked on: it stays set while the
  // lines are parsed, so an @ argument inside one of them ends here.
  if (options.responseFileName) return FatalError(MsgNestedResponseFiles, kExitFatal);
  // Windows ignores case in the names of environment variables and normally in file names, so the
  // capitals change what messages show: @nothere.rsp is reported as NOTHERE.RSP.
  std::string name = Upper(argument.substr(1));
  if (name.empty()) return FatalError(MsgNeedsFilename, kExitFatal, "@");
  options.responseFileName = name;
  std::vector<std::string> lines;
  // With no buffer the call answers the size including the closing null, or 0 when there is no
  // such variable. For "/s target" that is 10; the second call answers 9, and the resize drops the
  // extra character.
  DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (size > 0) {
    std::string value(size, '\0');
    DWORD got = GetEnvironmentVariableA(name.c_str(), value.data(), size);
    value.resize(got);
    lines.push_back(value);
  } else {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FatalError(MsgCantCreateResponseFile, kExitFatal, name.c_str());
    std::string text;
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    // Lines are read whole, however long; a backslash before the line end joins the next line,
    // and an empty line ends the file.
    std::string line;
    size_t i = 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      // Dropping carriage returns makes both kinds of line end look alike, and lets the test below
      // find a backslash as the last character of the line.
      if (c == '\r') continue;
      if (c == '\n') {
        // Nothing is put in place of the backslash: "one \" followed by "two" gives two arguments,
        // but "one\" followed by "two" gives the single argument "onetwo".
        if (!line.empty() && line.back() == '\\') {
          line.pop_back();
          continue;
        }
        if (line.empty()) break;
        lines.push_back(line);
        line.clear();
        continue;
      }
      line += c;
    }
    // Keeps a last line that has no line end of its own.
    if (i >= text.size() && !line.empty()) lines.push_back(line);
  }
  int number = 0;
  for (const std::string& line : lines) {
    ++number;
    pf::Result<std::vector<std::string>> arguments = SplitResponseLine(line, name, number);
    if (!arguments) return std::move(arguments).error();
    // Each line is a complete list of its own, so a /f at the end of one line does not take its
    // name from the next line but fails in EndOfList.
    PF_TRY(ParseArguments(*arguments));
  }
  options.responseFileName.reset();
  return pf::Ok();
}

// Reads one argument as a row of switch letters, so "-an" is the same as /a and /n. `next` is the
// caller's own position: taking a file name from the following argument moves it on, and
// ParseArguments then does not see that name as a target.
pf::Status Switches(const std::string& argument, std::vector<std::string>::const_iterator& next,
                    const std::vector<std::string>::const_iterator& end) {
  RunOptions& options = Options();
  for (size_t i = 1; i < argument.size(); ++i) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[i])));
    // The text from the current letter on, so that a whole word is also found behind other
    // letters: in "/anologo" the a is handled first, and then the rest is "nologo".
    std::string rest = argument.substr(i);
    // Takes the rest of the argument as the name, as in /fMake.mak, or else the next argument.
    // With neither, it leaves the letter in pendingSwitch for EndOfList to report. The callers
    // return afterwards, because the rest of the argument has been used up.
    auto fileName = [&](std::optional<std::string>& target) {
      std::string value = argument.substr(i + 1);
      if (value.empty()) {
        if (next == end) {
          Context().pendingSwitch = letter;
          return;
        }
        value = *next++;
      }
      // The name keeps the case the user wrote: a file created under it, and every message that
      // shows it, spell it so; opening an existing file does not depend on the case.
      target = value;
    };
    switch (letter) {
      case 'a': options.flags1 |= kFlagAll; break;
      case 'b': options.flags1 |= kFlagEqualIsOld; break;
      case 'c': options.flags1 |= kFlagC; break;
      case 'd': options.flags1 |= kFlagDisplay; break;
      case 'e': options.flags1 |= kFlagEnvironment; break;
      case 'i': options.flags1 |= kFlagIgnore; break;
      case 'k': options.flags1 |= kFlagKeepGoing; break;
      case 'l': options.flags2 |= kFlagNoBanner; break;
      case 'p': options.flags2 |= kFlagPrint; break;
      case 'r': options.flags2 |= kFlagNoRules; break;
      case 's': options.flags2 |= kFlagSilent; break;
      case 't': options.flags2 |= kFlagTouch; break;
      case 'f': fileName(options.makefileName); return pf::Ok();
      case 'x': fileName(options.errorFileName); return pf::Ok();
      case 'n':
        // The words must be tried before the plain letter; otherwise "nologo" would set no-execute
        // and then fail at the o.
        if (SameWord(rest, "nologo")) {
          options.flags2 |= kFlagNoBanner;
          return pf::Ok();
        }
        if (SameWord(rest, "noini")) {
          options.skipSettingsIni = true;
          return pf::Ok();
        }
        options.flags1 |= kFlagNoExecute;
        break;
      case 'q':
        options.flags1 |= kFlagNoExecute;
        options.flags2 |= kFlagSilent | kFlagQuery;
        // Steps over the 1 so that the loop does not take it for a switch. In "/q2" the 2 is left
        // for the next round, which refuses it.
        if (i + 1 < argument.size() && argument[i + 1] == '1') {
          options.flags2 |= kFlagQ1;
          ++i;
        }
        break;
      case '?': options.usage = true; return pf::Ok();
      default:
        if (SameWord(rest, "help")) {
          options.usage = true;
          return pf::Ok();
        }
        // The message starts one character before the bad one: "/z" is shown whole, while "/az" is
        // shown as "az".
        return FatalError(MsgInvalidParameter, kExitFatal, argument.substr(i - 1).c_str());
    }
  }
  return pf::Ok();
}

}  // namespace

pf::Result<std::vector<std::string>> SplitResponseLine(const std::string& text, const std::string& fileName,
                                                       int line) {
  std::string content = text;
  if (!content.empty() && content.back() == '\n') content.pop_back();
  // The quotes of the whole line are counted before anything is split off, so a line such as b "c
  // is refused without giving any arguments.
  size_t quotes = 0;
  for (char c : content) quotes += c == '"';
  if (quotes % 2) return FatalError(MsgUnmatchedQuotes, kExitFatal, fileName.c_str(), line);
  std::vector<std::string> arguments;
  size_t i = 0;
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (i < content.size()) {
    while (i < content.size() && blank(content[i])) ++i;
    if (i >= content.size()) break;
    std::string argument;
    // A quote opens a quoted argument only at the argument's start. The quotes are removed, the
    // blanks between them stay, and text run on to the closing quote is dropped: "three four"x
    // five gives "three four" and "five".
    if (content[i] == '"') {
      size_t close = content.find('"', i + 1);
      argument = content.substr(i + 1, close - i - 1);
      i = close + 1;
      while (i < content.size() && !blank(content[i])) ++i;
    } else {
      while (i < content.size() && !blank(content[i])) argument += content[i++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The first character is looked at before an equals sign is searched for, so "/fa=b.mak" is a
// switch with a file name, while "X = 1" as one argument defines a macro. What fits no other form
// becomes a target. The first error ends the list.
pf::Status ParseArguments(const std::vector<std::string>& arguments) {
  RunOptions& options = Options();
  auto it = arguments.begin();
  std::string last;
  while (it != arguments.end()) {
    // Moves on before the argument is handled, so that Switches receives the position of the
    // following argument.
    const std::string& argument = *it++;
    last = argument;
    if (Context().pendingSwitch) {
      // Only the last argument of a list can leave a switch waiting.
      Context().pendingSwitch = 0;
    }
    if (argument.empty()) continue;
    if (argument[0] == '@') {
      PF_TRY(ReadResponseFile(argument));
    } else if (argument[0] == '-' || argument[0] == '/') {
      PF_TRY(Switches(argument, it, arguments.end()));
    } else if (argument.find('=') != std::string::npos) {
      PF_TRY(Macros().DefineMacroText(0, kPrecedenceCommandLine, argument));
    } else {
      options.targets.push_back(argument);
      Targets().AddCommandLineTarget(argument);
      Targets().SetTargetsNamed(true);
    }
  }
  return EndOfList(last);
}

std::string BannerText() {
  // Without the banner the output still starts with an empty line. The answer depends on the
  // switches, so it is right only after they have been parsed.
  if (Options().Has2(kFlagNoBanner)) return "\n";
  return "\nTINKER  Program Maintenance Utility (Console) Version 7.50\n"
         "Copyright (c) The Atrium developers.\n"
         "All rights reserved.\n"
         "\n";
}

namespace {

void CleanUp() {
  RunContext& context = Context();
  // A console break and the normal end of RunMake both come here; the mark makes a later call
  // return at once.
  if (context.cleanedUp) return;
  context.cleanedUp = true;
  const RunOptions& options = Options();
  Execution().DeleteInlineFiles(options.Has1(kFlagDisplay) || options.Has1(kFlagNoExecute));
  if (context.errorFile) {
    // The writer is taken away before its handle is closed, so that no later message is written to
    // a closed handle.
    SetDiagnosticWriter(nullptr, nullptr);
    CloseHandle(static_cast<HANDLE>(context.errorFile));
    context.errorFile = nullptr;
  }
  RestoreStartDirectory();
}

// The console program's run, for a console break: the handler runs on a thread of its own.
std::atomic<Run*> g_consoleRun{nullptr};

BOOL WINAPI OnSignal(DWORD) {
  Run* run = g_consoleRun.load();
  if (!run) return FALSE;
  // Context() and Options() below work on the current run, so this thread has to enter the run's
  // scope first.
  RunScope scope(*run);
  CleanUp();
  // The console program's own answer to a break, as it set it.
  Context().consoleBreakEnd(kExitFatal);
  // FALSE passes the event on to the next handler, by default the system's own, which ends the
  // process.
  return FALSE;
}

// The run's break handler is set when its first block of commands starts: only from then on can
// a break leave inline files or another current directory behind. (A handler runs on a thread of
// its own, which a run that starts no command then never makes.)
void ArmConsoleBreak() {
  RunContext& context = Context();
  // Windows would add the handler again with each call, while RunMake removes it once, so it must
  // be added a single time.
  if (!context.consoleBreakEnd || context.consoleBreakArmed) return;
  context.consoleBreakArmed = true;
  SetConsoleCtrlHandler(OnSignal, TRUE);
}


pf::Status DefineEnvironmentMacros() {
  // With /e the environment's values get the same precedence as macros from the command line.
  uint16_t precedence = Options().Has1(kFlagEnvironment) ? kPrecedenceCommandLine : kPrecedenceEnvironment;
  LPCH block = GetEnvironmentStringsA();
  if (!block) return pf::Ok();
  pf::Status defined = pf::Ok();
  // The block is a row of null-terminated strings closed by an empty one. A failed definition
  // stops the loop without returning, so that the block is still freed.
  for (const char* entry = block; *entry && defined.ok(); entry += std::strlen(entry) + 1) {
    // The search starts at the second character, and entries beginning with '=' are skipped:
    // Windows keeps the current directory of each drive under names such as "=C:".
    const char* equals = std::strchr(entry + 1, '=');
    if (!equals || entry[0] == '=') continue;
    pf::Result<MacroEntry*> macro = Macros().DefineMacro(kMacroFromEnvironment, precedence, equals + 1,
                                                         std::string_view(entry, equals - entry));
    if (!macro) defined = std::move(macro).error();
  }
  FreeEnvironmentStringsA(block);
  return defined;
}

pf::Result<std::string> TemporaryDirectory() {
  // Looks at macros, not at the environment itself, so it has to run after
  // DefineEnvironmentMacros, and a TEMP=... on the command line counts too. TMP is tried when TEMP
  // is undefined; a TEMP that is defined but empty gives the current directory.
  pf::Result<std::optional<std::string>> found = Macros().MacroValueCopy("TEMP");
  if (found.ok() && !*found) found = Macros().MacroValueCopy("TMP");
  if (!found) return std::move(found).error();
  std::optional<std::string> value = std::move(found).value();
  if (!value || value->empty()) return std::string(".\\");
  std::string directory = *value;
  // "C:" alone means the current directory of that drive. As "C:\" it is caught by the next test
  // and gives ".\".
  if (directory.size() == 2 && directory[1] == ':') directory += '\\';
  // A root or a name ending in a separator is not an entry of a parent directory's listing.
  if (directory.back() == '\\' || directory.back() == '/') return std::string(".\\");
  DWORD attributes = GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::string(".\\");
  // Like the ".\" answers above, the result ends in a separator, so a file name can be appended
  // directly.
  return directory + "\\";
}

std::string MakeMacro(const std::string& programPath) {
  std::string path = programPath;
  // An absolute path loses its directory, a relative one keeps it: C:\bin\tinker.exe gives
  // "tinker", and bin\tinker.exe gives "bin\tinker".
  if (IsAbsolutePath(path)) {
    size_t slash = path.find_last_of("\\/:");
    if (slash != std::string::npos) path = path.substr(slash + 1);
  }
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/:");
  // A dot before the last separator belongs to a directory name, as in tools.d\tinker, and must
  // not cut the path.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path;
}

}  // namespace

namespace {

pf::Result<int> MakeInRun(const std::vector<std::string>& commandLine) {
  RunOptions& options = Options();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // The random number is seeded with the time in seconds and would be the same for two runs
  // started in the same second; the process id tells them apart.
  options.temporarySeed = static_cast<uint16_t>((GetCurrentProcessId() ^ static_cast<DWORD>(std::rand())) & 0xFFFF);
  RememberStartDirectory();
  Execution();

  std::vector<std::string> arguments(commandLine.begin() + (commandLine.empty() ? 0 : 1), commandLine.end());
  PF_TRY(ParseArguments(arguments));
  // Written after parsing, so that /nologo and /x already apply. A usage request has returned by
  // then, with the banner written in EndOfList.
  WriteDiagnostic(BannerText());

  options.programPath = commandLine.empty() ? "tinker" : commandLine.front();
  SetProgramPath(options.programPath);
  // Stands before DefineEnvironmentMacros, which copies the environment as it is at that moment.
  if (!options.skipSettingsIni) PF_TRY(ApplySettingsEnvironment(options.programPath, "qn.ini"));
  PF_TRY(DefineEnvironmentMacros());
  pf::Result<std::string> temporaryDirectory = TemporaryDirectory();
  if (!temporaryDirectory) return std::move(temporaryDirectory).error();
  options.temporaryDirectory = std::move(temporaryDirectory).value();
  // /r leaves out the macros MAKE, MAKEDIR and MAKEFLAGS along with the ini files.
  if (!options.Has2(kFlagNoRules)) {
    PF_TRY(ApplyToolsIniFiles(options.programPath, Targets()));
    PF_TRY(Macros().DefineMacro(0, kPrecedencePredefined, MakeMacro(options.programPath), "MAKE"));
    std::string directory = CurrentDirectoryWithoutDrive();
    PF_TRY(Macros().DefineMacro(0, kPrecedencePredefined, std::string(1, CurrentDriveLetter()) + ":\\" + directory,
                                "MAKEDIR"));
    PF_TRY(Macros().DefineMacro(0, kPrecedencePredefined, options.MakeFlags(), "MAKEFLAGS"));
  }

  Lexer lexer;
  pf::Result<bool> started = lexer.StartFile(options.makefileName ? *options.makefileName : "MAKEFILE");
  if (!started) return std::move(started).error();
  bool haveMakefile = *started;
  // A missing makefile is fatal only when /f named it. Without /f the run goes on with the targets
  // and rules it already has.
  if (options.makefileName && !haveMakefile)
    return FatalError(MsgCantOpenMakefile, kExitFatal, options.makefileName->c_str());
  if (haveMakefile) PF_TRY(ParseMakefile(lexer));
  ClearMakefileLocation();
  PF_TRY(Macros().ResolveAllDeferred());

  // Printing does not end the run; the build below follows.
  if (options.Has2(kFlagPrint)) {
    Macros().PrintMacros();
    Targets().PrintRules();
    Targets().PrintSuffixes();
    Targets().PrintTargets();
  }

  // The switches are copied only now, after the makefile was parsed, because its dot directives
  // can still set the ignore and silent flags.
  BuildOptions build;
  build.all = options.Has1(kFlagAll);
  build.noExecute = options.Has1(kFlagNoExecute);
  build.touch = options.Has2(kFlagTouch);
  build.display = options.Has1(kFlagDisplay);
  build.equalIsOld = options.Has1(kFlagEqualIsOld);
  CommandExecution& runner = Execution();
  ExecOptions& exec = runner.Options();
  exec.ignoreExitCodes = options.Has1(kFlagIgnore);
  exec.keepGoing = options.Has1(kFlagKeepGoing);
  exec.silent = options.Has2(kFlagSilent);
  exec.noExecute = options.Has1(kFlagNoExecute);
  exec.q1 = options.Has2(kFlagQ1);
  exec.temporaryDirectory = options.temporaryDirectory;
  exec.seed = options.temporarySeed;
  // A pointer into the target tables and not a copy, so the tables must stay in place while
  // commands run.
  exec.longCommandTools = &Targets().LongCommandTools();
  pf::Result<int> due = Targets().Build(build, runner);
  if (!due) return due;
  // With /q the exit code is the answer: 255 when Build reports something due, 0 when it does not.
  if (*due > 0 && options.Has2(kFlagQuery)) return 255;
  return 0;
}

}  // namespace

pf::Result<int> Make(const std::vector<std::string>& commandLine) {
  try {
    return MakeInRun(commandLine);
  } catch (const std::bad_alloc&) {
    // A zero in the context means that no exit code of its own was set for this case.
    int code = Context().noMemoryExitCode ? Context().noMemoryExitCode : kExitNoMemory;
    return pf::Error{FormatFatal(MsgOutOfMemory), code};
  }
}

int RunMake(const std::vector<std::string>& commandLine, const RunHost& host) {
  auto made = std::make_unique<Run>(host);
  Run& run = *made;
  // Declared after `made`, so the scope ends before the run it refers to is destroyed.
  RunScope scope(run);
  if (host.consoleBreakEnd) {
    // Set before the handler can be armed, because OnSignal finds its run through this pointer.
    g_consoleRun = &run;
    Context().armConsoleBreak = &ArmConsoleBreak;
  }
  pf::Result<int> result = Make(commandLine);
  int code = 0;
  if (result.ok()) {
    code = *result;
  } else {
    // The one place a fatal error's message is written.
    if (!result.error().message.empty()) WriteDiagnostic(result.error().message);
    code = result.error().code;
  }
  // Must follow the message above, since it closes the error file that the message may go to.
  CleanUp();
  if (host.consoleBreakEnd) {
    // The handler is removed before the pointer is cleared and the run is destroyed.
    if (Context().consoleBreakArmed) SetConsoleCtrlHandler(OnSignal, FALSE);
    g_consoleRun = nullptr;
  }
  if (host.processEndsAfterRun) {
    // Held where it stays reachable, and is never destroyed, until the process ends.
    [[maybe_unused]] static Run* volatile left = nullptr;
    left = made.release();
  }
  return code;
}

int RunMake(int argc, char** argv, const RunHost& host) {
  std::vector<std::string> commandLine;
  // A null entry becomes an empty string, which keeps the positions, and ParseArguments skips it.
  for (int i = 0; i < argc; ++i) commandLine.emplace_back(argv[i] ? argv[i] : "");
  return RunMake(commandLine, host);
}

}  // namespace tinker
