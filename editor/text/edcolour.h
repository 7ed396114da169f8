// Line colouring: one line of a buffer turned into a row of characters with one attribute byte
// per display column (code, block and line comments, preprocessor lines, keywords of the file
// type and the user's own, strings, the marked block), and the comment state each line starts in, kept in the line
// records and rescanned from an edited line only until a stored state agrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ebkwords.h"
#include "edblock.h"

// Attribute kinds (bits 0-4) and flags.
constexpr uint8_t kAttrCode = 0;
constexpr uint8_t kAttrBlockComment = 1;
constexpr uint8_t kAttrLineComment = 2;
constexpr uint8_t kAttrPreprocessor = 4;
constexpr uint8_t kAttrLeadingBlank = 7;
constexpr uint8_t kAttrKeyword = 8;
constexpr uint8_t kAttrCustomKeyword = 9;
constexpr uint8_t kAttrString = 10;
constexpr uint8_t kAttrCurrentLine = 0x20;
constexpr uint8_t kAttrSelected = 0x80;

// Comment start states of a line.
constexpr uint16_t kInsideComment = 1;
constexpr uint16_t kOutsideComment = 3;

struct sColourSetup {
  int language = 0;
  const cKeywordSet* keywords = nullptr;
  bool comments = true;      // switch C
  bool preprocessor = true;  // switch P
  bool keywordsOn = true;    // switch K
  // The user's keywords (switch U), looked up before the file type's.
  const cCustomKeywords* custom = nullptr;
  uint32_t tabSize = 8;
  // Tabs shown as the font's tab glyph at their first column.
  bool tabsVisible = false;
  uint32_t leftColumn = 0;
  uint32_t width = 1024;
  // The marked block, when shown.
  const sEditBlock* block = nullptr;
  // The cursor line of the current pane, marked over the whole row when the display shows it
  // (switch L); -1 for none.
  int64_t cursorLine = -1;
};

// The set-up for a buffer's language and options: comments, preprocessor and keywords coloured
// for every language but none; the user's keywords while the buffer's option lets them and there
// are any.
sColourSetup SetupFor(cEditBuffer& buffer);

// Fills the rows (width characters and attributes) for a line; answers the columns used.
uint32_t FormatLine(const sLineRec* line, uint32_t lineIndex, const sColourSetup& setup, std::string* text,
                    std::vector<uint8_t>* attrs);

// A run of equal attributes.
struct sColourRun {
  uint32_t start;
  uint32_t length;
  uint8_t attr;
};
std::vector<sColourRun> Runs(const std::vector<uint8_t>& attrs, uint32_t upTo);

// The comment start state of every line, from the first.
void ScanCommentStates(cEditBuffer& buffer);
// After an edit of a line: the states of the following lines, until one already agrees. A
// rescan goes kRescanStep lines at most and leaves the rest for later (no keystroke costs time
// with the size of the file): EnsureCommentStates brings them up to date through a line before
// it is drawn. Answers the number of lines whose state was looked at.
constexpr uint32_t kRescanStep = 4096;
uint32_t RescanCommentStatesFrom(cLineList& list, sLineRec* line);
void EnsureCommentStates(cLineList& list, sLineRec* through);
