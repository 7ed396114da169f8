// import-drv: drives the makefile import from commands on stdin, one per line, and prints the
// results, status texts, message boxes and error-view entries on stdout.
//
//   WRITE <path> <text with \n>        CREATENEWPROJECT <path>    SHOW <path>   EXISTS <path>
//   LOADMS <mode> <makefile> <project> PARSEMS <full> <makefile> <project>
//   LOADBC <mode> <makefile> <project> PARSEBC <full> <makefile> <project>
//   ANSWER ok|cancel (the message boxes)  RENAME <path or empty> (the "Rename New Sub-Project" dialog)
//   DUMP (open project: members, both option sets, per-file records, files written)
//   LOADPROJECT <path>   CLOSE (CLOSECURRENTPROJECT)   FIELDS (the option fields of the Borland
//   switches, both sets)
//   CWD (the working directory)        # comment
#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace importdrv {

// Working directory at the start of the run, set once in main. It stays empty if the directory
// can't be read, and Shown then leaves texts as they are.
std::string g_start;
// Holds for every later message box until another ANSWER command changes it.
int g_answer = IDOK;
// Answers for the rename dialog, used up in the order in which the RENAME commands gave them.
std::vector<std::string> g_renames;

// Replaces the start directory by a fixed mark, so output doesn't depend on where the driver runs.
// With a start of C:\t, the text C:\t\a.mak prints as <start>\a.mak. The match is case-sensitive,
// and null gives an empty text.
std::string Shown(const char* text) {
  std::string t = text ? text : "";
  if (!g_start.empty())
    for (std::size_t at; (at = t.find(g_start)) != std::string::npos;) t.replace(at, g_start.size(), "<start>");
  return t;
}

// Prints the box in place of showing it and returns the prepared answer. The box type isn't
// printed.
int Box(const char* text, const char* caption, UINT type) {
  std::printf("box \"%s\" caption \"%s\"\n", Shown(text).c_str(), Shown(caption).c_str());
  return g_answer;
}
std::string Rename(const char* proposed) {
  std::printf("dialog \"Rename New Sub-Project\" proposing %s\n", Shown(proposed).c_str());
  // With no answer queued the dialog returns an empty name, the same as a RENAME command without a
  // path.
  if (g_renames.empty()) return std::string();
  std::string a = g_renames.front();
  g_renames.erase(g_renames.begin());
  return a;
}
void Status(const char* text, int level) { std::printf("status %d: %s\n", level, Shown(text).c_str()); }
void View(const char* prefix, const char* file, int line, const char* text, int kind) {
  std::printf("view kind %d file %s line %d: %s%s\n", kind, Shown(file).c_str(), line, prefix, Shown(text).c_str());
}

// Takes what is left of the command line after the words already read. Only leading spaces are
// removed, so paths with spaces inside and trailing spaces are kept.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
}

void DumpSet(int index) {
  // A reference and not a copy, because the test for the current set below compares addresses.
  const tagOPTION_SET& s = roster::Options().slot[index];
  std::printf("set %d%s: type %d debug %u library 0x%X model %d debugInfo %d optimize %d\n", index,
              roster::Options().current == &s ? " (current)" : "", s.opt.targetType, s.opt.isDebugSet,
              s.opt.libraryFlags, s.opt.model.memoryModel, s.opt.debug.debugInfo, s.opt.optimize.optimizeMode);
  const struct { const char* name; int id; } texts[] = {
      {"defines", varopt::kDefines},       {"include", varopt::kIncludeDirs}, {"lib", varopt::kLibraryDirs},
      {"objdir", varopt::kOutputDir},      {"outdir", varopt::kTargetDir},    {"arguments", varopt::kArguments}, {"rcdefines", varopt::kRcDefines},
  };
  for (const auto& t : texts) std::printf("  %s \"%s\"\n", t.name, Shown(s.var.Text(t.id)).c_str());
  std::printf("  cpu %d align %d warning %d modelFlags 0x%X optimizeFlags 0x%X link 0x%X link2 0x%X stack \"%s\" base \"%s\" entry \"%s\" rcLanguage 0x%X\n",
              s.opt.codeGen.targetCpu, s.opt.codeGen.structAlign, s.opt.output.warningMode, s.opt.model.modelFlags,
              s.opt.optimize.optimizeFlags, s.opt.link.linkFlags, s.opt.link.linkFlags2, s.opt.link.stackSize,
              s.opt.link.baseAddress, s.opt.link.entryPoint, s.opt.rc.rcLanguage);
  // The per-file records form a linked list. A record may have no texts of its own, so textOptions
  // is tested before its defines are read.
  for (const sFileLevelOptions* f = s.fileOptions; f; f = f->next)
    std::printf("  file record %s: optimize %d debugInfo %d align %d defines \"%s\"\n", Shown(f->fileName).c_str(),
                f->optimize.optimizeMode, f->debug.debugInfo, f->codeGen.structAlign,
                f->textOptions ? f->textOptions->Text(varopt::kDefines) : "");
}

// The fields the Borland switches write beyond those of DumpSet.
void Fields() {
  // Both sets are printed whichever is current, so a switch that landed in the wrong set shows up.
  for (int index = 0; index < 2; ++index) {
    const tagOPTION_SET& s = roster::Options().slot[index];
    const tagALL_OPT& o = s.opt;
    std::printf("fields %d: source 0x%X char %d code 0x%X threshold %u prolog %d %d 0x%X listing 0x%X warnings 0x%X "
                "pack \"%s\" align \"%s\" libFlags 0x%X page %u rcFlags 0x%X rcTarget 0x%X object \"%s\" pch \"%s\"\n",
                index, o.source.sourceFlags, o.source.charBehavior, o.codeGen.codeFlags, o.codeGen.dataThreshold,
                o.prolog.prologMode, o.prolog.prologGeneration, o.prolog.prologFlags, o.output.outputFlags, o.warningMask,
                o.link.packCodeSize, o.link.segmentAlign, o.lib.libFlags, o.lib.libPageSize, o.rc.rcFlags, o.rc.rcTarget,
                s.var.Text(varopt::kStored720), s.var.Text(varopt::kPchName));
  }
}

void Dump() {
  // Leaves before any project data is touched, for instance after a failed LOADMS, where Load has
  // closed the project.
  if (!roster::ProjectOpen()) {
    std::printf("no project open\n");
    return;
  }
  std::printf("project %s\n", Shown(roster::ProjectFilePath()).c_str());
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE())
    std::printf("member %s step %d\n", Shown(n->name).c_str(), n->makeStep);
  DumpSet(0);
  DumpSet(1);
  // Printing the pending bits only reads them; a dump doesn't clear them or write any file.
  std::printf("pending 0x%03X\n", roster::PendingUpdate());
  for (const std::string& w : roster::LastUpdateOrder()) std::printf("wrote %s\n", w.c_str());
}

// Prints a file line by line behind a bar, with carriage returns made visible: a line "ab" ending
// in CR and LF prints as "| ab<CR>".
void Show(const std::string& path) {
  FILE* f = pf_fopen(path.c_str(), "rb");
  if (!f) {
    std::printf("cannot open %s\n", path.c_str());
    return;
  }
  std::string line;
  // An int, since EOF must stay distinct from every byte value, 0xFF included.
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\r') line += "<CR>";
    else if (c == '\n') { std::printf("| %s\n", Shown(line.c_str()).c_str()); line.clear(); }
    else line += static_cast<char>(c);
  }
  // A last line without a line feed is printed too, and looks the same as one that has it.
  if (!line.empty()) std::printf("| %s\n", Shown(line.c_str()).c_str());
  std::fclose(f);
}

}  // namespace importdrv

int main() {
  char start[MAX_PATH];
  // Has to come before the first command, because a later change of directory must not move the
  // mark that Shown replaces.
  if (GetCurrentDirectoryA(sizeof start, start)) importdrv::g_start = start;
  // The hooks are set before any command runs, so boxes, statuses, error entries and the rename
  // question all land in the output in the order they occur.
  roster::SetBoxHook(importdrv::Box);
  roster::SetStatusHook(importdrv::Status);
  roster::SetErrorViewHook(importdrv::View);
  rimp::SetRenameHook(importdrv::Rename);
  std::string line;
  while (std::getline(std::cin, line)) {
    // Scripts with CR LF line ends work as well: the CR left by getline would otherwise become
    // part of the last argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Each command is echoed before it runs, so the lines that follow can be matched to it.
    std::printf("> %s\n", line.c_str());
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "WRITE") {
      std::string p;
      in >> p;
      // The path was read as one word and so can't contain spaces; the text is the whole
      // remainder.
      std::string t = importdrv::Rest(in), out;
      // Turns the two characters \n and \r into the real line ends, skipping the second one. Other
      // backslashes pass unchanged, and there is no escape for a backslash itself: a\new becomes
      // "a", a line feed and "ew".
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') { out += '\n'; ++i; }
        else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'r') { out += '\r'; ++i; }
        else out += t[i];
      }
      FILE* f = pf_fopen(p.c_str(), "wb");
      if (f) { std::fwrite(out.data(), 1, out.size(), f); std::fclose(f); }
    } else if (cmd == "CREATENEWPROJECT") {
      // The call gets a writable buffer of MAX_PATH characters rather than the command's own text.
      char path[MAX_PATH];
      roster::CopyField(path, sizeof path, importdrv::Rest(in).c_str());
      std::printf("result %d\n", CREATENEWPROJECT(path, 0, 1, 1, 1, 0));
    } else if (cmd == "LOADMS" || cmd == "PARSEMS") {
      // A missing or unreadable number leaves mode at 0, for which Load returns 0 at once without
      // a status text.
      int mode = 0;
      std::string mak, prj;
      in >> mode >> mak >> prj;
      // The two calls take mode and project path in different order. LOADMS goes through Load,
      // with its status texts, directory handling and closing after a failure; PARSEMS calls the
      // reader directly and has none of these.
      int r = cmd == "LOADMS" ? loadMSProject(mak.c_str(), mode, prj.c_str()) : parseMSMake(mak.c_str(), prj.c_str(), mode);
      std::printf("result %d\n", r);
    } else if (cmd == "LOADBC" || cmd == "PARSEBC") {
      int mode = 0;
      std::string mak, prj;
      in >> mode >> mak >> prj;
      // Same split as for the MS makefiles: only LOADBC has the handling that Load puts around the
      // reader.
      int r = cmd == "LOADBC" ? loadBCProject(mak.c_str(), mode, prj.c_str()) : parseBCMake(mak.c_str(), prj.c_str(), mode);
      std::printf("result %d\n", r);
    } else if (cmd == "ANSWER") {
      // Only the exact word cancel gives IDCANCEL; anything else, even an empty answer, gives
      // IDOK.
      importdrv::g_answer = importdrv::Rest(in) == "cancel" ? IDCANCEL : IDOK;
    } else if (cmd == "RENAME") {
      importdrv::g_renames.push_back(importdrv::Rest(in));
    } else if (cmd == "LOADPROJECT") {
      char path[MAX_PATH];
      roster::CopyField(path, sizeof path, importdrv::Rest(in).c_str());
      std::printf("result %d\n", LOADPROJECT(path, 0));
    } else if (cmd == "CLOSE") {
      std::printf("result %d\n", CLOSECURRENTPROJECT(0));
    } else if (cmd == "FIELDS") {
      importdrv::Fields();
    } else if (cmd == "DUMP") {
      importdrv::Dump();
    } else if (cmd == "SHOW") {
      importdrv::Show(importdrv::Rest(in));
    } else if (cmd == "EXISTS") {
      // A directory counts as existing too, since only the presence of attributes is tested.
      std::printf("%s\n", GetFileAttributesA(importdrv::Rest(in).c_str()) != INVALID_FILE_ATTRIBUTES ? "exists" : "missing");
    } else if (cmd == "CWD") {
      // Starts as an empty text, so a failed call prints an empty directory instead of stray
      // bytes.
      char cwd[MAX_PATH] = "";
      GetCurrentDirectoryA(sizeof cwd, cwd);
      std::printf("cwd %s\n", importdrv::Shown(cwd).c_str());
    } else {
      // An unknown command is reported and the loop goes on with the next line.
      std::printf("error: unknown command %s\n", cmd.c_str());
    }
    // Flushed after each command, so the output up to the last finished command survives if a
    // later one crashes.
    std::fflush(stdout);
  }
  return 0;
}
