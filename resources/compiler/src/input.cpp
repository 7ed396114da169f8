// Input: the block stack of files, macro expansions and inserted texts, line reading and the
// include-file search.
#include <cstring>

#include "kiln.h"

namespace kiln {

void Source::drain() {
  // Every block stays (its readers may still hold it); each is read to its end.
  for (auto& block : stack) block->p = block->text.size();
}

void Source::clear() {
  stack.clear();
  bl = nullptr;
  blFile = nullptr;
}

void Source::insblk(std::string text, int kind, Macro* m, std::vector<std::string> args) {
  // Macro expansions and the arguments they take (kinds 1, 2 and 5) count against the text one
  // line may expand to: a few doubling definitions would otherwise stream gigabytes.
  if (!run_.runEnded && kind != 0) {
    expandedSinceLine += text.size();
    if (expandedSinceLine > kMaxExpansionPerLine) {
      run_.err_fatal(MsgMacroExpansionTooLong, std::to_string(kMaxExpansionPerLine).c_str());
      text.clear();
    }
  }
  auto b = std::make_unique<Block>();
  b->kind = kind;
  // After the end of the run a block is still stacked (its readers count on it) but holds nothing.
  if (!run_.runEnded) b->text = std::move(text);
  b->macro = m;
  b->args = std::move(args);
  if (kind == 1 && m) m->inUse = true;
  stack.push_back(std::move(b));
  bl = stack.back().get();
}

bool Source::pushFile(const std::string& name, int kind, int flag, bool isInput, const std::string* from) {
  if (run_.runEnded) return false;
  std::string data;
  std::string qualified;
  if (isInput && run_.inputIsStdin) {
    char buf[65536];
    size_t r;
    while ((r = fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, r);
    qualified = "";
  } else {
    qualified = isInput ? name : from ? file_qualify_from(name, flag, *from) : file_qualify(name, flag, blFile);
    FILE* f = pf_fopen(qualified.c_str(), "rb");
    if (!f) return false;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    if (size > 0) {
      data.resize(static_cast<size_t>(size));
      size_t got = fread(data.data(), 1, data.size(), f);
      data.resize(got);
    }
    fclose(f);
  }
  auto b = std::make_unique<Block>();
  b->kind = kind;
  b->data = std::move(data);
  b->filename = qualified;
  stack.push_back(std::move(b));
  bl = stack.back().get();
  blFile = bl;
  if (!run_.quietflag) run_.say("file '%s'\n", qualified.c_str());
  run_.reportFile(qualified, IncludeLevel);
  IncludeLevel++;
  return true;
}

Block* Source::getcurblk() { return blFile; }

int32_t Source::getlinnum() const { return blFile ? blFile->linnum : lastFileLine; }

uint32_t Source::filepos(const Block* b, size_t idx) const {
  if (!b || b->segs.empty()) return 0;
  size_t k = b->segs.size() - 1;
  while (k > 0 && b->segs[k].first > idx) k--;
  return b->segs[k].second + static_cast<uint32_t>(idx - b->segs[k].first);
}

uint32_t Source::xcpos() const {
  if (!blFile) return 0;
  return filepos(blFile, blFile->p > 0 ? blFile->p - 1 : 0);
}

void Source::popblk() {
  Block* b = stack.back().get();
  if (b->kind == 1 && b->macro) b->macro->inUse = false;
  if (b->isFile()) lastFileLine = b->linnum;
  stack.pop_back();
  bl = stack.empty() ? nullptr : stack.back().get();
  if (bl && bl->kind == 1 && bl->macro) bl->macro->inUse = true;
  blFile = nullptr;
  for (size_t i = stack.size(); i-- > 0;) {
    if (stack[i]->isFile()) {
      blFile = stack[i].get();
      break;
    }
  }
}

int Source::egchar2() {
  for (;;) {
    Block* b = bl;
    if (!b || run_.runEnded) return xc = 0;
    unsigned char c = static_cast<unsigned char>(b->text[b->p]);
    if (c == 0xFF) {
      if (b->kind == 1) {
        b->p++;
        bool str = false, pasted = false;
        if (static_cast<unsigned char>(b->text[b->p]) == 0xFE) {
          str = true;
          b->p++;
        } else if (static_cast<unsigned char>(b->text[b->p]) == 0xFD) {
          pasted = true;
          b->p++;
        }
        size_t n = static_cast<unsigned char>(b->text[b->p]);
        if (b->p < b->text.size()) b->p++;
        if (n >= 1 && n <= b->args.size()) {
          std::string arg = b->args[n - 1];
          if (str) {
            insblk(stringize(arg), 2);
          } else {
            // An argument is macro-expanded on its own before it takes the parameter's place,
            // except as an operand of "#" or "##", which take it as written.
            // The expansion may read past the argument and end this block too: only the macro,
            // which outlives its blocks, is touched after it.
            Macro* owner = b->macro;
            if (owner) owner->inUse = false;
            if (!pasted) arg = expandArgument(arg);
            if (owner) owner->inUse = false;
            insblk(arg, 5);
          }
        }
        continue;
      }
      b->p++;
      return xc = 0xFF;
    }
    if (c != 0) {
      b->p++;
      return xc = c;
    }
    if (b->isFile()) {
      if (b->p < b->text.size()) {  // a NUL byte inside a line is dropped
        b->p++;
        continue;
      }
      if (readln(b)) continue;
      run_.reportFile(b->filename, -1);
      IncludeLevel--;
      popblk();
      continue;
    }
    popblk();
  }
}

std::string Source::expandArgument(const std::string& arg) {
  // The argument is read through the block stack like the rest of the input, so that the macros
  // in it expand as they would anywhere; a mark after it keeps a function-like macro at its end
  // from reading on into the text that follows the argument.
  constexpr char kEnd = '\x01';
  if (arg.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos) return arg;
  // Each level of calls in arguments reads its argument again and recurses once more.
  if (!run_.enterNesting(argumentNesting, kMaxMacroArgumentNesting, MsgMacroArgumentsTooDeep)) return std::string();
  NestingExit leave{argumentNesting};
  int savedXc = xc;
  size_t base = stack.size();
  insblk(arg + kEnd, 5);
  std::string out;
  EGCHAR();
  for (;;) {
    if (xc == 0) break;  // the argument ended inside a call that read past it
    if (xc == kEnd && stack.size() == base + 1) {
      popblk();
      break;
    }
    if (isalpha(xc) || xc == '_') {
      std::string id;
      while (isalnum(xc) || xc == '_') {
        id += static_cast<char>(xc);
        EGCHAR();
      }
      auto it = macros.find(id);
      // A function-like macro is called only when its parenthesis follows (after blanks) inside
      // the text being read.
      bool call = it != macros.end() && (it->second.nargs < 0 || xc == '(');
      if (it != macros.end() && !call && (xc == ' ' || xc == '\t') && bl) {
        size_t k = bl->p;
        while (k < bl->text.size() && (bl->text[k] == ' ' || bl->text[k] == '\t')) ++k;
        call = k < bl->text.size() && bl->text[k] == '(';
      }
      if (call && macprocess(&it->second)) continue;
      out += id;
      continue;
    }
    if (isdigit(xc)) {
      while (isalnum(xc) || xc == '_' || xc == '.') {
        out += static_cast<char>(xc);
        EGCHAR();
      }
      continue;
    }
    if (xc == '"' || xc == '\'') {
      int quote = xc;
      out += static_cast<char>(xc);
      EGCHAR();
      while (xc != 0 && xc != quote && !(xc == kEnd && stack.size() == base + 1)) {
        out += static_cast<char>(xc);
        if (xc == '\\') {
          EGCHAR();
          if (xc == 0 || (xc == kEnd && stack.size() == base + 1)) continue;
          out += static_cast<char>(xc);
        }
        EGCHAR();
      }
      if (xc == quote) {
        out += static_cast<char>(xc);
        EGCHAR();
      }
      continue;
    }
    if (xc != kEnd) out += static_cast<char>(xc);
    EGCHAR();
  }
  xc = savedXc;
  return out;
}

void Source::putback(int c) {
  if (!bl || c == 0) return;
  if (bl->p > 0) {
    bl->p--;
    bl->text[bl->p] = static_cast<char>(c);
  } else {
    bl->text.insert(bl->text.begin(), static_cast<char>(c));
    for (auto& s : bl->segs) s.first++;
  }
}

bool Source::readln(Block* b) {
  expandedSinceLine = 0;
  b->text.clear();
  b->segs.clear();
  b->p = 0;
  if (b->eof) return false;
  const std::string& d = b->data;
  bool first = true;
  for (;;) {
    if (b->next >= d.size() || d[b->next] == 0x1A) {
      b->eof = true;
      if (first) return false;
      b->text += '\n';
      break;
    }
    b->linnum++;
    if (b->linnum == 1 || b->linnum - run_.lastReported > 20 || run_.lastReported - b->linnum > 20) {
      run_.lastReported = b->linnum;
      if (run_.progress(b->linnum) != 0) {
        // The host cancelled the run: no line more is read.
        run_.app_exit(1);
        run_.endRun(1);
        return false;
      }
    }
    first = false;
    b->segs.emplace_back(b->text.size(), static_cast<uint32_t>(b->next));
    const char* start = d.data() + b->next;
    size_t avail = d.size() - b->next;
    const char* nl = static_cast<const char*>(memchr(start, '\n', avail));
    size_t len = nl ? static_cast<size_t>(nl - start) : avail;
    const char* z = static_cast<const char*>(memchr(start, 0x1A, len));
    bool ended = false;
    if (z) {
      len = static_cast<size_t>(z - start);
      ended = true;
    } else if (!nl) {
      ended = true;
    }
    b->text.append(start, len);
    b->next += len + (ended ? 0 : 1);
    if (ended) {
      b->eof = true;
      b->text += '\n';
      break;
    }
    if (!b->text.empty() && b->text.back() == '\r') b->text.pop_back();
    if (!b->text.empty() && b->text.back() == '\\') {
      b->text.pop_back();
      continue;
    }
    b->text += '\n';
    break;
  }
  if (run_.flst) {
    std::string l;
    for (char c : b->text) {
      if (c == '\n' || c == '\r') continue;
      l += ((c >= 1 && c <= 8) || (c >= 0x0E && c <= 0x1F)) ? ' ' : c;
    }
    fprintf(run_.flst, "%s\n", l.c_str());
  }
  return true;
}

bool Source::fileExists(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

static std::string joinDir(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  if (last == '\\' || last == ':' || last == '/') return dir + name;
  return dir + "\\" + name;
}

std::string Source::file_qualify(const std::string& p, int flag, Block* below) {
  return file_qualify_from(p, flag, below ? below->filename : std::string());
}

std::string Source::file_qualify_from(const std::string& p, int flag, const std::string& fromFile) {
  bool absolute = (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() > 1 && p[1] == ':');
  if (absolute && flag != 0) flag = '"';
  if (flag == '>' && !run_.pathinc.empty()) {
    for (const std::string& d : run_.pathinc) {
      std::string c = joinDir(d, p);
      if (fileExists(c)) return c;
    }
    return p;
  }
  std::string cand = p;
  if (!absolute && !fromFile.empty()) {
    size_t s = fromFile.find_last_of("\\/:");
    if (s != std::string::npos) cand = fromFile.substr(0, s + 1) + p;
  }
  if (fileExists(cand)) return cand;
  if (flag == 0) return cand;
  for (const std::string& d : run_.pathinc) {
    std::string c = joinDir(d, p);
    if (fileExists(c)) return c;
  }
  return p;
}

std::string Source::stringize(const std::string& text) {
  std::string out = "\"";
  char lit = 0;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (lit) {
      if (c == '\\') {
        out += "\\\\";
        if (i + 1 < text.size()) {
          char n = text[++i];
          if (n == '"') out += "\\\"";
          else if (n == '\\') out += "\\\\";
          else out += n;
        }
        continue;
      }
      if (c == lit) lit = 0;
      if (c == '"') out += "\\\"";
      else out += c;
      continue;
    }
    if (c == '"' || c == '\'') lit = c;
    if (c == '"') out += "\\\"";
    else out += c;
  }
  out += '"';
  return out;
}

}  // namespace kiln
