// brtool: drives the browser database's classes from the command line.
//   brtool tokens FILE        the tokens of FILE after preprocessing, one a line
//   brtool parse FILE...      parses the files into one dictionary and lists the classes found
//   brtool db create DB       makes an empty database file
//   brtool db create|open DB [--add FILE...] [--parse] [--check] [--save] [--close]
//                             makes or opens a database and runs the steps in order
//   brtool db close DB        opens the database and closes it (no save)
//   brtool db dump DB         its header, the blocks in use, the runs of its streams and the
//                             files and classes it holds
//   brtool write SCRIPT       runs the source writers' operations of SCRIPT on files (see
//                             WriteScript for the commands)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <strings.h>
#include <vector>

#include "brmodel.h"
#include "brnotify.h"
#include "brwriter.h"
#include "edbuffer.h"
#include "parser/brparser.h"
#include "storheap.h"

namespace brtool {

bool ReadWholeFile(const char* path, cStr* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->Append(static_cast<int>(n), buf);
  fclose(f);
  return true;
}

// The database keeps full Windows names; the tool shows the files under its current folder by
// their names from there.
std::string CurrentFolderPrefix() {
  char cwd[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (!n || n >= sizeof cwd) return std::string();
  std::string prefix(cwd, n);
  if (prefix.back() != '\\') prefix += '\\';
  return prefix;
}

std::string ShownName(const char* name) {
  static const std::string prefix = CurrentFolderPrefix();
  if (!name) return std::string();
  if (!prefix.empty() && strncasecmp(name, prefix.c_str(), prefix.size()) == 0) return name + prefix.size();
  return name;
}

class cPrintHost : public cBrParseHost {
 public:
  void SendParseMessage(int id, const char* file, const char* argument) override {
    std::string text = BrMessageText(id);
    size_t at = text.find("%0");
    if (at != std::string::npos) text.replace(at, 2, argument ? argument : "");
    printf("message %d %s: %s\n", id, ShownName(file).c_str(), text.c_str());
  }
};

void PrintEscaped(const cStr& s) {
  for (int i = 0; i < s.GetLength(); i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') fputs("\\n", stdout);
    else if (c == '\\') fputs("\\\\", stdout);
    else if (c < 0x20 || c >= 0x7f) printf("\\x%02x", c);
    else putchar(c);
  }
}

int Tokens(const char* path) {
  cStr text;
  if (!ReadWholeFile(path, &text)) {
    fprintf(stderr, "brtool: cannot read %s\n", path);
    return 1;
  }
  cBrPPSymbolTable macros(1);
  cBrTokenizer t(&macros, true, nullptr);
  cPrintHost host;
  t.SetHost(&host);
  t.SetFileName(path);
  cBrTextLineSource source(text);
  t.SetSource(&source);
  while (t.NextToken()) {
    const cBrToken& k = t.Current();
    printf("%d %d %d %d %d %d%s ", k.kind, k.keywordId, k.start, k.length, k.gapStart, k.span,
           k.fromExpansion ? " x" : "");
    PrintEscaped(k.text);
    putchar('\n');
    t.Consume();
  }
  printf("messages %d sent %d\n", t.totalMessages, t.reportedMessages);
  return 0;
}

void PrintType(const cBrType* t) {
  printf("class %s kind %d file %s extent %d %d name %d %d sections", t->name.GetText(), t->kind,
         t->file ? ShownName(t->file->name.GetText()).c_str() : "-", t->classExtent.start, t->classExtent.length,
         t->nameExtent.start, t->nameExtent.length);
  for (int32_t s : t->sections) printf(" %d", s);
  putchar('\n');
  for (const cBrBase* b : t->bases)
    printf("  base %s access %d virtual %d own %d %d clause %d %d\n", b->name.GetText(), b->access,
           b->virtualCode, b->own.start, b->own.length, b->clause.start, b->clause.length);
  for (const cBrBase* b : t->interfaces)
    printf("  implements %s access %d own %d %d\n", b->name.GetText(), b->access, b->own.start, b->own.length);
  for (const cBrSymbol* s : t->Members()) {
    printf("  member \"");
    PrintEscaped(s->text);
    printf("\" name \"%s\" kind %d storage %d access %d inline %d error %d", s->GetName().GetText(), s->kind,
           s->storage, s->access, s->inlineCode, s->errorMark);
    if (s->file) printf(" defined %s %d %d", ShownName(s->file->name.GetText()).c_str(), s->extent.start, s->extent.length);
    for (const cBrSymbolDecl* d : s->declarations)
      printf(" decl %s %d %d", d->file ? ShownName(d->file->name.GetText()).c_str() : "-", d->extent.start, d->extent.length);
    putchar('\n');
  }
}

int Parse(int argc, char** argv) {
  cBrDictionary dict;
  cPrintHost host;
  // "-q" prints only a summary; "@LIST" names a file that lists the files to parse, one a line.
  bool quiet = false;
  std::vector<std::string> names;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-q") == 0) {
      quiet = true;
    } else if ((strcmp(argv[i], "-I") == 0 || strcmp(argv[i], "-S") == 0) && i + 1 < argc) {
      // Included files are then found along the search path and parsed too; "-S" names a
      // system directory, whose files give only their macros.
      dict.includePath.push_back(argv[i + 1]);
      if (argv[i][1] == 'S') dict.systemIncludePath.push_back(argv[i + 1]);
      i++;
    } else if (argv[i][0] == '@') {
      cStr list;
      if (!ReadWholeFile(argv[i] + 1, &list)) {
        fprintf(stderr, "brtool: cannot read %s\n", argv[i] + 1);
        return 1;
      }
      std::string all(list.GetText(), static_cast<size_t>(list.GetLength()));
      size_t at = 0;
      while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        if (end > at) names.push_back(all.substr(at, end - at));
        at = end + 1;
      }
    } else {
      names.push_back(argv[i]);
    }
  }
  size_t bytes = 0;
  for (const std::string& name : names) {
    cStr text;
    if (!ReadWholeFile(name.c_str(), &text)) {
      fprintf(stderr, "brtool: cannot read %s\n", name.c_str());
      return 1;
    }
    bytes += static_cast<size_t>(text.GetLength());
    cBrFileData* file = dict.AddFile(name.c_str());
    if (!quiet) printf("Parsing %s\n", name.c_str());
    cBrFileParser p(&dict, file, !quiet);
    p.resolveIncludes = !dict.includePath.empty();
    p.SetHost(&host);
    cBrTextLineSource source(text);
    p.SetSource(&source);
    p.Parse();
  }
  if (quiet) {
    size_t classes = 0, members = 0;
    dict.ForEachType([&](cBrType* t) {
      classes++;
      members += t->Members().size();
    });
    printf("files %zu bytes %zu classes %zu members %zu\n", names.size(), bytes, classes, members);
    return 0;
  }
  for (const cBrFileData* f : dict.Files()) {
    printf("file %s", ShownName(f->name.GetText()).c_str());
    if (!f->packageName.IsEmpty()) printf(" package %s", f->packageName.GetText());
    putchar('\n');
    for (const cStr& s : f->imports) printf("  import %s\n", s.GetText());
    for (const cStr& s : f->includes) printf("  include %s\n", s.GetText());
    for (cBrPPSymbol* m = f->macros.First(); m; m = f->macros.Next(m)) {
      printf("  macro %s kind %d formals %d body \"", m->name.GetText(), m->kind, m->count);
      PrintEscaped(m->body);
      printf("\" at %d %d\n", m->definition.start, m->definition.length);
    }
  }
  dict.ForEachType([](cBrType* t) { PrintType(t); });
  return 0;
}

class cPrintMessages : public cBrMessageSink {
 public:
  void AddEntry(const char* text) override { printf("%s\n", text); }
};

// Runs the steps of a database session in order; the database is closed at the end in any case.
int DbSession(const char* path, bool create, int argc, char** argv) {
  cBrDictionary dict;
  cPrintMessages messages;
  dict.messages = &messages;
  if (!dict.Open(path, create ? 0 : 1)) {
    fprintf(stderr, "brtool: cannot %s %s\n", create ? "create" : "open", path);
    return 1;
  }
  if (!create && !dict.Load()) {
    fprintf(stderr, "brtool: %s is not a readable database\n", path);
    return 1;
  }
  int rc = 0;
  for (int i = 0; i < argc; i++) {
    const char* step = argv[i];
    if (strcmp(step, "--add") == 0) {
      // "@LIST" names a file that lists the files to add, one a line.
      std::vector<std::string> names;
      for (; i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0; i++) {
        if (argv[i + 1][0] != '@') {
          names.push_back(argv[i + 1]);
          continue;
        }
        cStr list;
        if (!ReadWholeFile(argv[i + 1] + 1, &list)) {
          fprintf(stderr, "brtool: cannot read %s\n", argv[i + 1] + 1);
          rc = 1;
          continue;
        }
        std::string all(list.GetText(), static_cast<size_t>(list.GetLength()));
        for (size_t at = 0; at < all.size();) {
          size_t end = all.find('\n', at);
          if (end == std::string::npos) end = all.size();
          if (end > at) names.push_back(all.substr(at, end - at));
          at = end + 1;
        }
      }
      for (const std::string& name : names) {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::absolute(name, ec).lexically_normal();
        if (ec || !std::filesystem::is_regular_file(p, ec)) {
          fprintf(stderr, "brtool: no file %s\n", name.c_str());
          rc = 1;
          continue;
        }
        dict.AddFile(cStr(p.string().c_str()), 0);
      }
    } else if (strcmp(step, "--parse") == 0) {
      uint32_t r = dict.ParseAll();
      if (r != 0) {
        printf("parse 0x%08X\n", r);
        rc = 1;
      }
    } else if ((strcmp(step, "--include") == 0 || strcmp(step, "--system") == 0) && i + 1 < argc) {
      // A search path of directories separated by ';'; "--system" ones give only their macros.
      const std::string list = argv[++i];
      for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) {
          dict.includePath.push_back(list.substr(at, end - at));
          if (step[2] == 's') dict.systemIncludePath.push_back(list.substr(at, end - at));
        }
        at = end + 1;
      }
    } else if (strcmp(step, "--check") == 0) {
      printf("out of date %s\n", dict.AnyOutOfDate(true) ? "yes" : "no");
    } else if (strcmp(step, "--save") == 0) {
      if (!dict.Save()) {
        if (dict.SaveFull())
          fprintf(stderr,
                  "brtool: cannot save %s: no room for the database's blocks; the file keeps its earlier "
                  "contents\n",
                  path);
        else
          fprintf(stderr, "brtool: cannot save %s: the file could not be written; it keeps its earlier contents\n",
                  path);
        rc = 1;
      }
    } else if (strcmp(step, "-q") == 0) {
      dict.messages = nullptr;
    } else if (strcmp(step, "--close") == 0) {
      break;
    } else {
      fprintf(stderr, "brtool: unknown step %s\n", step);
      return 2;
    }
  }
  if (dict.IsModified()) printf("closed with unsaved changes\n");
  if (!dict.Close()) {
    fprintf(stderr, "brtool: cannot write %s\n", path);
    rc = 1;
  }
  return rc;
}

// The files and classes of a database, each class's members read from its stream.
void DumpRecords(const char* path) {
  cBrDictionary dict;
  if (!dict.Open(path, 3) || !dict.Load(false)) {
    printf("records: unreadable\n");
    return;
  }
  for (const cBrFileData* f : dict.Files()) {
    printf("file %u %s implicit %d status %d stamp %s\n", f->id, dict.DisplayName(f).GetText(), f->implicit,
           f->status, f->stamp ? "set" : "none");
    for (cBrPPSymbol* m = f->macros.First(); m; m = f->macros.Next(m)) {
      printf("  macro %s kind %d formals %d body \"", m->name.GetText(), m->kind, m->count);
      PrintEscaped(m->body);
      printf("\"\n");
    }
    for (const std::string& n : f->names) printf("  names %s\n", n.c_str());
  }
  int classes = 0;
  dict.ForEachType([&](cBrType* t) {
    classes++;
    t->GetMembers();
    cBrFileData* f = t->file;
    cStr shown = f ? dict.DisplayName(f) : cStr("-");
    printf("class %s kind %d file %s extent %d %d name %d %d sections", t->name.GetText(), t->kind,
           shown.GetText(), t->classExtent.start, t->classExtent.length, t->nameExtent.start, t->nameExtent.length);
    for (int32_t s : t->sections) printf(" %d", s);
    putchar('\n');
    for (const cBrBase* b : t->bases)
      printf("  base %s access %d virtual %d own %d %d clause %d %d\n", b->name.GetText(), b->access,
             b->virtualCode, b->own.start, b->own.length, b->clause.start, b->clause.length);
    for (const cBrBase* b : t->interfaces)
      printf("  implements %s access %d own %d %d\n", b->name.GetText(), b->access, b->own.start, b->own.length);
    for (const cBrSymbol* s : t->Members()) {
      printf("  member \"");
      PrintEscaped(s->text);
      printf("\" name \"%s\" kind %d storage %d access %d inline %d error %d", s->GetName().GetText(), s->kind,
             s->storage, s->access, s->inlineCode, s->errorMark);
      if (s->file) printf(" defined %s %d %d", dict.DisplayName(s->file).GetText(), s->extent.start, s->extent.length);
      for (const cBrSymbolDecl* d : s->declarations)
        printf(" decl %s %d %d", d->file ? dict.DisplayName(d->file).GetText() : "-", d->extent.start,
               d->extent.length);
      putchar('\n');
    }
  });
  printf("member streams read %d\n", dict.memberStreamsRead);
  // Opened read-only: the file stays exactly as it was.
  dict.store->Close(true);
}

int DbCreate(const char* path) {
  cStoreHeap heap;
  if (!heap.Open(path, 0)) {
    fprintf(stderr, "brtool: cannot create %s\n", path);
    return 1;
  }
  // A new database has no file list, no contents and no project options yet.
  heap.SetHeaderLong(kBrHeaderFileList, kBrNoBlock);
  heap.SetHeaderLong(kBrHeaderContents, kBrNoBlock);
  heap.SetHeaderLong(kBrHeaderOptions, kBrNoBlock);
  if (!heap.Close()) {
    fprintf(stderr, "brtool: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

void DumpChain(cStoreHeap& heap, const char* what, uint32_t first) {
  printf("stream %s", what);
  if (first == kBrNoBlock) {
    printf(" none\n");
    return;
  }
  putchar('\n');
  uint32_t limit = heap.BlocksInFile();
  uint32_t run = first;
  for (uint32_t n = 0; run != kBrNoBlock; n++) {
    if (run >= limit || n > limit || !heap.Map().InUse(run)) {
      printf("  run %u: damaged chain\n", run);
      return;
    }
    uint8_t head[kBrRunHeadSize];
    if (heap.ReadAt(head, kBrRunHeadSize, static_cast<int32_t>(run)) != kBrRunHeadSize) {
      printf("  run %u: unreadable\n", run);
      return;
    }
    uint32_t length = head[0] | (head[1] << 8);
    uint32_t next = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
    printf("  run %u length %u\n", run, length);
    run = next;
  }
}

int DbDump(const char* path) {
  cStoreHeap heap;
  if (!heap.Open(path, 3)) {
    fprintf(stderr, "brtool: %s is not a closed database file\n", path);
    return 1;
  }
  const auto& h = heap.Header();
  printf("state 0x%02X\nmagic", 0xDD);
  for (int i = 1; i < 9; i++) printf(" %02X", h[i]);
  // The signature is text up to its end or up to the next field, whatever the file holds.
  const char* signature = reinterpret_cast<const char*>(&h[11]);
  int signatureLength = static_cast<int>(strnlen(signature, kBrHeaderBlockSize - 11));
  printf("\nlevel %d\nsignature %.*s\nblock size %u\n", h[9], signatureLength, signature,
         static_cast<unsigned>(h[kBrHeaderBlockSize] | (h[kBrHeaderBlockSize + 1] << 8)));
  printf("file list 0x%08X\ncontents 0x%08X\noptions 0x%08X\n", heap.HeaderLong(kBrHeaderFileList),
         heap.HeaderLong(kBrHeaderContents), heap.HeaderLong(kBrHeaderOptions));
  printf("blocks in use:");
  cStoreMap& map = heap.Map();
  bool any = false;
  for (uint32_t b = 0; b < map.BlockCount();) {
    if (!map.InUse(b)) {
      b++;
      continue;
    }
    uint32_t e = b;
    while (e + 1 < map.BlockCount() && map.InUse(e + 1)) e++;
    printf(" %u-%u", b, e);
    any = true;
    b = e + 1;
  }
  printf("%s\n", any ? "" : " none");
  DumpChain(heap, "file list", heap.HeaderLong(kBrHeaderFileList));
  DumpChain(heap, "contents", heap.HeaderLong(kBrHeaderContents));
  // Opened read-only: closing keeps the file exactly as it was.
  heap.Close(true);
  DumpRecords(path);
  return 0;
}

// The writers' operations on real files. One command a line, "#" starts a comment:
//   files FILE...        adds the files to the dictionary and parses them
//   group NAME           starts a named undo group
//   class NAME           takes the class's writer        newclass      an unnamed new class
//   rename NAME          names the class                 create FILE   writes it into FILE
//   flush                writes the class's collected changes into its file
//   member NAME          takes the member's writer       newmember     a new member of the class
//   base NAME            takes the base's writer         newbase, newinterface
//   decl TEXT, basename NAME, storage N, access N, inline N, virtual N, deffile FILE [POS],
//   commit, remove       on the member or base taken last
//   opendecl [force], opendef [force]
//                        fills the member's declaration or definition buffer and prints it
//   edit decl|def FROM => TO
//                        replaces the first FROM in that buffer by TO, as a user's edit ("\n"
//                        in FROM and TO stands for a line break)
//   takedecl, takedef [inclass], cantakedef
//                        takes the buffer back into the sources (inclass: the definition
//                        becomes the one inside the class)
//   release              lets every writer go (pending changes are written)
//   undo                 undoes the newest group
//   show FILE            prints the file as it is on disk (line ends as "\n")
//   keep FILE            writes what the buffers hold and copies FILE into the folder "written"
//   readonly FILE        makes the file read-only
//   notices              sends the collected change notices and prints them
//   dump                 prints the classes
class cWriteSession {
 public:
  explicit cWriteSession(const std::string& dir) : m_dir(dir + "/") {
    m_index.messages = [this](int id, const std::string& text) {
      printf("message %d: %s\n", id, Shown(text).c_str());
    };
  }
  ~cWriteSession() {
    Release();
    m_log.Close();
  }
  bool OpenLog() {
    std::error_code ec;
    m_logPath = (std::filesystem::temp_directory_path(ec) / ("brtool-undo-" + std::to_string(GetCurrentProcessId()))).string();
    return m_log.Open(m_logPath.c_str());
  }
  int Run(const std::string& line);
  void Release() {
    m_entity.Reset();
    m_class.Reset();
    m_member = nullptr;
  }

 private:
  std::string Shown(std::string text) const {
    for (const std::string& dir : {m_dir, m_winDir})
      for (size_t at; !dir.empty() && (at = text.find(dir)) != std::string::npos;) text.erase(at, dir.size());
    return text;
  }
  cStr Full(const std::string& name) const {
    std::error_code ec;
    return cStr(std::filesystem::absolute(name, ec).lexically_normal().string().c_str());
  }
  void Result(uint32_t r) { printf("= 0x%08X\n", r); }
  void Dump();

  std::string m_dir;
  std::string m_winDir = CurrentFolderPrefix();
  std::string m_logPath;
  cBrDictionary m_dict;
  cBrUndoLog m_log{&m_dict};
  cBrRecordingNotify m_notify;
  cBrDelta m_delta{&m_dict, &m_notify};
  cBrWriterIndex m_index{&m_dict, &m_log, &m_delta};
  cBrHold<cBrTypeWriter> m_class;
  cBrHold<cBrEntityWriter> m_entity;
  cBrBaseWriter* m_base = nullptr;
  cBrSymbol* m_member = nullptr;  // the member taken last
};

void cWriteSession::Dump() {
  m_dict.ForEachType([&](cBrType* t) {
    if (t->IsGlobalScope() && t->Members().empty()) return;
    printf("class %s file %s extent %d %d name %d %d sections", t->name.GetText(),
           t->file ? Shown(t->file->name.GetText()).c_str() : "-", t->classExtent.start, t->classExtent.length,
           t->nameExtent.start, t->nameExtent.length);
    for (int32_t s : t->sections) printf(" %d", s);
    putchar('\n');
    for (const std::vector<cBrBase*>* list : {&t->bases, &t->interfaces})
      for (const cBrBase* b : *list)
        printf("  %s %s access %d virtual %d entry %d %d separator %d %d\n", b->isInterface ? "implements" : "base",
               b->name.GetText(), b->access, b->virtualCode, b->own.start, b->own.length, b->clause.start,
               b->clause.length);
    for (const cBrSymbol* s : t->Members()) {
      printf("  member \"");
      PrintEscaped(s->text);
      printf("\" kind %d storage %d access %d inline %d", s->kind, s->storage, s->access, s->inlineCode);
      if (s->file) printf(" defined %s %d %d", Shown(s->file->name.GetText()).c_str(), s->extent.start, s->extent.length);
      for (const cBrSymbolDecl* d : s->declarations)
        printf(" decl %s %d %d", d->file ? Shown(d->file->name.GetText()).c_str() : "-", d->extent.start,
               d->extent.length);
      putchar('\n');
    }
  });
}

int cWriteSession::Run(const std::string& line) {
  size_t sp = line.find(' ');
  std::string verb = line.substr(0, sp);
  std::string arg = sp == std::string::npos ? std::string() : line.substr(sp + 1);
  printf("> %s\n", line.c_str());
  auto needClass = [&]() {
    if (!m_class) printf("no class taken\n");
    return static_cast<bool>(m_class);
  };
  auto needEntity = [&]() {
    if (!m_entity) printf("no member or base taken\n");
    return static_cast<bool>(m_entity);
  };
  auto needMember = [&]() {
    if (!m_member) printf("no member taken\n");
    return m_member != nullptr;
  };
  if (verb == "files") {
    for (size_t at = 0; at < arg.size();) {
      size_t end = arg.find(' ', at);
      if (end == std::string::npos) end = arg.size();
      if (end > at) m_dict.AddFile(Full(arg.substr(at, end - at)), 0);
      at = end + 1;
    }
    m_dict.ParseAll();
  } else if (verb == "group") {
    m_log.BeginGroup(arg.c_str());
  } else if (verb == "class") {
    cBrType* t = m_dict.FindType(arg.c_str());
    if (!t) {
      printf("no class %s\n", arg.c_str());
      return 1;
    }
    m_class.Reset(m_index.GetTypeWriter(t));
  } else if (verb == "newclass") {
    // An unnamed class, as the class creator makes one; naming it puts it into the dictionary.
    auto* t = new cBrType(&m_dict);
    t->node.type = t;
    m_class.Reset(m_index.GetTypeWriter(t));
  } else if (verb == "rename") {
    if (!needClass()) return 1;
    Result(m_class->Rename(arg.c_str()));
  } else if (verb == "create") {
    if (!needClass()) return 1;
    sBrLocation where;
    where.file = Full(arg);
    Result(m_class->CreateInFile(where));
  } else if (verb == "flush") {
    if (!needClass()) return 1;
    Result(m_class->Flush());
  } else if (verb == "member" || verb == "newmember") {
    if (!needClass()) return 1;
    cBrSymbol* s = nullptr;
    if (verb == "newmember") {
      uint32_t r = m_class->NewMember(&s);
      Result(r);
      if (r != 0) return 0;
    } else {
      for (cBrSymbol* m : m_class->Type()->GetMembers())
        if (strcmp(m->GetName().GetText(), arg.c_str()) == 0) s = m;
    }
    if (!s) {
      printf("no member %s\n", arg.c_str());
      return 1;
    }
    m_entity.Reset(m_index.GetSymbolWriter(s));
    m_member = s;
  } else if (verb == "base" || verb == "newbase" || verb == "newinterface") {
    if (!needClass()) return 1;
    cBrBase* b = nullptr;
    if (verb != "base") {
      uint32_t r = verb == "newbase" ? m_class->NewBase(&b) : m_class->NewImplementedInterface(&b);
      Result(r);
      if (r != 0) return 0;
    } else {
      for (const std::vector<cBrBase*>* list : {&m_class->Type()->bases, &m_class->Type()->interfaces})
        for (cBrBase* e : *list)
          if (strcmp(e->name.GetText(), arg.c_str()) == 0) b = e;
    }
    if (!b) {
      printf("no base %s\n", arg.c_str());
      return 1;
    }
    m_entity.Reset(m_index.GetBaseWriter(b));
    m_member = nullptr;
  } else if (verb == "decl" || verb == "basename") {
    if (!needEntity()) return 1;
    Result(m_entity->SetDeclaration(arg.c_str()));
  } else if (verb == "storage" || verb == "virtual") {
    if (!needEntity()) return 1;
    Result(m_entity->SetStorage(atoi(arg.c_str())));
  } else if (verb == "access") {
    if (!needEntity()) return 1;
    Result(m_entity->SetAccess(atoi(arg.c_str())));
  } else if (verb == "inline") {
    if (!needEntity()) return 1;
    Result(m_entity->SetInline(atoi(arg.c_str())));
  } else if (verb == "deffile") {
    if (!needEntity()) return 1;
    sBrLocation where;
    size_t blank = arg.find(' ');
    where.file = Full(arg.substr(0, blank));
    if (blank != std::string::npos) where.position = atoi(arg.c_str() + blank + 1);
    Result(m_entity->SetDefinitionFile(where));
  } else if (verb == "commit") {
    if (!needEntity()) return 1;
    Result(m_entity->Commit());
  } else if (verb == "remove") {
    if (!needEntity()) return 1;
    Result(m_entity->Remove());
  } else if (verb == "opendecl" || verb == "opendef") {
    if (!needMember()) return 1;
    const bool definition = verb == "opendef";
    const int force = arg == "force" ? 1 : 0;
    int32_t r = definition ? m_index.OpenDefinitionBuffer(m_member, force) : m_index.OpenDeclarationBuffer(m_member, force);
    Result(static_cast<uint32_t>(r));
    const std::string name = m_index.MemberBufferName(m_member, definition);
    std::string text;
    if (m_index.MemberBufferText(name, &text))
      printf("--- %s%s\n%s%s--- end\n", name.c_str(), m_index.FindMemberBuffer(name)->IsReadOnly() ? " (read-only)" : "",
             text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  } else if (verb == "edit") {
    if (!needMember()) return 1;
    size_t sep = arg.find(' ');
    size_t arrow = arg.find(" => ");
    const std::string side = arg.substr(0, sep);
    if ((side != "decl" && side != "def") || sep == std::string::npos || arrow == std::string::npos || arrow < sep) {
      printf("edit decl|def FROM => TO\n");
      return 1;
    }
    auto unescape = [](std::string t) {
      for (size_t at; (at = t.find("\\n")) != std::string::npos;) t.replace(at, 2, "\n");
      return t;
    };
    const std::string from = unescape(arg.substr(sep + 1, arrow - sep - 1));
    const std::string to = unescape(arg.substr(arrow + 4));
    const std::string name = m_index.MemberBufferName(m_member, side == "def");
    std::string text;
    size_t at = m_index.MemberBufferText(name, &text) ? text.find(from) : std::string::npos;
    if (at == std::string::npos ||
        !m_index.EditMemberBuffer(name, static_cast<int32_t>(at), static_cast<int32_t>(from.size()), to)) {
      printf("cannot edit %s\n", name.c_str());
      return 1;
    }
  } else if (verb == "takedecl") {
    if (!needEntity()) return 1;
    Result(m_entity->TakeDeclarationBuffer());
  } else if (verb == "takedef") {
    if (!needEntity()) return 1;
    Result(m_entity->TakeDefinitionBuffer(arg == "inclass" ? 1 : 0));
  } else if (verb == "cantakedef") {
    if (!needEntity()) return 1;
    Result(m_entity->CanTakeDefinitionBuffer(1));
  } else if (verb == "release") {
    Release();
  } else if (verb == "undo") {
    Release();
    std::string group = m_log.GroupName() ? m_log.GroupName() : "(none)";
    printf("undo %s: %s\n", group.c_str(), m_log.UndoGroup() ? "done" : "failed");
  } else if (verb == "show" || verb == "keep") {
    Release();
    cStr text;
    std::string path = Full(arg).GetText();
    if (!ReadWholeFile(path.c_str(), &text)) {
      printf("cannot read %s\n", arg.c_str());
      return 1;
    }
    if (verb == "keep") {
      std::error_code ec;
      std::filesystem::path kept = std::filesystem::path(m_dir) / "written" / arg;
      std::filesystem::create_directories(kept.parent_path(), ec);
      std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) printf("cannot copy %s\n", arg.c_str());
      return ec ? 1 : 0;
    }
    // A file the buffers made takes the line ends the editor gives new files; shown with "\n".
    std::string shown = text.GetText();
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
    printf("--- %s\n%s--- end\n", arg.c_str(), shown.c_str());
  } else if (verb == "readonly") {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::path p = Full(arg).GetText();
    fs::perms now = fs::status(p, ec).permissions();
    fs::permissions(p, now & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
                    fs::perm_options::replace, ec);
  } else if (verb == "notices") {
    // The operation's changes, sent to the views as one batch.
    m_delta.Flush();
    for (const std::string& l : m_notify.lines) printf("notice %s\n", l.c_str());
    m_notify.lines.clear();
  } else if (verb == "dump") {
    Dump();
  } else {
    printf("unknown command %s\n", verb.c_str());
    return 1;
  }
  return 0;
}

int Write(const char* script) {
  cStr text;
  if (!ReadWholeFile(script, &text)) {
    fprintf(stderr, "brtool: cannot read %s\n", script);
    return 1;
  }
  std::error_code ec;
  BrSetAssertHook([](const char* message, const char*) { printf("assertion: %s\n", message); });
  cWriteSession session(std::filesystem::current_path(ec).string());
  if (!session.OpenLog()) {
    fprintf(stderr, "brtool: cannot make the undo file\n");
    return 1;
  }
  std::string all = text.GetText();
  int rc = 0;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (session.Run(line) != 0) rc = 1;
  }
  return rc;
}

}  // namespace brtool

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "tokens") == 0) return brtool::Tokens(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "parse") == 0) return brtool::Parse(argc - 2, argv + 2);
  if (argc >= 4 && strcmp(argv[1], "db") == 0 && strcmp(argv[2], "create") == 0 && argc == 4)
    return brtool::DbCreate(argv[3]);
  // "db close DB" opens the database and closes it again, marking it closed cleanly.
  if (argc == 4 && strcmp(argv[1], "db") == 0 && strcmp(argv[2], "close") == 0)
    return brtool::DbSession(argv[3], false, 0, argv + 4);
  if (argc >= 4 && strcmp(argv[1], "db") == 0 && (strcmp(argv[2], "create") == 0 || strcmp(argv[2], "open") == 0))
    return brtool::DbSession(argv[3], strcmp(argv[2], "create") == 0, argc - 4, argv + 4);
  if (argc >= 4 && strcmp(argv[1], "db") == 0 && strcmp(argv[2], "dump") == 0) return brtool::DbDump(argv[3]);
  if (argc == 3 && strcmp(argv[1], "write") == 0) return brtool::Write(argv[2]);
  fprintf(stderr, "usage: brtool tokens FILE | parse [-I DIR] [-S DIR] FILE... | db create|open DB [-q] [--include|--system DIRS] [--add FILE...|@LIST] [--parse] [--check] [--save] [--close] | db close|dump DB | write SCRIPT\n");
  return 2;
}
