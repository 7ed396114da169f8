// dbgcheck: the debugger kernel without its views. Reads commands from standard input (or
// --commands FILE) and prints the kernel's output; --script FILE plays a scripted target instead of
// starting real programs.
#include <windows.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "checkcmds.h"
#include "checkscript.h"
#include "dbg/win32dbg.h"

int main(int argc, char** argv) {
  // A fatal error of the kernel has been reported when the handler is called; the program ends
  // with the debugger's exit code 1, after what it printed.
  Win32Dbg::SetFatalHandler([](int, const char*) {
    std::cout.flush();
    ExitProcess(1);
  });
  dbgcheck::Options opt;
  std::ifstream commands;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      std::ifstream f(argv[++i], std::ios::binary);
      if (!f) {
        std::cerr << "dbgcheck: cannot read the script " << argv[i] << "\n";
        return 2;
      }
      std::stringstream text;
      text << f.rdbuf();
      opt.script = std::make_shared<w32dbg::Script>();
      std::string error;
      if (!dbgcheck::LoadScript(text.str(), *opt.script, &error)) {
        std::cerr << "dbgcheck: " << argv[i] << ": " << error << "\n";
        return 2;
      }
    } else if (a == "--commands" && i + 1 < argc) {
      commands.open(argv[++i]);
      opt.commandsName = argv[i];
      if (!commands) {
        std::cerr << "dbgcheck: cannot read the commands " << argv[i] << "\n";
        return 2;
      }
    } else if (a == "--no-echo") {
      opt.echo = false;
    } else {
      std::cerr << "usage: dbgcheck [--script FILE] [--commands FILE] [--no-echo]\n";
      return 2;
    }
  }
  int rc = dbgcheck::RunCommands(commands.is_open() ? static_cast<std::istream&>(commands) : std::cin, std::cout, opt);
  std::cout.flush();
  ExitProcess(UINT(rc));
}
