// The makefile lexer: makefile text split into tokens by lexical modes chosen at each line start,
// with doubled line ends, a mode stack, and the stack of open include files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "token_kinds.h"

namespace tinker {

struct Token {
  int kind = Invalid;
  std::string text;
};

// One open `!INCLUDE`: where the including file was left.
struct IncludeFrame {
  std::string name;
  size_t position = 0;
  int line = 0;
  bool inMemory = false;  // text given by StartText: kept, since there is no file to reopen
  std::string text;
};

class Lexer {
 public:
  static constexpr int kMaxMode = 21;
  static constexpr size_t kModeStackSize = 31;
  static constexpr size_t kMaxTokenText = 1999;

  // Begins reading a makefile; false when it cannot be opened.
  bool StartFile(std::string_view name);
  // Begins reading text already in memory under the given name.
  void StartText(std::string text, std::string_view name);

  Token NextToken();

  void PushMode(int mode);
  void PopMode();
  void SetMode(int mode);
  int Mode() const { return mode_; }

  void IncludeFile(std::string_view text);
  void InjectNewlines(int count);

  // The line of the text delivered so far.
  int Line() const;
  void SetLine(int line) { line_ = line; }
  const std::string& FileName() const { return name_; }
  size_t IncludeDepth() const { return includes_.size(); }

  // Whether the current conditional region is active; includes happen only in active regions.
  std::function<bool()> regionActive;

 private:
  int Get();
  int Peek(size_t index);
  void Take(Token& token, size_t count);
  void Drop(size_t count);
  [[noreturn]] void LexicalError(const char* what, const std::string& text);
  bool ReturnFromInclude();
  size_t MatchWord(size_t at, std::string_view word);
  size_t Blanks(size_t at);

  bool Mode0(Token& token);
  bool Directive(Token& token, bool skipping);
  bool Skipping(Token& token);
  bool Dollar(Token& token, bool inParens);
  bool MacroRef(Token& token);
  bool ModeSubstitution(Token& token);
  bool ModeIfdefName(Token& token);
  bool ModeMacroValue(Token& token);
  bool ModeExpression(Token& token);
  bool ModeBrackets(Token& token);
  bool ModeString(Token& token);
  bool ModeText(Token& token);
  bool ModeDotDirective(Token& token);
  bool ModeDotArguments(Token& token);
  bool ModeBracePath(Token& token);
  bool ModeRule(Token& token);
  bool ModeCommand(Token& token);
  bool ModeInline(Token& token);
  bool ModeTargets(Token& token);
  bool ModeDependents(Token& token);
  bool Continuation(Token& token, bool dropBlanks);
  bool CommentToLineEnd(Token& token);

  std::string data_;
  size_t position_ = 0;
  std::string name_;
  int line_ = 0;
  bool inMemory_ = false;
  bool startOfFile_ = false;
  bool repeatNewline_ = false;
  bool endNewlineGiven_ = false;
  // The characters read ahead: a ring of a power-of-two size, since every character of a
  // makefile passes through it.
  class Lookahead {
   public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int operator[](size_t i) const { return ring_[(head_ + i) & (ring_.size() - 1)]; }
    void clear() { head_ = size_ = 0; }
    void push_back(int c) {
      Grow();
      ring_[(head_ + size_++) & (ring_.size() - 1)] = c;
    }
    void push_front(int c) {
      Grow();
      head_ = (head_ + ring_.size() - 1) & (ring_.size() - 1);
      ring_[head_] = c;
      ++size_;
    }
    void pop_front() {
      head_ = (head_ + 1) & (ring_.size() - 1);
      --size_;
    }

   private:
    void Grow() {
      if (size_ < ring_.size()) return;
      std::vector<int> bigger(ring_.empty() ? 16 : ring_.size() * 2);
      for (size_t i = 0; i < size_; ++i) bigger[i] = (*this)[i];
      ring_.swap(bigger);
      head_ = 0;
    }
    std::vector<int> ring_;
    size_t head_ = 0, size_ = 0;
  };
  Lookahead lookahead_;
  int mode_ = 0;
  std::vector<int> modeStack_;
  std::vector<IncludeFrame> includes_;
};

}  // namespace tinker
