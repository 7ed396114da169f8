// Writing a class back into its header and implementation file: the class's marked blocks are
// regenerated from the model, every other line is copied as it stands, new handler bodies go to the
// end of the implementation file. Each file is written into a work file of its own directory,
// created exclusively under a unique name, and the work file is renamed over the file in one step;
// the two files are replaced only once both work files are complete.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "hookwright.h"
#include "hwauto.h"
#include "hwtext.h"

using hwtext::Fmt;
using hwtext::SkipBlanks;

namespace {

struct Line {
  std::string content;  // without its line end
  bool terminated = true;
};

struct TextFile {
  std::vector<Line> lines;
  std::string tail;  // from a Ctrl-Z on: not seen by the readers, copied through
  bool crlf = true;
};

TextFile Split(const std::string& raw) {
  TextFile f;
  size_t z = raw.find('\x1a');
  std::string head = z == std::string::npos ? raw : raw.substr(0, z);
  if (z != std::string::npos) f.tail = raw.substr(z);
  // A file whose lines end in a bare line feed keeps them; CR LF files and new files get CR LF.
  f.crlf = head.find("\r\n") != std::string::npos || head.find('\n') == std::string::npos;
  size_t start = 0;
  while (start < head.size()) {
    size_t lf = head.find('\n', start);
    Line l;
    if (lf == std::string::npos) {
      l.content = head.substr(start);
      l.terminated = false;
      f.lines.push_back(l);
      break;
    }
    l.content = head.substr(start, lf - start);
    if (!l.content.empty() && l.content.back() == '\r') l.content.pop_back();
    f.lines.push_back(l);
    start = lf + 1;
  }
  return f;
}

std::string Join(const TextFile& f, const std::string& appended) {
  const char* eol = f.crlf ? "\r\n" : "\n";
  std::string out;
  for (const Line& l : f.lines) {
    out += l.content;
    if (l.terminated) out += eol;
  }
  for (char c : appended) {
    if (c == '\n') out += eol;
    else out += c;
  }
  return out + f.tail;
}

// The text the readers see of a line (text mode drops every CR).
std::string Seen(const Line& l) {
  std::string s;
  for (char c : l.content)
    if (c != '\r') s += c;
  return s;
}

bool IsComment(const Line& l) { return cProjectParser::IsCommentLine(Seen(l)); }

// The class name behind a comment marker: the text up to the first ")".
std::string NameBehind(const std::string& s, size_t at) {
  size_t close = s.find(')', at);
  return s.substr(at, close == std::string::npos ? std::string::npos : close - at);
}

size_t FindEnd(const std::vector<Line>& lines, size_t from, const char* endMarker) {
  for (size_t j = from; j < lines.size(); ++j)
    if (IsComment(lines[j]) && Seen(lines[j]).find(endMarker) != std::string::npos) return j;
  return std::string::npos;
}

std::vector<Line> Generated(const std::vector<std::string>& texts) {
  std::vector<Line> out;
  for (const std::string& t : texts) {
    Line l;
    l.content = t;
    out.push_back(l);
  }
  return out;
}

// Regenerates every block of one comment-marker kind whose begin line names the class.
// `anywhere`: the marker may stand anywhere in the line (else right behind its leading blanks).
template <typename Make>
void RewriteCommentBlocks(std::vector<Line>& lines, const char* marker, bool anywhere, const char* endMarker,
                          const std::string& className, Make make) {
  std::vector<Line> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string seen = Seen(lines[i]);
    size_t at = anywhere ? seen.find(marker) : (seen.compare(SkipBlanks(seen), std::strlen(marker), marker) == 0
                                                    ? SkipBlanks(seen)
                                                    : std::string::npos);
    size_t end = std::string::npos;
    if (at != std::string::npos && NameBehind(seen, at + std::strlen(marker)) == className)
      end = FindEnd(lines, i + 1, endMarker);
    if (end == std::string::npos) {  // not the class's block, or one without its end: kept as it is
      out.push_back(lines[i]);
      continue;
    }
    out.push_back(lines[i]);
    for (const Line& g : Generated(make(seen.substr(0, at)))) out.push_back(g);
    out.push_back(lines[end]);
    i = end;
  }
  lines.swap(out);
}

void RewriteMessageMaps(std::vector<Line>& lines, const cMapInfo& cls) {
  std::vector<Line> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string seen = Seen(lines[i]);
    size_t at = seen.find("BEGIN_MESSAGE_MAP(");
    std::string name, base;
    size_t marker = std::string::npos, end = std::string::npos;
    if (at != std::string::npos && cProjectParser::ParseBeginMessageMap(seen, name, base) && name == cls.className) {
      // Only a map with its own block is rewritten: a marker before the map's end.
      for (size_t k = i + 1; k < lines.size(); ++k) {
        std::string s = Seen(lines[k]);
        if (IsComment(lines[k]) && s.find("//{{AFX_MSG_MAP") != std::string::npos) {
          marker = k;
          break;
        }
        if (s.find("END_MESSAGE_MAP(") != std::string::npos || s.find("BEGIN_MESSAGE_MAP(") != std::string::npos) break;
      }
      if (marker != std::string::npos) end = FindEnd(lines, marker + 1, "//}}AFX_MSG_MAP");
    }
    if (end == std::string::npos) {
      out.push_back(lines[i]);
      continue;
    }
    std::string indent = seen.substr(0, at);
    for (size_t k = i; k < marker; ++k) out.push_back(lines[k]);
    std::vector<std::string> made = {indent + "\t//{{AFX_MSG_MAP(" + cls.className + ")"};
    for (const auto& m : cls.methods)
      if (m->kind == mkWindowMessage || m->kind == mkCommand || m->kind == mkCommandNoDecl || m->kind == mkWindowNoDecl)
        made.push_back(indent + "\t" + m->mapEntry);
    for (const Line& g : Generated(made)) out.push_back(g);
    out.push_back(lines[end]);
    i = end;
  }
  lines.swap(out);
}

std::vector<std::string> DataMapLines(const cMapInfo& cls) {
  std::vector<std::string> out;
  for (const auto& m : cls.dataMembers) {
    std::string ddv;
    if (m->hasDdv) {
      ddv = Fmt("\t%s(pDX, %s", m->ddvFunction, m->memberName) +
            (m->ddvIsMaxChars ? Fmt(", %s);", m->ddvLow) : Fmt(", %s, %s);", m->ddvLow, m->ddvHigh));
    }
    if (m->hasValueDdx) {
      out.push_back(Fmt("\t%s(pDX, %s, %s);", m->valueDdxFunction, m->controlId, m->memberName));
      if (m->hasDdv) out.push_back(ddv);
    }
    if (m->hasControlDdx) {
      out.push_back(Fmt("\t%s(pDX, %s, %s);", m->controlDdxFunction, m->controlId, m->memberName));
      if (m->hasDdv) out.push_back(ddv);
    }
  }
  return out;
}

const char kCreatedLine[] = "Uninitialized - Created by Hookwright";


}  // namespace

int cProjectParser::WriteBackClass(cMapInfo& cls) {
  bool msgDue = cls.modified != 0;
  for (const auto& m : cls.methods)
    if (m->bodyPending) msgDue = true;
  bool dataDue = false;
  for (const auto& d : cls.dataMembers)
    if (d->dirty) dataDue = true;
  if (!msgDue && !dataDue) {
    cls.modified = 0;
    return 1;
  }
  const std::string header = MakeProjectPath(cls.headerFile);
  const std::string source = MakeProjectPath(cls.sourceFile);
  std::string headerRaw, sourceRaw;
  if (!HwReadFile(header, headerRaw)) {
    Message(Fmt("Error opening source file %s.", header));
    return 0;
  }
  if (cls.sourceFile.empty() || !HwReadFile(source, sourceRaw)) {
    Message(Fmt("Error opening source file %s.", source));
    return 0;
  }
  TextFile h = Split(headerRaw);
  TextFile s = Split(sourceRaw);
  std::string bodies;
  if (msgDue) {
    RewriteCommentBlocks(h.lines, "//{{AFX_MSG(", true, "//}}AFX_MSG", cls.className, [&](const std::string& indent) {
      std::vector<std::string> made;
      for (const auto& m : cls.methods)
        if (!m->prototype.empty() && m->prototype != kHwNotSet) made.push_back(indent + m->prototype);
      return made;
    });
    RewriteMessageMaps(s.lines, cls);
    for (const auto& m : cls.methods)
      if (m->bodyPending) bodies += "\n" + m->body + "\n";
  }
  if (dataDue) {
    RewriteCommentBlocks(h.lines, "//{{AFX_DATA(", false, "//}}AFX_DATA", cls.className, [&](const std::string&) {
      std::vector<std::string> made = {Fmt("\tenum\t{\tIDD = %s};", cls.dialogId)};
      // A member read from the source keeps its declaration as written (a line may declare several);
      // a new one is declared in the generated form.
      for (const auto& m : cls.dataMembers)
        made.push_back(m->lineText == kCreatedLine ? Fmt("\t%s\t\t%s;", m->typeName, m->memberName)
                                                   : "\t" + m->lineText);
      return made;
    });
    RewriteCommentBlocks(s.lines, "//{{AFX_DATA_INIT(", false, "//}}AFX_DATA_INIT", cls.className,
                         [&](const std::string&) {
                           std::vector<std::string> made;
                           for (const auto& m : cls.dataMembers) {
                             if (!m->hasInitialValue) continue;
                             made.push_back(m->initialIsString ? Fmt("\t%s\t\t = \"%s\";", m->memberName, m->initialValue)
                                                               : Fmt("\t%s\t\t = %s;", m->memberName, m->initialValue));
                           }
                           return made;
                         });
    RewriteCommentBlocks(s.lines, "//{{AFX_DATA_MAP(", false, "//}}AFX_DATA_MAP", cls.className,
                         [&](const std::string&) { return DataMapLines(cls); });
  }
  std::string newHeader = Join(h, "");
  std::string newSource = Join(s, bodies);
  std::string headerWork, sourceWork, problem;
  const bool headerChanged = newHeader != headerRaw, sourceChanged = newSource != sourceRaw;
  if (headerChanged && !HwWriteWorkFile(header, msgDue ? "$$clsmsg.h$$" : "$$clsdta.h$$", newHeader, headerWork, problem)) {
    Message(problem);
    return 0;
  }
  if (sourceChanged && !HwWriteWorkFile(source, msgDue ? "$$clsmsg.c$$" : "$$clsint.c$$", newSource, sourceWork, problem)) {
    if (headerChanged) DeleteFileA(headerWork.c_str());
    Message(problem);
    return 0;
  }
  if (headerChanged && !MoveFileExA(headerWork.c_str(), header.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    if (sourceChanged) DeleteFileA(sourceWork.c_str());
    Message("Error : failed to rename file. The new text of " + header + " is in " + headerWork + ".");
    return 0;
  }
  if (sourceChanged && !MoveFileExA(sourceWork.c_str(), source.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Message("Error : failed to rename file. The new text of " + source + " is in " + sourceWork + ".");
    return 0;
  }
  for (auto& m : cls.methods) m->bodyPending = 0;
  for (auto& d : cls.dataMembers) d->dirty = 0;
  cls.modified = 0;
  if (sourceChanged) m_host.OpenSourceFile(source);
  if (headerChanged) m_host.OpenSourceFile(header);
  return 1;
}
