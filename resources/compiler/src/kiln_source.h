// The resource compiler's input and preprocessor records: a macro as defined, and a block of the
// input stack (a file being read line by line, or a macro's expansion or other inserted text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kiln {

// A place in a source file, kept for a message that is given after the reader has moved on.
struct SourceSpot {
  std::string file;
  int32_t line = -1;
};

struct Macro {
  std::string name;
  std::string body;   // stored body with argument markers, as the editor is told it
  // The body as expanded: the same, with 0xFD after the 0xFF of a parameter that is an operand of
  // "##" (taken as written instead of expanded first).
  std::string expansion;
  bool hasBody = false;
  int nargs = -1;     // -1: no parameter list
  bool defined = false, predefined = false, inUse = false, dynamic = false;
};

// Input blocks: 1 macro expansion, 2 generated text, 3 header file, 4 script file, 5 inserted text.
struct Block {
  int kind = 0;
  std::string text;          // the text read (for a file: the current line), NUL-terminated by std::string
  size_t p = 0;              // read index into text
  Macro* macro = nullptr;
  std::vector<std::string> args;
  // File blocks.
  std::string data;          // the whole file
  size_t next = 0;           // offset of the next line in data
  bool eof = false;
  std::string filename;
  int linnum = 0;
  std::vector<std::pair<size_t, uint32_t>> segs;  // (index in text, file offset) of each physical line
  bool isFile() const { return kind == 3 || kind == 4; }
};

}  // namespace kiln
