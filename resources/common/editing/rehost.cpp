// rehost: drives a resource editor plug-in as the shell does, without the shell. It loads the
// plug-in, fills its descriptor, gives its document a recording site and runs the document
// operations named on the command line, printing what the plug-in shows and the dumps asked for.
//
//   rehost PLUGIN [options] OPERATION...
//   options:    --platform 16|32|ext   the resource file's platform (default 32)
//               --name TEXT            the resource's ID as the script writes it (default 100)
//               --type TEXT            the resource's type as the script writes it (default RCDATA)
//               --memflags TEXT        the memory-flags text of the script (default empty)
//               --names FILE           the symbol names passed with the resource
//               --set SECTION.KEY=N    a profile value
//               --open PLUGIN NAME FILE  another editor's document of the same file, loaded from
//                                      FILE with the resource name NAME (findable by the driven one)
//   (select N: the element N in resource order, 0 the dialog, becomes the only selection)
//   operations: info | new | load FILE | save FILE | loadnative FILE | native FILE |
//               script FILE|- | cmd ID | select N | edit REQUEST | props | items | profile |
//               saveopen N FILE | itemsopen N  (the N-th --open document, from 1) |
//               press X,Y | rpress X,Y | move X,Y | smove X,Y | shift | release | cancel |
//               window SCRIPT
//   (edit REQUEST: an edit in the editor's own words, as its view or property page makes it;
//   the pointer on the editor's surface: press and rpress with the left and right button,
//   smove with Shift held, shift a first press of Shift, cancel the other button)
// window SCRIPT: the bytes of the last load opened in the editor's own window (windowhost.cpp),
// worked by the action script.
// Message boxes print as "box ID: TEXT" (line ends as \n) and are answered OK.
#include <pf/base.h>
#include <pf/module.h>
#include <pf/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "reediting/editor.h"
#include "windowhost.h"

using namespace reedit;

namespace {

// A document of another editor opened beside the one driven (--open), which the driven one finds
// through its site.
struct OpenDocument {
  std::string clsid, name;
  RE_IEditorDocument* doc = nullptr;
};

class Site : public RE_IResourceItemSite {
 public:
  std::string platform = "32", name = "100", type = "RCDATA", memflags;
  std::map<std::string, int> profile;
  std::vector<OpenDocument>* others = nullptr;

  RE_IEditorDocument* FindResourceDocument(const char* clsid, const std::string* resourceName) override {
    if (!others) return nullptr;
    for (const OpenDocument& o : *others)
      if (o.clsid == clsid && (!resourceName || *resourceName == o.name)) return o.doc;
    return nullptr;
  }

  bool Is32Bit() override { return platform != "16"; }
  bool IsExtendedFormat() override { return platform == "ext"; }
  void RequireExtendedFormat() override {
    if (platform == "ext") return;
    std::cout << "extended format required\n";
    platform = "ext";
  }
  std::string GetMemoryFlagsText() override { return memflags; }
  std::string GetResourceName() override { return name; }
  std::string GetResourceTypeText() override { return type; }
  void ShowMessage(unsigned id, const std::string& text) override {
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::cout << "box " << id << ": " << shown << "\n";
  }
  int GetProfileValue(const char* section, const char* key, int defaultValue) override {
    auto it = profile.find(std::string(section) + "." + key);
    return it == profile.end() ? defaultValue : it->second;
  }
  void WriteProfileValue(const char* section, const char* key, int value) override {
    profile[std::string(section) + "." + key] = value;
  }
};

// The property window: what it shows, printed by `props`.
class PropertyWindow : public RE_IPropertyWindow {
 public:
  struct Page {
    std::string caption;
    int templateId;
    bool enabled;
  };
  std::string caption = "No selection";
  std::vector<Page> pages;
  size_t current = 0;

  void SetNoSelection() override { Clear("No selection"); }
  void SetMultipleSelection() override { Clear("Multiple selection"); }
  void SetObject(const std::string& objectCaption, unsigned, unsigned) override {
    Clear("Properties: " + objectCaption);
  }
  void UpdateObject(const std::string& objectCaption) override { caption = "Properties: " + objectCaption; }
  bool HasPage(int templateId) override {
    for (const Page& p : pages)
      if (p.templateId == templateId) return true;
    return false;
  }
  void AddPage(const std::string& pageCaption, int templateId, bool enabled) override {
    pages.push_back({pageCaption, templateId, enabled});
  }
  std::string GetCurrentPageCaption() override { return current < pages.size() ? pages[current].caption : ""; }
  void SelectPageByCaption(const std::string& text) override {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].caption == text) current = i;
  }
  void Print() const {
    std::cout << caption << "\n";
    for (size_t i = 0; i < pages.size(); ++i)
      std::cout << (i == current ? "  * " : "    ") << pages[i].caption << " (page " << pages[i].templateId << ")"
                << (pages[i].enabled ? "" : " disabled") << "\n";
  }

 private:
  void Clear(std::string text) {
    caption = std::move(text);
    pages.clear();
    current = 0;
  }
};

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

std::string Guid(const uint8_t* g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2],
                g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return buf;
}

std::string List(const uint32_t* v, uint32_t n) {
  std::string out;
  for (uint32_t i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(v[i]);
  return out;
}

int Usage() {
  std::cerr << "usage: rehost PLUGIN [--platform 16|32|ext] [--name TEXT] [--type TEXT] [--memflags TEXT]\n"
               "              [--names FILE]\n"
               "              [--set SECTION.KEY=N] [--open PLUGIN NAME FILE]... OPERATION...\n"
               "operations: info | new | load FILE | save FILE | loadnative FILE | native FILE |\n"
               "            script FILE|- | cmd ID | select N | edit REQUEST | props | items | profile |\n"
               "            saveopen N FILE | itemsopen N |\n"
               "            press X,Y | rpress X,Y | move X,Y | smove X,Y | shift | release | cancel |\n"
               "            window SCRIPT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string plugin = args[0];
  Site site;
  std::vector<uint8_t> names;
  struct OpenRequest {
    std::string plugin, name, file;
  };
  std::vector<OpenRequest> opens;
  size_t i = 1;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
    if (i + 1 >= args.size()) return Usage();
    const std::string& o = args[i];
    const std::string& v = args[i + 1];
    if (o == "--open") {
      if (i + 3 >= args.size()) return Usage();
      opens.push_back({args[i + 1], args[i + 2], args[i + 3]});
      i += 2;
      continue;
    }
    if (o == "--platform" && (v == "16" || v == "32" || v == "ext")) {
      site.platform = v;
    } else if (o == "--name") {
      site.name = v;
    } else if (o == "--type") {
      site.type = v;
    } else if (o == "--memflags") {
      site.memflags = v;
    } else if (o == "--names") {
      if (!ReadFile(v, names)) return std::cerr << "rehost: cannot read " << v << "\n", 1;
    } else if (o == "--set" && v.find('=') != std::string::npos) {
      site.profile[v.substr(0, v.find('='))] = std::atoi(v.c_str() + v.find('=') + 1);
    } else {
      return Usage();
    }
  }

  if (std::find(args.begin() + static_cast<std::ptrdiff_t>(i), args.end(), "window") != args.end() &&
      !PrepareWindowSession())
    return std::cerr << "rehost: OLE did not start\n", 1;
  HMODULE module = LoadLibraryA(plugin.c_str());
  if (!module) return std::cerr << "rehost: cannot load " << plugin << " (error " << GetLastError() << ")\n", 1;
  auto init = reinterpret_cast<int (*)()>(GetProcAddress(module, "_EditorDllInitialize@0"));
  auto term = reinterpret_cast<int (*)()>(GetProcAddress(module, "_EditorDllTerminate@0"));
  auto fill = reinterpret_cast<RE_FillEditorInfoProc>(GetProcAddress(module, "FillEditorInfo"));
  if (!init || !term || !fill) return std::cerr << "rehost: " << plugin << " is not an editor plug-in\n", 1;
  if (init() != 0) return std::cerr << "rehost: " << plugin << " failed to initialise\n", 1;
  RE_EDITORINFO info;
  fill(&info);
  char caption[256] = "";
  LoadStringA(module, info.templateId, caption, sizeof caption);

  // The other editors' documents, each with a site of its own (no property window).
  std::vector<OpenDocument> others;
  std::vector<std::unique_ptr<Site>> otherSites;
  std::vector<HMODULE> otherModules;
  for (const OpenRequest& o : opens) {
    HMODULE m = LoadLibraryA(o.plugin.c_str());
    auto otherFill = m ? reinterpret_cast<RE_FillEditorInfoProc>(GetProcAddress(m, "FillEditorInfo")) : nullptr;
    std::vector<uint8_t> bytes;
    if (!otherFill) return std::cerr << "rehost: cannot load " << o.plugin << "\n", 1;
    if (!ReadFile(o.file, bytes)) return std::cerr << "rehost: cannot read " << o.file << "\n", 1;
    RE_EDITORINFO otherInfo;
    otherFill(&otherInfo);
    auto otherSite = std::make_unique<Site>(site);
    otherSite->name = o.name;
    RE_IEditorDocument* d = otherInfo.createDocument(otherSite.get(), nullptr);
    if (d->LoadFromFile(bytes, {}) != 0) return std::cerr << "rehost: " << o.file << " did not load\n", 1;
    others.push_back({Guid(otherInfo.clsid), o.name, d});
    otherSites.push_back(std::move(otherSite));
    otherModules.push_back(m);
  }
  site.others = &others;

  PropertyWindow window;
  std::unique_ptr<RE_IEditorDocument> doc(info.createDocument(&site, &window));
  int rc = 0;
  std::vector<uint8_t> loaded;
  bool haveLoaded = false;
  for (; i < args.size() && rc == 0; ++i) {
    const std::string& op = args[i];
    const bool pointerAt = op == "press" || op == "rpress" || op == "move" || op == "smove";
    bool hasArg = op == "load" || op == "save" || op == "loadnative" || op == "native" || op == "script" || op == "cmd" ||
                  op == "select" || op == "edit" || op == "saveopen" || op == "itemsopen" || op == "window" || pointerAt;
    if (hasArg && i + 1 >= args.size()) return Usage();
    const std::string arg = hasArg ? args[++i] : std::string();
    std::vector<uint8_t> bytes;
    int hr = 0;
    if (op == "info") {
      std::string text;
      for (const char* p = caption; *p; ++p) text += *p == '\n' ? std::string("\\n") : std::string(1, *p);
      std::cout << "clsid " << Guid(info.clsid) << "\n"
                << "template " << info.templateId << " \"" << text << "\"\n"
                << "toolbar bitmap " << info.toolBarBitmap << " count " << info.toolBarCount << ": "
                << List(info.toolBarCommands, info.toolBarCount) << "\n"
                << "palette bitmap " << info.paletteBitmap << " count " << info.paletteCount << " columns "
                << info.paletteColumns << ": " << List(info.paletteCommands, info.paletteCount) << "\n"
                << "menu " << info.menuId << " in-place menu " << info.inPlaceMenuId << "\n";
    } else if (op == "new") {
      hr = doc->InitNewResource();
    } else if (op == "load" || op == "loadnative") {
      if (!ReadFile(arg, bytes)) return std::cerr << "rehost: cannot read " << arg << "\n", 1;
      hr = op == "load" ? doc->LoadFromFile(bytes, names) : doc->LoadState(bytes);
      if (op == "load") loaded = bytes, haveLoaded = true;
    } else if (op == "save" || op == "native") {
      hr = op == "save" ? doc->SaveToFile(bytes) : doc->SaveState(bytes);
      if (hr == 0 && !WriteFile(arg, bytes.data(), bytes.size()))
        return std::cerr << "rehost: cannot write " << arg << "\n", 1;
    } else if (op == "script") {
      std::string text;
      hr = doc->WriteScript(text);
      if (hr == 0 && arg == "-") {
        std::cout << text;
      } else if (hr == 0 && !WriteFile(arg, text.data(), text.size())) {
        return std::cerr << "rehost: cannot write " << arg << "\n", 1;
      }
    } else if (op == "cmd") {
      int answer = doc->OnCommand(static_cast<unsigned>(std::strtoul(arg.c_str(), nullptr, 10)));
      if (answer == 1) std::cout << "cmd " << arg << ": not available\n";
      if (answer == 2) std::cout << "cmd " << arg << ": not a command of the editor\n";
      hr = answer < 0 ? answer : 0;
    } else if (op == "select") {
      if (doc->SelectElement(std::atoi(arg.c_str())) != 0) std::cout << "select " << arg << ": no such element\n";
    } else if (op == "edit") {
      int answer = doc->Edit(arg);
      if (answer == 1) std::cout << "edit " << arg << ": refused\n";
      if (answer == 2) std::cout << "edit " << arg << ": not a request of the editor\n";
      hr = answer < 0 ? answer : 0;
    } else if (op == "saveopen" || op == "itemsopen") {
      size_t n = std::strtoul(arg.c_str(), nullptr, 10);
      if (n == 0 || n > others.size()) return Usage();
      if (op == "itemsopen") {
        std::cout << others[n - 1].doc->Dump();
      } else {
        if (i + 1 >= args.size()) return Usage();
        const std::string& file = args[++i];
        hr = others[n - 1].doc->SaveToFile(bytes);
        if (hr == 0 && !WriteFile(file, bytes.data(), bytes.size()))
          return std::cerr << "rehost: cannot write " << file << "\n", 1;
      }
    } else if (op == "props") {
      window.Print();
    } else if (op == "items") {
      std::cout << doc->Dump();
    } else if (pointerAt || op == "shift" || op == "release" || op == "cancel") {
      int x = 0, y = 0;
      if (pointerAt && std::sscanf(arg.c_str(), "%d,%d", &x, &y) != 2) return Usage();
      const int kind = op == "press" || op == "rpress" ? 0 : pointerAt ? 1 : op == "release" ? 2 : op == "cancel" ? 3 : 4;
      const unsigned flags = op == "rpress" ? 1u : op == "smove" ? 2u : 0u;
      if (doc->OnPointer(kind, x, y, flags) == 2) std::cout << op << ": the editor has no surface\n";
    } else if (op == "window") {
      if (!haveLoaded) return std::cerr << "rehost: window needs a load first\n", 1;
      WindowSessionOptions w;
      std::copy(std::begin(info.clsid), std::end(info.clsid), w.clsid);
      w.platform = site.platform;
      w.name = site.name;
      w.type = site.type;
      w.memflags = site.memflags;
      w.haveBytes = true;
      w.bytes = loaded;
      w.script = arg;
      std::cout.flush();
      rc = RunWindowSession(w);
    } else if (op == "profile") {
      for (const auto& [key, value] : site.profile) std::cout << key << "=" << value << "\n";
    } else {
      return Usage();
    }
    if (hr != 0) {
      std::cout << op << " failed\n";
      rc = 1;
    }
  }
  doc.reset();
  for (OpenDocument& o : others) delete o.doc;
  for (HMODULE m : otherModules) FreeLibrary(m);
  term();
  FreeLibrary(module);
  return rc;
}
