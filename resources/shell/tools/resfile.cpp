// resfile: the resource editor's file code on the command line.
//   resfile list FILE                   (a .RES file in either form, or a 32-bit executable)
//   resfile extract FILE TYPE NAME OUTPUT
//   resfile copy FILE OUTPUT [-16|-32]   (an executable's resources copy into a .RES OUTPUT)
//   resfile replace FILE TYPE NAME DATA [OUTPUT]
// TYPE and NAME are a number (an ordinal; "#5" too) or a name; TYPE may also be a type word
// (RCDATA, DIALOG, STRING, ...), which stands for its ordinal. Files are host paths; every write
// goes to a temporary file beside the target, which replaces it only when complete.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <sys/stat.h>

#include "atelier/container.h"

using namespace atelier;

namespace {

// A host path ("/home/...": its first component a folder that exists) goes on by its Windows name.
std::string FilePath(const char* text) {
  std::string s = text;
  // Relative names, drive paths and names that begin with two slashes pass through unchanged.
  if (s.size() < 2 || s[0] != '/' || s[1] == '/') return s;
  struct stat st;
  size_t slash = s.find('/', 1);
  // For /tmp/a.res the folder tested is /tmp. Without a second slash the whole text is tested, so
  // a file directly under the root keeps its name as given.
  if (::stat(s.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return s;
  std::string out(4096, '\0');
  size_t n = pf_windows_path(s.c_str(), out.data(), out.size());
  // A result of 0 means no conversion, and the caller goes on with the original text.
  return n ? out.substr(0, n) : s;
}

int Usage() {
  std::fprintf(stderr,
               "usage: resfile list FILE\n"
               "       resfile extract FILE TYPE NAME OUTPUT\n"
               "       resfile copy FILE OUTPUT [-16|-32]\n"
               "       resfile replace FILE TYPE NAME DATA [OUTPUT]\n"
               "TYPE and NAME: a number (an ordinal) or a name; TYPE may be a type word (RCDATA, DIALOG, ...)\n");
  // Exit code 2 marks a wrong command line, apart from the 1 that the commands return when their
  // work fails.
  return 2;
}

const char* TypeWord(const RU_CNameOrOrdinal& t);
RU_CNameOrOrdinal ParseId(const char* text);

// A type word (RCDATA, DIALOG, ...) stands for its ordinal.
RU_CNameOrOrdinal ParseType(const char* text) {
  // The bound is the highest ordinal that TypeWord names; a word added above 240 would not be
  // found here unless the bound grows too.
  for (int i = 1; i <= 240; ++i) {
    const char* word = TypeWord(RU_CNameOrOrdinal(i));
    // The comparison is exact, so dialog in small letters is no type word and ends up as a named
    // type through ParseId.
    if (word && std::strcmp(word, text) == 0) return RU_CNameOrOrdinal(i);
  }
  return ParseId(text);
}

RU_CNameOrOrdinal ParseId(const char* text) {
  const char* digits = text[0] == '#' ? text + 1 : text;
  char* end = nullptr;
  // Empty digits, from an empty text or a lone #, skip strtol and leave end null, which makes the
  // text a name.
  long v = *digits ? std::strtol(digits, &end, 10) : -1;
  // The number must use up the whole text and fit 16 bits: 65535 is an ordinal, while 65536 and
  // 12ab become names. A name keeps its leading #, since the full text is passed on.
  if (end && *end == 0 && v >= 0 && v <= 0xFFFF) return RU_CNameOrOrdinal(static_cast<int>(v));
  return RU_CNameOrOrdinal::Named(text);
}

const char* TypeWord(const RU_CNameOrOrdinal& t) {
  // Null tells the callers that there is no word: ParseType goes on to the next ordinal and List
  // prints the plain identifier.
  if (t.HasName()) return nullptr;
  switch (t.GetOrdinal()) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 4: return "MENU";
    case 5: return "DIALOG";
    case 6: return "STRING";
    case 7: return "FONTDIR";
    case 8: return "FONT";
    case 9: return "ACCELERATOR";
    case 10: return "RCDATA";
    case 11: return "MESSAGETABLE";
    case 12: return "GROUP_CURSOR";
    case 14: return "GROUP_ICON";
    case 16: return "VERSION";
    case 23: return "HTML";
    case 24: return "MANIFEST";
    case 240: return "DLGINIT";
    default: return nullptr;
  }
}

// The quotes let a reader tell a resource named "5" from ordinal 5.
std::string IdText(const RU_CNameOrOrdinal& v) { return v.HasName() ? "\"" + v.NameText() + "\"" : v.GetText(); }

// The container for a file's bytes: a 32-bit executable, or a .RES file.
std::unique_ptr<CResourceFile> Open(const char* path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    std::fprintf(stderr, "resfile: %s\n", bytes.error().message.c_str());
    return nullptr;
  }
  std::unique_ptr<CResourceFile> file;
  // This reference points into bytes, which is moved into the container below, so it must not be
  // used after OpenFromBytes.
  const auto& b = bytes.value();
  // The size check comes first so that a file of 0 or 1 bytes is not indexed. Any MZ file that is
  // not NE is treated as PE, and it is left to opening or loading to refuse it.
  if (b.size() >= 2 && b[0] == 'M' && b[1] == 'Z') {
    if (IsNEExecutable(b)) file = std::make_unique<CNEResourceFile>();
    else file = std::make_unique<CPEResourceFile>();
  } else {
    file = std::make_unique<CResFile>();
  }
  auto r = file->OpenFromBytes(std::move(bytes).value());
  // Loading runs only after a successful open, so r holds the first error and one message serves
  // both steps.
  if (r) r = file->Load();
  if (!r) {
    std::fprintf(stderr, "resfile: %s: %s\n", path, r.error().message.c_str());
    return nullptr;
  }
  // An executable without resources is a warning and not a failure; the caller still gets its
  // container.
  if (auto* pe = dynamic_cast<CPEResourceFile*>(file.get()); pe && pe->HadNoResources())
    std::fprintf(stderr, "resfile: %s: %s\n", path, kNoResources);
  if (file->UnkeptCount())
    std::fprintf(stderr,
                 "resfile: %s: %zu resource(s) repeat the type and name of an earlier one (another language) and will "
                 "not be saved\n",
                 path, file->UnkeptCount());
  return file;
}

bool IsExecutable(const CResourceFile& f) {
  return dynamic_cast<const CPEResourceFile*>(&f) != nullptr || dynamic_cast<const CNEResourceFile*>(&f) != nullptr;
}

// Saves what `from` holds in its editing form: into `from` itself, or through a fresh .RES container.
bool SaveAs(CResourceFile& from, const char* path, bool asRes, bool is32) {
  // Owns the fresh container until the function returns, because target may point into it during
  // the save.
  std::unique_ptr<CResFile> res;
  CResourceFile* target = &from;
  if (asRes && IsExecutable(from)) {
    res = std::make_unique<CResFile>();
    // Type, name, memory flags and bytes go over to the new container; the entry's language is not
    // passed.
    for (CResourceEntry* e : from.EditEntries()) {
      auto bytes = StreamBytes(e->data);
      if (!res->AddEditEntry(e->type, e->name, bytes.data(), bytes.size(), e->memoryFlags)) {
        std::fprintf(stderr, "resfile: out of memory\n");
        return false;
      }
    }
    target = res.get();
  }
  // The form is set before the file is opened and saved, and it applies to whichever container
  // target points to.
  target->Set32(is32);
  auto r = target->OpenForWrite(path);
  if (r) r = target->Save();
  if (!r) {
    std::fprintf(stderr, "resfile: %s: %s\n", path, r.error().message.c_str());
    return false;
  }
  return true;
}

// Just the all-small and all-capital endings count. With out.Res, Copy would therefore write an
// executable's resources as an executable.
bool EndsWithRes(const char* path) {
  size_t n = std::strlen(path);
  return n >= 4 && (std::strcmp(path + n - 4, ".res") == 0 || std::strcmp(path + n - 4, ".RES") == 0);
}

int List(const char* path) {
  auto file = Open(path);
  if (!file) return 1;
  auto entries = file->EditEntries();
  const char* kind = IsExecutable(*file) ? (file->Is32() ? "32-bit executable" : "16-bit executable")
                     : file->Is32()      ? "32-bit form"
                                         : "16-bit form";
  std::printf("%s: %s, %zu resource(s)\n", path, kind, entries.size());
  for (CResourceEntry* e : entries) {
    const char* word = TypeWord(e->type);
    // A known type shows both word and ordinal, as in DIALOG (5); others show the number or the
    // quoted name.
    std::string type = word ? std::string(word) + " (" + e->type.GetText() + ")" : IdText(e->type);
    std::printf("  %-22s %-14s flags %04X  language %04X  %6zu bytes\n", type.c_str(), IdText(e->name).c_str(),
                e->memoryFlags, e->language, StreamBytes(e->data).size());
  }
  return 0;
}

int Extract(const char* path, const char* type, const char* name, const char* out) {
  auto file = Open(path);
  if (!file) return 1;
  CResourceEntry* e = file->FindEditEntry(ParseType(type), ParseId(name));
  if (!e) {
    std::fprintf(stderr, "resfile: %s: no resource of type %s named %s\n", path, type, name);
    return 1;
  }
  auto bytes = StreamBytes(e->data);
  // The output holds the bytes of the entry's stream alone, without its type, name or flags.
  if (auto r = ReplaceFileSafely(out, bytes); !r) {
    std::fprintf(stderr, "resfile: %s\n", r.error().message.c_str());
    return 1;
  }
  std::printf("%s: %zu bytes\n", out, bytes.size());
  return 0;
}

int Copy(const char* path, const char* out, const char* form) {
  auto file = Open(path);
  if (!file) return 1;
  // Without a form argument the copy keeps the form of its source. An unknown argument ends in the
  // usage text before anything is written.
  bool is32 = file->Is32();
  if (form && std::strcmp(form, "-16") == 0) is32 = false;
  else if (form && std::strcmp(form, "-32") == 0) is32 = true;
  else if (form) return Usage();
  size_t n = file->EditEntries().size();
  // A .RES source stays a .RES file whatever the output is called; an executable becomes one only
  // when the output name asks for it.
  bool asRes = !IsExecutable(*file) || EndsWithRes(out);
  if (!SaveAs(*file, out, asRes, is32)) return 1;
  std::printf("%s: %s, %zu resource(s) written\n", out, asRes ? (is32 ? "32-bit form" : "16-bit form") : "executable", n);
  return 0;
}

int Replace(const char* path, const char* type, const char* name, const char* dataPath, const char* out) {
  auto file = Open(path);
  if (!file) return 1;
  CResourceEntry* e = file->FindEditEntry(ParseType(type), ParseId(name));
  if (!e) {
    std::fprintf(stderr, "resfile: %s: no resource of type %s named %s\n", path, type, name);
    return 1;
  }
  auto data = ReadWholeFile(dataPath);
  if (!data) {
    std::fprintf(stderr, "resfile: %s\n", data.error().message.c_str());
    return 1;
  }
  // The size is checked before the entry is touched, so an oversized file leaves the container as
  // it was loaded.
  if (data->size() > CResFile::kMaxItemSize) {
    std::fprintf(stderr, "resfile: %s: %zu bytes is more than a resource can hold\n", dataPath, data->size());
    return 1;
  }
  // This changes the entry in memory; nothing reaches the disk until SaveAs.
  if (!SetStreamBytes(e->data, data->data(), data->size())) {
    std::fprintf(stderr, "resfile: out of memory\n");
    return 1;
  }
  // Without OUTPUT the source itself is the target, which works because Open has already read the
  // whole file into memory.
  const char* target = out ? out : path;
  // Unlike Copy, the output's name plays no part here: an executable is saved as an executable
  // even to a name ending in .RES.
  if (!SaveAs(*file, target, !IsExecutable(*file), file->Is32())) return 1;
  std::printf("%s: %s %s replaced (%zu bytes)\n", target, type, name, data->size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  // Host paths of the file arguments become Windows paths; TYPE and NAME stay as given.
  std::vector<std::string> kept(argv, argv + argc);
  // The converted text lives in kept and argv points into it. The vector must not grow after this,
  // or those pointers would dangle.
  auto path = [&](int i) {
    kept[i] = FilePath(argv[i]);
    argv[i] = kept[i].data();
  };
  if (cmd == "list" || cmd == "copy") {
    // Stops before index 4, where copy takes its -16 or -32.
    for (int i = 2; i < argc && i < 4; ++i) path(i);
  } else if (cmd == "extract" || cmd == "replace") {
    path(2);
    // Starts at 5 because indexes 3 and 4 are TYPE and NAME, and a resource name that begins with
    // a slash must not be converted.
    for (int i = 5; i < argc; ++i) path(i);
  }
  // Each command needs its exact argument count; a wrong count or an unknown command falls through
  // to the usage text.
  if (cmd == "list" && argc == 3) return List(argv[2]);
  if (cmd == "extract" && argc == 6) return Extract(argv[2], argv[3], argv[4], argv[5]);
  if (cmd == "copy" && (argc == 4 || argc == 5)) return Copy(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (cmd == "replace" && (argc == 6 || argc == 7)) return Replace(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
  return Usage();
}
