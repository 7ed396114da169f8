// brtool: drives the browser database's classes from the command line.
//   brtool tokens FILE        the tokens of FILE after preprocessing, one a line
//   brtool parse FILE...      parses the files into one dictionary and lists the classes found
//   brtool db create DB       makes an empty database file
//   brtool db create|open DB [--add FILE...] [--parse] [--check] [--save] [--close]
//                             makes or opens a database and runs the steps in order
//   brtool db close DB        opens the database and closes it (no save)
//   brtool db dump DB         its header, the blocks in use, the runs of its streams and the
//                             files and classes it holds
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "brmodel.h"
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

class cPrintHost : public cBrParseHost {
 public:
  void SendParseMessage(int id, const char* file, const char* argument) override {
    std::string text = BrMessageText(id);
    size_t at = text.find("%0");
    if (at != std::string::npos) text.replace(at, 2, argument ? argument : "");
    printf("message %d %s: %s\n", id, file, text.c_str());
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
         t->file ? t->file->name.GetText() : "-", t->classExtent.start, t->classExtent.length,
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
    if (s->file) printf(" defined %s %d %d", s->file->name.GetText(), s->extent.start, s->extent.length);
    for (const cBrSymbolDecl* d : s->declarations)
      printf(" decl %s %d %d", d->file ? d->file->name.GetText() : "-", d->extent.start, d->extent.length);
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
    printf("file %s", f->name.GetText());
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
    } else if (strcmp(step, "--check") == 0) {
      printf("out of date %s\n", dict.AnyOutOfDate(true) ? "yes" : "no");
    } else if (strcmp(step, "--save") == 0) {
      if (!dict.Save()) {
        fprintf(stderr, "brtool: cannot save %s\n", path);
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
  printf("\nlevel %d\nsignature %s\nblock size %u\n", h[9], reinterpret_cast<const char*>(&h[11]),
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
  fprintf(stderr, "usage: brtool tokens FILE | parse FILE... | db create|open DB [-q] [--add FILE...|@LIST] [--parse] [--check] [--save] [--close] | db close|dump DB\n");
  return 2;
}
