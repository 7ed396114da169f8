// The debugger's option words: the table of 42 words, the parser of the option text (the
// environment variable "QTDOPT" followed by the option part of the main program's command line)
// and the settings they give. A word may be abbreviated down to its table's minimum; flags take
// "-" for off; numbers are decimal, "0X..." or "...H" hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DbgOptions {

enum class Form : uint8_t { Flag = 0, Number = 1, Text = 2, Switch = 3, NumberList = 4 };
struct Word {
  uint16_t minLength = 0;
  uint16_t length = 0;
  const char* word = "";
  Form form = Form::Switch;
};
// The table, index 0..41 (12, 21 and 28 are empty entries).
const std::vector<Word>& Table();

struct Settings {
  uint8_t remoteKind = 3;  // 0 serial line, 1 network node, 2 'V', 3 Win32 on this machine
  bool targetLayerOn = true;
  bool win32Target = true;
  uint8_t targetEnvKind = 1;
  bool display = true;
  uint16_t comPort = 1;
  uint8_t speedCode = 5;  // 9600
  bool extPublics = false, query = false, mouse = true, hardwareWatch = false;
  uint16_t screenLines = 0, page = 1;
  bool pageGiven = false;
  bool askDll = false, allDlls = false;
  std::vector<std::string> dlls;  // names given with DLL and EXE, upper-cased
  char node[14] = {'V', 'A', 'N', 'T', 'O', 'R', 'I', 'X'};
  bool nodeIsAddress = false;
  bool changeDir = true, swap = false, flip = false;
  std::string tempPath = ".\\";
  bool lastBpt = true;  // the breakpoint file is read when a program is loaded
  uint16_t intMask = 0;
  uint16_t intDisable[16] = {0x1C, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                             0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t intOrig[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  bool dosFlag = false;
  std::string winPath;  // with a backslash; empty: the Windows directory
  bool win32sProtMem = true;
  bool showLogo = true;
  uint16_t logoWindow = 0;
  uint16_t cacheKb = 256;  // the symbol-file page cache, in KB (4 KB a page)
};
Settings& Get();

// The defaults, then the option text parsed; the settings that other modules read are handed on
// (the symbol-file cache, the breakpoint file's read). Each word that cannot be used gives one
// message in *errors ("Invalid option specified: CA") and is left out: the others still apply.
void Init(const std::string& optionText, std::vector<std::string>* errors);
// The option text of the environment variable's value and a command line: from each, the items
// beginning with "/" up to the first that does not.
std::string OptionText(const std::string& environment, const std::string& commandLine);
// Parses and applies one option text; false when a word could not be used (messages in *errors).
bool ParseText(const std::string& text, std::vector<std::string>* errors);

}  // namespace DbgOptions
