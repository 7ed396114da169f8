// intercom-live RECEIVER SCRIPT FOLDER: the outside-tool library run as an outside tool meets it,
// against the receiver program standing in for the running environment. The script's lines are
// carried out in order and each is answered on standard output, so that the whole run can be
// compared with a kept transcript:
//   receiver [--decoys] [--minimised] [--answer MSG=VALUE]... [--title TEXT]
//                          start the receiver (title "Vantorix C++ - demo" unless given)
//   call FUNCTION ARG...   call one of the library's functions; prints the call and its answer
//   stop                   close the receiver; prints every message it received, in order, and
//                          whether each message's atom was deleted after its send
//   write NAME TEXT        make a file in FOLDER ("\r" and "\n" in TEXT are the control characters)
//   show NAME              print a file of FOLDER, control characters as escapes
// Words are split at blanks; double quotes group a word. "@WORK@" in a word is the Windows path of
// FOLDER (a host path), and that path is printed as "@WORK@" again.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "intercom.h"

extern char** environ;

namespace {

std::string g_folder;      // host path
std::string g_folderWin;   // its Windows form
std::string g_receiverPath;
pid_t g_receiver = -1;
HWND g_window = nullptr;

std::string Read(const std::string& path, bool* found = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (found) *found = static_cast<bool>(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Shown(const std::string& text) { return Replace(text, g_folderWin, "@WORK@"); }

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n\n";
    else
      out += c;
  }
  return out;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string w;
    bool quoted = false;
    for (; i < line.size() && (quoted || line[i] != ' '); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        w += line[i];
    }
    words.push_back(Replace(w, "@WORK@", g_folderWin));
  }
  return words;
}

std::string RecordPath() { return g_folder + "/record.txt"; }

bool StartReceiver(const std::vector<std::string>& options) {
  unlink(RecordPath().c_str());
  std::string title = "Vantorix C++ - demo";
  std::vector<std::string> args = {g_receiverPath, g_folderWin + "\\record.txt"};
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--title" && i + 1 < options.size())
      title = options[++i];
    else
      rest.push_back(options[i]);
  }
  args.push_back(title);
  args.insert(args.end(), rest.begin(), rest.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&g_receiver, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The receiver writes its window's handle to the record once the window exists.
  for (int i = 0; i < 6000; ++i) {
    unsigned h = 0;
    if (std::sscanf(Read(RecordPath()).c_str(), "window %u", &h) == 1 &&
        IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h)))) {
      g_window = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
      return true;
    }
    Sleep(10);
  }
  return false;
}

void StopReceiver() {
  if (g_receiver < 0) return;
  PostMessageA(g_window, WM_CLOSE, 0, 0);
  waitpid(g_receiver, nullptr, 0);
  g_receiver = -1;
  g_window = nullptr;
  std::istringstream in(Read(RecordPath()));
  std::printf("receiver got:\n");
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("window ", 0) == 0) continue;
    // "... atom=N text=..." becomes "... text=... (atom deleted)"
    std::size_t at = line.find(" atom=");
    if (at != std::string::npos) {
      std::size_t end = line.find(' ', at + 1);
      unsigned atom = static_cast<unsigned>(std::strtoul(line.c_str() + at + 6, nullptr, 10));
      line.erase(at, end - at);
      if (atom) {
        char name[300];
        line += GlobalGetAtomNameA(static_cast<ATOM>(atom), name, sizeof name) ? "  (atom KEPT)" : "  (atom deleted)";
      }
    }
    std::printf("  %s\n", Shown(line).c_str());
    ++count;
  }
  if (!count) std::printf("  nothing\n");
}

// Keeps the texts of a call's name list alive for the call.
struct NameList {
  std::vector<std::string> texts;
  std::vector<_NameList> nodes;
  explicit NameList(std::vector<std::string> names) : texts(std::move(names)), nodes(texts.size()) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      nodes[i].name = texts[i].data();
      nodes[i].next = i + 1 < texts.size() ? &nodes[i + 1] : nullptr;
    }
  }
  _NameList* List() { return nodes.empty() ? nullptr : nodes.data(); }
};

std::string Call(const std::vector<std::string>& w) {
  auto arg = [&](std::size_t i) -> const char* { return i < w.size() ? w[i].c_str() : ""; };
  auto num = [&](std::size_t i) { return static_cast<int>(std::strtol(arg(i), nullptr, 0)); };
  auto rest = [&](std::size_t from) {
    return std::vector<std::string>(w.begin() + static_cast<std::ptrdiff_t>(std::min(from, w.size())), w.end());
  };
  const std::string& f = w[1];
  int r = 0;
  if (f == "FindKelm") {
    r = FindKelm();
  } else if (f == "GetKelmHandle") {
    HWND h = GetKelmHandle();
    return !h ? "none" : h == g_window ? "the receiver's window" : "another window";
  } else if (f == "StartCodeGeneration") {
    NameList names(rest(4));
    r = StartCodeGeneration(num(2), arg(3), names.List());
  } else if (f == "EndCodeGeneration") {
    r = EndCodeGeneration();
  } else if (f == "CreateKelmProject") {
    NameList names(rest(3));
    r = CreateKelmProject(arg(2), names.List());
  } else if (f == "OpenKelmFile") {
    r = OpenKelmFile(arg(2), num(3));
  } else if (f == "BuildIDEProject") {
    r = BuildIDEProject(arg(2));
  } else if (f == "AddFileToIDEProject") {
    r = AddFileToIDEProject(arg(2), arg(3));
  } else if (f == "FlushAllFiles") {
    r = FlushAllFiles(arg(2));
  } else if (f == "IsFlushOver") {
    r = IsFlushOver(arg(2));
  } else if (f == "OpenFileInEditorInIDE") {
    r = OpenFileInEditorInIDE(arg(2), arg(3), arg(4));
  } else if (f == "InformFileChanged") {
    r = InformFileChanged(arg(2), arg(3));
  } else if (f == "GenerateOptionFile") {
    r = GenerateOptionFile(arg(2), static_cast<BYTE>(num(3)), static_cast<BYTE>(num(4)));
  } else {
    return "(no such function)";
  }
  return std::to_string(r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: intercom-live RECEIVER SCRIPT FOLDER\n");
    return 2;
  }
  g_receiverPath = argv[1];
  g_folder = argv[3];
  // The folder's Windows form, as the layer gives it for the current folder.
  char current[MAX_PATH] = {};
  if (chdir(g_folder.c_str()) != 0 || !GetCurrentDirectoryA(sizeof current, current)) {
    std::fprintf(stderr, "intercom-live: cannot enter %s\n", g_folder.c_str());
    return 2;
  }
  g_folderWin = current;
  bool found = false;
  std::string script = Read(argv[2], &found);
  if (!found) {
    std::fprintf(stderr, "intercom-live: cannot read %s\n", argv[2]);
    return 2;
  }
  std::istringstream lines(script);
  int failures = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    std::printf("> %s\n", line.c_str());
    if (w[0] == "receiver") {
      if (!StartReceiver(std::vector<std::string>(w.begin() + 1, w.end()))) {
        std::printf("the receiver did not come up\n");
        ++failures;
        break;
      }
    } else if (w[0] == "call" && w.size() >= 2) {
      std::printf("  -> %s\n", Call(w).c_str());
    } else if (w[0] == "stop") {
      StopReceiver();
    } else if (w[0] == "write" && w.size() == 3) {
      std::ofstream(g_folder + "/" + w[1], std::ios::binary)
          << Replace(Replace(w[2], "\\r", "\r"), "\\n", "\n");
    } else if (w[0] == "show" && w.size() == 2) {
      bool there = false;
      std::string bytes = Read(g_folder + "/" + w[1], &there);
      if (!there)
        std::printf("(missing)\n");
      else if (bytes.empty())
        std::printf("(empty)\n");
      else
        std::printf("%s%s", Shown(Escaped(bytes)).c_str(), bytes.back() == '\n' ? "" : "\n(no line end)\n");
    } else {
      std::printf("  (not understood)\n");
      ++failures;
    }
    std::fflush(stdout);
  }
  StopReceiver();
  return failures ? 1 : 0;
}
