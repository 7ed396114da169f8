// The debugger source links of the hosted mode (see srclink.h).
#include "srclink.h"

#include <windows.h>

#include <cstdio>
#include <new>

#include "brdocobj.h"
#include "brmodel.h"
#include "filespec.h"
#include "parsesession.h"
#include "pf/crt.h"
#include "quillids.h"
#include "srcindex.h"
#include "srcpos.h"

namespace srclink_local {

// The offset of the first character of line `line` (from 1) that is not a blank, in the file's
// text as it is on disk (the parse's offsets count its bytes); -1 past its end.
long LineOffset(const std::string& file, int32_t line) {
  // Binary mode keeps carriage returns in the count; text mode would drop one byte for every CRLF
  // line and the offset would fall behind the parse's.
  FILE* in = pf_fopen(file.c_str(), "rb");
  if (!in) return -1;
  long offset = 0;
  int32_t at = 1;
  int c = 0;
  while (at < line && (c = fgetc(in)) != EOF) {
    ++offset;
    if (c == '\n') ++at;
  }
  while (at == line && (c = fgetc(in)) != EOF && (c == ' ' || c == '\t')) ++offset;
  fclose(in);
  // A line of blanks only answers the offset of its line end, but gives -1 when the file ends
  // there, since `c` is then EOF.
  return at == line && c != EOF ? offset : -1;
}

// What the virtual machine calls a class the database names "pkg.Outer.Inner".
std::string VmClassName(const cBrType* type) {
  std::string name = type->name.GetText();
  const std::string package = type->file ? type->file->packageName.GetText() : "";
  // With package "pkg", "pkg.Outer.Inner" starts at 4, past the package and its dot, and becomes
  // "pkg.Outer$Inner". When the name lacks the package prefix, every dot is replaced.
  const size_t from = !package.empty() && name.compare(0, package.size() + 1, package + ".") == 0 ? package.size() + 1 : 0;
  for (size_t i = from; i < name.size(); ++i)
    if (name[i] == '.') name[i] = '$';
  return name;
}

}  // namespace srclink_local

std::string BrowserContextAt(const std::string& file, int32_t line) {
  using namespace srclink_local;
  if (file.empty() || line < 1) return {};
  iUnknown* commands = nullptr;
  if (AppGetProjectCommands(&commands) != kQuillOk || !commands) return {};
  std::string text;
  void* out = nullptr;
  if (commands->QueryInterface(kIidSourceIndex, &out) == kQuillOk && out) {
    // The void pointer must become an iSourceIndex again before the downcast, so that the compiler
    // can adjust for where that base lies in the object.
    auto* index = static_cast<cSourceIndex*>(static_cast<iSourceIndex*>(out));
    if (index->Dictionary().IsOpen() && !index->IsBusy()) {
      {
        // The inner block ends the session before the dictionary is searched.
        cParseSession session(index);
        if (!session.OtherRunParses()) session.ParseProject();
      }
      const cBrFileData* parsed = index->Dictionary().FindFile(file.c_str());
      const long offset = parsed ? LineOffset(file, line) : -1;
      const cBrType* inner = nullptr;
      if (offset >= 0) {
        index->Dictionary().ForEachType([&](const cBrType* t) {
          const sExtent& e = t->classExtent;
          // Extents are half open: start 100 and length 50 hold the offsets 100 to 149. Types
          // without a start, or of other files, are skipped.
          if (t->file != parsed || e.start < 0 || offset < e.start || offset >= e.start + e.length) return;
          // Of the extents that hold the offset the shortest is the innermost class; for equal
          // lengths the first one met stays.
          if (!inner || e.length < inner->classExtent.length) inner = t;
        });
      }
      // The name is copied while the index is still held, because `inner` points to a type of its
      // dictionary.
      if (inner) text = inner->IsJava() ? VmClassName(inner) : std::string(inner->name.GetText());
    }
    index->Release();
  }
  commands->Release();
  return text;
}

int32_t cHostSourceLink::Request(int32_t command, int32_t line, const std::string& context, int32_t perform) {
  return m_position->DoCommand(static_cast<uint32_t>(command), line, context.c_str(), perform);
}

int32_t cHostSourceLink::Evaluate(const std::string& text, int32_t line) {
  // The position answers a null expression with kQuillNo and makes no debugger call.
  return m_position->Evaluate(text.empty() ? nullptr : text.c_str(), line);
}

int32_t cHostSourceLink::ExecutionKind(int32_t line) { return m_position->GetExecMarker(line); }

int32_t cHostSourceLink::BreakpointKind(int32_t line) { return m_position->GetBreakpointMarker(line); }

void cHostSourceLink::MoveBreakpoints(const std::function<int32_t(int32_t)>& to, int32_t last) {
  m_position->MovePendingBreakpoints(to, last);
}

std::string cHostSourceLink::ContextAt(const std::string& file, int32_t line) { return BrowserContextAt(file, line); }

void cHostSourceLink::Drop() {
  // The destructor is private and releases nothing, so a link has to end here; it must not be used
  // afterwards.
  m_position->Release();
  delete this;
}

int32_t cHostSourceLink::Connect(const std::string& fileOrKey, bool byName) {
  if (byName) return m_position->SetJavaClass(fileOrKey.c_str());
  return m_position->SetFile(cFileSpec(cFileSpec::kFile, fileOrKey.c_str()));
}

iSourceLink* NewHostSourceLink(const atrium::sHostRecord* record) {
  auto* position = new (std::nothrow) cDebugSourcePosition(record);
  if (!position) return nullptr;
  // This is the reference the link takes over and gives back in Drop. If the link can't be made,
  // it is released below and the answer is null.
  position->AddRef();
  auto* link = new (std::nothrow) cHostSourceLink(position);
  if (!link) position->Release();
  return link;
}

void InstallHostSourceLinks(bool on) {
  if (on) edmarkers::SetSourceLinkMaker([](cEditBuffer*) { return NewHostSourceLink(); });
  else edmarkers::SetSourceLinkMaker(nullptr);
}
