// Tests of the browser document object and the verbs that work on it: its components by id, the
// undo file (a fresh file for each document, removed with it; a directory where none can be made
// leaves the document working after its message), opening and switching databases, the document
// verbs' states and outcomes, and the application verbs that open files, projects and the
// settings sheet.
#include "textview_testkit.h"
#include "viewpup.h"
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apphost.h"
#include "args.h"
#include "brappcom.h"
#include "brappobj.h"
#include "brdoccom.h"
#include "brdocobj.h"
#include "docparser.h"
#include "parsesession.h"
#include "edbuffer.h"
#include "ededit.h"
#include "browcom.h"
#include "hostrec_testkit.h"
#include "keyset.h"
#include "linesrv.h"
#include "ntfyhold.h"
#include "optset.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "projcmds.h"
#include "resblock.h"
#include "srcindex.h"
#include "testutil.h"
#include "verbexec.h"
#include "yield.h"

namespace brdoctest {

namespace ui = pf::uidriver;
namespace dfs = std::filesystem;

// The host folder as the layer's drive C: names it.
std::string DocWinPath(const dfs::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

cModeHostServices* DocHost() {
  auto* host = static_cast<cModeHostServices*>(static_cast<iHostServices*>(GetAppInterface(kIidHostServices)));
  if (host) host->Release();
  return host;
}

// An application object whose temporary directory is `temp`, and the document made in it.
class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    temp = dfs::temp_directory_path() / ("quill-doctemp-" + std::to_string(GetCurrentProcessId()));
    dfs::remove_all(temp);
    dfs::create_directories(temp);
    // Earlier cases of this program may have left the process in a folder they removed; the
    // database's paths are made absolute against the current folder.
    dfs::current_path(temp);
    UseTemp(DocWinPath(temp));
  }
  void TearDown() override {
    delete doc;
    delete app;
    SetEnvironmentVariableA("TMP", nullptr);
    ui::Pump();
    std::error_code ignored;
    dfs::current_path(dfs::temp_directory_path(), ignored);
    dfs::remove_all(temp, ignored);
  }
  void UseTemp(const std::string& dir) { SetEnvironmentVariableA("TMP", dir.c_str()); }
  void Make() {
    app = new cBrowserAppObject(false);
    doc = new cBrowserDocObject;
  }
  size_t TempFiles() const {
    size_t n = 0;
    for (const auto& e : dfs::directory_iterator(temp)) n += e.is_regular_file();
    return n;
  }
  dfs::path temp;
  cBrowserAppObject* app = nullptr;
  cBrowserDocObject* doc = nullptr;
};

TEST_F(DocumentTest, AnswersItsComponentsByIdAndNoOthers) {
  Make();
  const uint16_t kComponents[] = {1, 2, 3, 11, 13, 24, 29, 35, 42};
  // The drop target holds the project commands for its life.
  const uint32_t held = doc->RefCount();
  for (int id = 0; id <= 120; ++id) {
    SCOPED_TRACE("id " + std::to_string(id));
    const bool known = std::find(std::begin(kComponents), std::end(kComponents), id) != std::end(kComponents);
    void* out = reinterpret_cast<void*>(1);
    const uint32_t before = doc->RefCount();
    const int32_t status = doc->QueryInterface(static_cast<uint16_t>(id), &out);
    if (known) {
      EXPECT_EQ(status, kQuillOk);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(doc->RefCount(), before + 1);
      static_cast<iUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(status, kQuillNotAvailable);
      EXPECT_EQ(out, nullptr);
    }
  }
  // The parts answer for one another through the document, and Release to zero keeps it.
  void* index = nullptr;
  ASSERT_EQ(doc->QueryInterface(kIidSourceIndex, &index), kQuillOk);
  void* project = nullptr;
  EXPECT_EQ(static_cast<iUnknown*>(index)->QueryInterface(kIidBrowserParse, &project), kQuillOk);
  EXPECT_NE(project, nullptr);
  static_cast<iUnknown*>(project)->Release();
  static_cast<iUnknown*>(index)->Release();
  EXPECT_EQ(doc->RefCount(), held);
  for (uint32_t i = 0; i <= held; ++i) doc->Release();
  EXPECT_EQ(doc->RefCount(), 0u);
  EXPECT_NE(doc->SourceIndex(), nullptr);
  for (uint32_t i = 0; i < held; ++i) doc->AddRef();

  // The document is the executor's current one, and views find its source index through it.
  EXPECT_EQ(CurrentBrowserDocument(), doc);
  cFindOwnerMsg find;
  EXPECT_EQ(doc->Agent()->HandleMessage(&find), 1);
  EXPECT_EQ(find.owner, static_cast<iUnknown*>(doc->SourceIndex()));
  // The parser options are answered as 35, start from the defaults and keep their fields in the
  // project options (a change through the set is what the project options read).
  void* parser = nullptr;
  EXPECT_EQ(doc->QueryInterface(kIidParserOptions, &parser), kQuillOk);
  EXPECT_EQ(parser, static_cast<void*>(static_cast<iUnknown*>(doc->BrowserOptions())));
  doc->Release();
  sParserOptions fresh;
  doc->BrowserOptions()->GetAll(&fresh);
  EXPECT_STREQ(static_cast<const char*>(fresh.includePath), "");
  EXPECT_EQ(fresh.flags.platform, 5);
  EXPECT_EQ(doc->BrowserOptions()->IsChanged(), 0);
  EXPECT_EQ(doc->BrowserOptions()->SetIncludePath("C:\\inc", 0), 1);
  void* options = nullptr;
  ASSERT_EQ(doc->QueryInterface(kIidSysOptions, &options), kQuillOk);
  auto* manager = static_cast<iOptionManager*>(static_cast<iUnknown*>(options));
  int32_t kind = -1, state = 0, extra = 0;
  auto* kept = static_cast<cStr*>(manager->GetOption(OptionId(15, 1501), &kind, &state, &extra));
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(static_cast<const char*>(*kept), "C:\\inc");
  doc->Release();
  delete doc;
  doc = nullptr;
  EXPECT_EQ(CurrentBrowserDocument(), nullptr);
  // A change of the system options after the document went reaches nothing of it.
  uint32_t value = 3;
  app->SysOptions()->RegisterIntOption(OptionId(12, 1299), &value);
  uint32_t changed = 4;
  app->SysOptions()->SetOption(OptionId(12, 1299), &changed);
}

TEST_F(DocumentTest, EachDocumentMakesItsOwnUndoFileAndRemovesIt) {
  Make();
  EXPECT_TRUE(doc->HasUndoFile());
  EXPECT_TRUE(dfs::exists(temp / "browundo.tmp"));
  // A second document (a second run beside the first) never opens the first one's file.
  dfs::path firstFile = temp / "browundo.tmp";
  std::string before;
  {
    doc->SourceIndex()->UndoLog().BeginGroup("Delete class Shape");
    auto* second = new cBrowserDocObject;
    EXPECT_TRUE(second->HasUndoFile());
    EXPECT_EQ(TempFiles(), 2u);
    EXPECT_FALSE(second->SourceIndex()->GetUndoDescription(nullptr)) << "every document starts without undo";
    EXPECT_TRUE(doc->SourceIndex()->GetUndoDescription(nullptr));
    delete second;
  }
  EXPECT_EQ(TempFiles(), 1u);
  EXPECT_TRUE(dfs::exists(firstFile));
  delete doc;
  doc = nullptr;
  EXPECT_EQ(TempFiles(), 0u);
}

// The document's database tells the message list what it parses, stops at once while the user's
// cancel flag is set (leaving the file unparsed), and marks an entity's lines in the file locks.
TEST_F(DocumentTest, TheDatabaseUsesTheApplicationsMessagesCancelFlagAndFileLocks) {
  Make();
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  {
    std::ofstream out(temp / "a.cpp");
    out << "class Shape\n{\n    int w;\n};\n";
    for (int i = 0; i < 60; i++) out << "int g" << i << ";\n";
  }
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  ASSERT_NE(messages, nullptr);
  const uint32_t before = messages->GetCount();
  cBrFileData* file = dict.AddFile(cStr((temp / "a.cpp").string().c_str()), 0);
  g_yield.m_suspend = 1;
  dict.ParseAll();
  g_yield.m_suspend = 0;
  EXPECT_EQ(dict.FindType("Shape"), nullptr);
  EXPECT_NE(file->status, kBrFileCurrent);
  EXPECT_EQ(messages->GetCount(), before);
  EXPECT_EQ(dict.ParseAll(), 0u);
  cBrType* shape = dict.FindType("Shape");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(messages->GetCount(), before + 1);
  cStr shown;
  messages->FormatEntry(messages->GetCount() - 1, &shown);
  EXPECT_NE(std::string(shown.GetText()).find("Parsing "), std::string::npos) << shown.GetText();
  messages->Release();
  ASSERT_FALSE(shape->GetMembers().empty());
  auto* locks = static_cast<iFileLocks*>(GetAppInterface(kIidFileLocks));
  ASSERT_NE(locks, nullptr);
  const cFileSpec spec(cFileSpec::kFile, file->name.GetText());
  auto* entity = new cBrMemberEntity(&doc->SourceIndex()->Writers(), shape->GetMembers().front());
  entity->AddRef();
  entity->MarkLines(1);
  EXPECT_TRUE(locks->IsLocked(spec));
  entity->MarkLines(0);
  EXPECT_FALSE(locks->IsLocked(spec));
  entity->Release();
  locks->Release();
}

// A sink that keeps the file events the application's holder passed on.
class cEventRecorder final : public cNotifySinkBase {
 public:
  int32_t OnEvent(intptr_t kind, intptr_t path, intptr_t code) override {
    seen.push_back(std::to_string(kind) + " " + reinterpret_cast<const char*>(path) + " " + std::to_string(code));
    return kQuillOk;
  }
  std::vector<std::string> seen;
  // The replay-failure notices among them (code 3); the file lock an undo takes while it changes a
  // file announces itself too (codes 4 and 5).
  std::vector<std::string> Failures() const {
    std::vector<std::string> out;
    for (const std::string& e : seen)
      if (e.size() > 2 && e.compare(e.size() - 2, 2, " 3") == 0) out.push_back(e);
    return out;
  }
};

// File events reach the database through the application's own holder, named as the rest of the
// system names files (Windows paths, any case); only the events that concern a parse mark a file.
TEST_F(DocumentTest, FileEventsOfTheApplicationReachTheDatabase) {
  Make();
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  for (const char* name : {"a.cpp", "b.cpp"}) std::ofstream(temp / name) << "class " << name[0] << "x { int m; };\n";
  cBrFileData* a = dict.AddFile(cStr((temp / "a.cpp").string().c_str()), 0);
  cBrFileData* b = dict.AddFile(cStr((temp / "b.cpp").string().c_str()), 0);
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  ASSERT_NE(holder, nullptr);
  std::string upperA = DocWinPath(temp / "A.CPP");
  const std::string winB = DocWinPath(temp / "b.cpp");
  struct sCase {
    intptr_t kind;
    std::string path;
    intptr_t code;
    bool aMarked, bMarked;
  } cases[] = {
      {1, upperA, 1, true, false},  {1, winB, 3, false, true},   {1, winB, 0, false, true},
      {0, upperA, 1, false, false}, {1, upperA, 2, false, false}, {1, upperA, 4, false, false},
      {1, upperA, 5, false, false}, {1, DocWinPath(temp / "c.cpp"), 1, false, false},
      {1, "C:\\no\\such\\folder\\a.cpp", 0, false, false}};
  for (const sCase& c : cases) {
    ASSERT_EQ(dict.ParseAll(), 0u);
    ASSERT_EQ(a->status, kBrFileCurrent);
    ASSERT_EQ(b->status, kBrFileCurrent);
    holder->BroadcastEvent(c.kind, reinterpret_cast<intptr_t>(c.path.c_str()), c.code);
    EXPECT_EQ(a->status != kBrFileCurrent, c.aMarked) << c.kind << " " << c.path << " " << c.code;
    EXPECT_EQ(b->status != kBrFileCurrent, c.bMarked) << c.kind << " " << c.path << " " << c.code;
  }
  // A save announced while the file's editor buffer is saving it keeps the parse and takes the
  // file's new time stamp; the same save from a buffer that is not saving marks it. (The change
  // of a.cpp announced above is dropped first: saved, it would be parsed again.)
  holder->BroadcastEvent(1, reinterpret_cast<intptr_t>(upperA.c_str()), 3);
  ASSERT_EQ(dict.ParseAll(), 0u);
  dfs::last_write_time(temp / "a.cpp", dfs::last_write_time(temp / "a.cpp") + std::chrono::seconds(10));
  cEditBuffer* buffer = linesrv::OpenBuffer(upperA);
  ASSERT_NE(buffer, nullptr);
  buffer->SetFlag(kBufSaving, true);
  holder->BroadcastEvent(1, reinterpret_cast<intptr_t>(upperA.c_str()), 0);
  EXPECT_EQ(a->status, kBrFileCurrent);
  EXPECT_EQ(a->stamp, dict.DiskStamp(a));
  EXPECT_FALSE(dict.AnyOutOfDate(false));
  buffer->SetFlag(kBufSaving, false);
  holder->BroadcastEvent(1, reinterpret_cast<intptr_t>(upperA.c_str()), 0);
  EXPECT_NE(a->status, kBrFileCurrent);
  linesrv::ReleaseBuffer(buffer);
  // The document's sink leaves the holder with the document: a later event reaches nothing.
  delete doc;
  doc = nullptr;
  holder->BroadcastEvent(1, reinterpret_cast<intptr_t>(upperA.c_str()), 1);
  holder->Release();
}

// An editor buffer's life as the application's holder passes it on: its kind and full Windows
// path with 1 at the first change after a load or after its changes were dropped, 0 for a save
// (announced while the buffer is saving), 3 for dropped changes, 6 when it closes.
TEST_F(DocumentTest, EditorBuffersAnnounceTheirFileEventsToTheApplication) {
  Make();
  std::ofstream(temp / "e.cpp") << "int e;\n";
  const std::string win = DocWinPath(temp / "e.cpp");
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  ASSERT_NE(holder, nullptr);
  // Each event with whether the buffer was saving when it was heard.
  struct cSavingRecorder final : cNotifySinkBase {
    int32_t OnEvent(intptr_t kind, intptr_t path, intptr_t code) override {
      const char* name = reinterpret_cast<const char*>(path);
      cEditBuffer* b = linesrv::FindBuffer(name);
      seen.push_back(std::to_string(kind) + " " + name + " " + std::to_string(code) +
                     (b && b->Has(kBufSaving) ? " saving" : ""));
      return kQuillOk;
    }
    std::vector<std::string> seen;
  } recorder;
  holder->Advise(&recorder);
  cEditBuffer* buffer = linesrv::OpenBuffer(win);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->Path(), win);
  auto type = [&](const char* text) {
    ASSERT_TRUE(ededit::InsertChars(*buffer, 0, 0, text, static_cast<uint32_t>(std::strlen(text))));
    buffer->NoteChange();
  };
  const std::string prefix = "1 " + win + " ";
  struct sStep {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;
  } steps[] = {
      {"loaded", [] {}, {}},
      {"first change", [&] { type("a"); }, {prefix + "1"}},
      {"second change", [&] { type("b"); }, {}},
      {"saved", [&] { ASSERT_TRUE(buffer->SaveBuffer()); }, {prefix + "0 saving"}},
      {"saved again, unmodified", [&] { ASSERT_TRUE(buffer->SaveBuffer()); }, {}},
      // A save, a load or dropped changes leave the buffer clean for the listeners: the next
      // change is news to them.
      {"changed after a save", [&] { type("c"); }, {prefix + "1"}},
      {"changes dropped", [&] { buffer->ResetModified(); }, {prefix + "3"}},
      {"unmodified, dropped again", [&] { buffer->ResetModified(); }, {}},
      {"changed after the drop", [&] { type("d"); }, {prefix + "1"}},
      {"reloaded with changes", [&] { ASSERT_TRUE(buffer->Reload()); }, {prefix + "3"}},
      {"changed after the reload", [&] { type("e"); }, {prefix + "1"}},
      {"closed with changes", [&] { linesrv::ReleaseBuffer(buffer); }, {prefix + "3", prefix + "6"}},
  };
  for (const sStep& step : steps) {
    recorder.seen.clear();
    step.act();
    EXPECT_EQ(recorder.seen, step.heard) << step.what;
  }
  // A buffer closed clean is only announced closed.
  buffer = linesrv::OpenBuffer(win);
  ASSERT_NE(buffer, nullptr);
  recorder.seen.clear();
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(recorder.seen, std::vector<std::string>{prefix + "6"});
  holder->Unadvise(&recorder);
  holder->Release();
}

// Save As: the buffer leaves its old name as a closing buffer does (its changes dropped there,
// then closed), and under the new name its change and save are news; a refused Save As that goes
// back to the old name does the same the other way.
TEST_F(DocumentTest, SaveAsClosesTheOldNameForTheListeners) {
  Make();
  std::ofstream(temp / "o.cpp") << "int o;\n";
  const std::string oldName = DocWinPath(temp / "o.cpp"), newName = DocWinPath(temp / "n.cpp");
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  ASSERT_NE(holder, nullptr);
  cEventRecorder recorder;
  holder->Advise(&recorder);
  cEditBuffer* buffer = linesrv::OpenBuffer(oldName);
  ASSERT_NE(buffer, nullptr);
  const std::string o = "1 " + oldName + " ", n = "1 " + newName + " ";
  struct sStep {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;
  } steps[] = {
      {"changed", [&] { buffer->SetModified(true); }, {o + "1"}},
      {"renamed with changes", [&] { ASSERT_TRUE(linesrv::RenameBuffer(buffer, newName)); }, {o + "3", o + "6"}},
      {"modified under the new name", [&] { buffer->SetModified(true); }, {n + "1"}},
      {"renamed back (refused)", [&] { ASSERT_TRUE(linesrv::RenameBuffer(buffer, oldName)); }, {n + "3", n + "6"}},
      {"modified again", [&] { buffer->SetModified(true); }, {o + "1"}},
      {"renamed and saved", [&] {
         ASSERT_TRUE(linesrv::RenameBuffer(buffer, newName));
         buffer->SetModified(true);
         ASSERT_TRUE(buffer->SaveBuffer());
       }, {o + "3", o + "6", n + "1", n + "0"}},
      {"renamed clean", [&] { ASSERT_TRUE(linesrv::RenameBuffer(buffer, oldName)); }, {n + "6"}},
      {"renamed to its own name in other case", [&] {
         std::string upper = oldName;
         for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
         ASSERT_TRUE(linesrv::RenameBuffer(buffer, upper));
       }, {}},
  };
  for (const sStep& step : steps) {
    recorder.seen.clear();
    step.act();
    EXPECT_EQ(recorder.seen, step.heard) << step.what;
  }
  linesrv::ReleaseBuffer(buffer);
  holder->Unadvise(&recorder);
  holder->Release();
}

// The database hears what the editor does to a file it parsed: a change marks the file, a save
// made by the editor keeps a fresh parse and takes the file's new time stamp, and a buffer closed
// with unsaved changes marks the file again.
TEST_F(DocumentTest, SavesThroughTheEditorReachTheDatabase) {
  Make();
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  std::ofstream(temp / "s.cpp") << "class Sx { int m; };\n";
  // The file is older than any save made now, so a save moves its stamp.
  dfs::last_write_time(temp / "s.cpp", dfs::last_write_time(temp / "s.cpp") - std::chrono::seconds(60));
  cBrFileData* s = dict.AddFile(cStr((temp / "s.cpp").string().c_str()), 0);
  ASSERT_EQ(dict.ParseAll(), 0u);
  ASSERT_EQ(s->status, kBrFileCurrent);
  cEditBuffer* buffer = linesrv::OpenBuffer(DocWinPath(temp / "s.cpp"));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(s->status, kBrFileCurrent);
  ASSERT_TRUE(ededit::InsertChars(*buffer, 0, 0, "// ", 3));
  buffer->NoteChange();
  EXPECT_NE(s->status, kBrFileCurrent);
  // The parse reads the disk's text, without the change; saved, the change is parsed again.
  ASSERT_EQ(dict.ParseAll(), 0u);
  ASSERT_TRUE(buffer->SaveBuffer());
  EXPECT_NE(s->status, kBrFileCurrent);
  dfs::last_write_time(temp / "s.cpp", dfs::last_write_time(temp / "s.cpp") - std::chrono::seconds(60));
  ASSERT_EQ(dict.ParseAll(), 0u);
  // A change the writers make keeps the parse when it is saved; the file takes its new stamp.
  const auto parsedStamp = s->stamp;
  dict.writerSplicing = 1;
  ASSERT_TRUE(ededit::InsertChars(*buffer, 0, 0, "// ", 3));
  buffer->NoteChange();
  dict.writerSplicing = 0;
  EXPECT_EQ(s->status, kBrFileCurrent);
  ASSERT_TRUE(buffer->SaveBuffer());
  EXPECT_EQ(s->status, kBrFileCurrent);
  EXPECT_NE(s->stamp, parsedStamp);
  EXPECT_EQ(s->stamp, dict.DiskStamp(s));
  EXPECT_FALSE(dict.AnyOutOfDate(false));
  // A change after a save is announced again; left unsaved when the buffer closes, it is
  // dropped: the file is read again.
  ASSERT_TRUE(ededit::InsertChars(*buffer, 0, 0, "x", 1));
  buffer->NoteChange();
  EXPECT_NE(s->status, kBrFileCurrent);
  ASSERT_EQ(dict.ParseAll(), 0u);
  linesrv::ReleaseBuffer(buffer);
  EXPECT_NE(s->status, kBrFileCurrent);
}

// The places the database keeps in a file: the class's own and its members' declarations.
std::vector<std::string> PlacesOf(cBrDictionary& dict, const char* name) {
  std::vector<std::string> out;
  cBrType* t = dict.FindType(name);
  if (!t) return out;
  auto put = [&](const char* what, const sExtent& e) {
    out.push_back(std::string(what) + " " + std::to_string(e.start) + "+" + std::to_string(e.length));
  };
  put("class", t->classExtent);
  put("name", t->nameExtent);
  for (cBrSymbol* m : t->GetMembers()) {
    put(m->GetName().GetText(), m->extent);
    for (cBrSymbolDecl* d : m->declarations) put("decl", d->extent);
  }
  return out;
}

// Trailing blanks the editor drops as it saves a parsed file move the database's places with the
// text, line ends counted as the file has them, so the parse it keeps after the save is the one a
// fresh parse of the saved file gives; a file the database does not know gets no listener.
TEST_F(DocumentTest, BlanksTheEditorTrimsOnSaveMoveTheDatabasesPlaces) {
  Make();
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(std::strlen(eol) == 1 ? "LF" : "CR-LF");
    const dfs::path file = temp / (std::strlen(eol) == 1 ? "t.cpp" : "w.cpp");
    const std::string cls = std::strlen(eol) == 1 ? "Tx" : "Wx";
    std::ofstream(file, std::ios::binary) << "int g;  " << eol << "class " << cls << "  \t" << eol << "    {   "
                                          << eol << "    int a;\t " << eol << "    int b(int x);  " << eol
                                          << "    };" << eol;
    dfs::last_write_time(file, dfs::last_write_time(file) - std::chrono::seconds(60));
    cBrFileData* f = dict.AddFile(cStr(file.string().c_str()), 0);
    ASSERT_EQ(dict.ParseAll(), 0u);
    cEditBuffer* buffer = linesrv::OpenBuffer(DocWinPath(file));
    ASSERT_NE(buffer, nullptr);
    buffer->SetModified(true);
    ASSERT_EQ(dict.ParseAll(), 0u);
    ASSERT_TRUE(buffer->SaveBuffer());
    // Saved after a change the user made, the file is to be parsed again; until then the places
    // the database keeps follow the blanks the save dropped.
    ASSERT_EQ(f->status, kBrFileOutOfDate);
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(saved.find(" " + std::string(eol)), std::string::npos) << saved;
    const std::vector<std::string> kept = PlacesOf(dict, cls.c_str());
    ASSERT_GE(kept.size(), 4u);
    f->status = kBrFileOutOfDate;
    ASSERT_EQ(dict.ParseAll(), 0u);
    EXPECT_EQ(kept, PlacesOf(dict, cls.c_str()));
    linesrv::ReleaseBuffer(buffer);
  }
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  ASSERT_NE(holder, nullptr);
  iNotifySet* none = nullptr;
  const std::string stranger = DocWinPath(temp / "stranger.cpp");
  holder->Collect(1, reinterpret_cast<intptr_t>(stranger.c_str()), &none);
  EXPECT_EQ(none, nullptr);
  holder->Release();
}

// Calls slot `n` of an interface as another module does: through its table, the object first.
template <class R, class... A>
R CallSlot(void* object, int n, A... args) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<R (*)(void*, A...)>(table[n])(object, args...);
}

// The document's interface 2 is the source index's table: each slot where other modules call it.
TEST_F(DocumentTest, TheSourceIndexAnswersItsOperationsSlotBySlot) {
  Make();
  void* index = nullptr;
  ASSERT_EQ(doc->QueryInterface(kIidSourceIndex, &index), kQuillOk);
  ASSERT_NE(index, nullptr);
  static_cast<iUnknown*>(index)->Release();
  EXPECT_NE(CallSlot<const sAgentMessageMap*>(index, 4), nullptr);
  const std::string path = (temp / "slots.bro").string();
  EXPECT_EQ(CallSlot<uint32_t>(index, 17, path.c_str(), 0), 0u);
  EXPECT_STREQ(CallSlot<const char*>(index, 18), path.c_str());
  EXPECT_EQ(CallSlot<int32_t>(index, 21), 0);
  sParseTarget target{};
  target.kind = 7;
  EXPECT_EQ(CallSlot<uint32_t>(index, 24, static_cast<const sParseTarget*>(&target), static_cast<const char*>("A;B=1")), 0u);
  EXPECT_EQ(CallSlot<int32_t>(index, 30), 0);
  target.kind = 5;
  CallSlot<uint32_t>(index, 24, static_cast<const sParseTarget*>(&target), static_cast<const char*>(nullptr));
  EXPECT_EQ(CallSlot<int32_t>(index, 30), 1);
  EXPECT_EQ(CallSlot<uint32_t>(index, 22, static_cast<const char*>("inc1; inc2"), 0), 0u);
  EXPECT_EQ(doc->SourceIndex()->Dictionary().includePath, (std::vector<std::string>{"inc1", "inc2"}));
  // The slots with no operation of their own.
  for (int n : {9, 10, 11, 12}) {
    void* out = &index;
    EXPECT_EQ(CallSlot<uint32_t>(index, n, &out), 0x80000001u) << n;
    EXPECT_EQ(out, nullptr) << n;
  }
  for (int n : {25, 26, 27, 28}) EXPECT_EQ(CallSlot<uint32_t>(index, n), 0u) << n;
  // Lists by kind, and every class.
  iEntityList* list = nullptr;
  EXPECT_EQ(CallSlot<uint32_t>(index, 5, 2, &list), 0x80000001u);
  ASSERT_EQ(CallSlot<uint32_t>(index, 5, 0, &list), 0u);
  ASSERT_NE(list, nullptr);
  list->Release();
  list = nullptr;
  ASSERT_EQ(CallSlot<uint32_t>(index, 31, &list), 0u);
  ASSERT_NE(list, nullptr);
  list->Release();
  // Undo groups by name.
  EXPECT_EQ(CallSlot<uint32_t>(index, 14, static_cast<const char*>("Rename")), 0u);
  EXPECT_STREQ(CallSlot<const char*>(index, 15), "Rename");
  EXPECT_EQ(CallSlot<uint32_t>(index, 16), 0u);
  EXPECT_EQ(CallSlot<const char*>(index, 15), nullptr);
  // A save makes the file the path named; then nothing is left to save.
  doc->SourceIndex()->Dictionary().AddFile(cStr((temp / "x.cpp").string().c_str()), 0);
  EXPECT_EQ(CallSlot<int32_t>(index, 20), 1);
  EXPECT_EQ(CallSlot<uint32_t>(index, 19), 0u);
  EXPECT_TRUE(dfs::exists(path));
  EXPECT_EQ(CallSlot<int32_t>(index, 20), 0);
  EXPECT_EQ(CallSlot<uint32_t>(index, 29), 0u);
}

// An undo that cannot put a file's text back tells the application (the file's Windows name and
// 3), and the database itself hears it and reparses the file; an undo that works tells no failure.
TEST_F(DocumentTest, AnUndoThatCannotRestoreAFileTellsTheApplication) {
  Make();
  cBrDictionary& dict = doc->SourceIndex()->Dictionary();
  std::ofstream(temp / "a.cpp") << "class Ax { int m; };\n";
  std::ofstream(temp / "b.cpp") << "class Bx { int m; };\n";
  cBrFileData* a = dict.AddFile(cStr((temp / "a.cpp").string().c_str()), 0);
  ASSERT_EQ(dict.ParseAll(), 0u);
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolder));
  ASSERT_NE(holder, nullptr);
  cEventRecorder recorder;
  holder->Advise(&recorder);
  cBrUndoLog& log = doc->SourceIndex()->UndoLog();
  ASSERT_TRUE(log.IsOpen());
  log.BeginGroup("Edit");
  ASSERT_TRUE(BrWriteSpliceUndo(log, cStr((temp / "b.cpp").string().c_str()), 0, 5, cStr("CLASS")));
  EXPECT_TRUE(log.UndoGroup());
  EXPECT_TRUE(recorder.Failures().empty()) << testing::PrintToString(recorder.seen);
  std::ifstream in(temp / "b.cpp");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 8), "CLASS Bx");
  log.BeginGroup("Edit");
  ASSERT_TRUE(BrWriteSpliceUndo(log, a->name, 0, 5, cStr("CLASS")));
  dfs::remove_all(temp / "a.cpp");
  EXPECT_FALSE(log.UndoGroup());
  ASSERT_EQ(recorder.Failures().size(), 1u) << testing::PrintToString(recorder.seen);
  EXPECT_EQ(recorder.Failures()[0], "1 " + DocWinPath(temp / "a.cpp") + " 3");
  EXPECT_NE(a->status, kBrFileCurrent);
  holder->Unadvise(&recorder);
  holder->Release();
}

std::vector<std::string> g_projectCalls;
int DocAddToProject(const char* path, int flag) {
  g_projectCalls.push_back(std::string("add ") + path + " " + std::to_string(flag));
  return 0;
}
int DocRemoveFromProject(const char* path) {
  g_projectCalls.push_back(std::string("remove ") + path);
  return 0;
}

// Hosted, the files the writers put classes into join the main program's project, and the files
// the browser added that the file set drops leave it, each under its Windows name.
TEST_F(DocumentTest, FilesTheBrowserAddsAndDropsReachTheHostsProject) {
  hostkit::cScope host;
  hostkit::g_host.record.pfnAddFileToProject = reinterpret_cast<FARPROC>(DocAddToProject);
  hostkit::g_host.record.pfnRemoveProjectEntry = reinterpret_cast<FARPROC>(DocRemoveFromProject);
  g_projectCalls.clear();
  app = new cBrowserAppObject(true);
  doc = new cBrowserDocObject;
  cSourceIndex* index = doc->SourceIndex();
  std::ofstream(temp / "main.cpp") << "#include \"Shape.h\"\nint main() { return 0; }\n";
  std::ofstream(temp / "Shape.h") << "class Shape { int w; };\n";
  index->Dictionary().AddFile(cStr((temp / "main.cpp").string().c_str()), 0);
  ASSERT_EQ(index->Dictionary().ParseAll(), 0u);
  ASSERT_NE(index->Dictionary().FindFile((temp / "Shape.h").string().c_str()), nullptr);
  ASSERT_TRUE(index->Writers().projectFileAdded);
  index->Writers().projectFileAdded(DocWinPath(temp / "Circle.h"), 1);
  iSrcFileList* files = nullptr;
  ASSERT_EQ(index->Index().GetFileSet(&files), kBrIndexOk);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->RemoveImplicitFiles(0), 0);
  files->Release();
  EXPECT_EQ(index->Dictionary().FindFile((temp / "Shape.h").string().c_str()), nullptr);
  EXPECT_EQ(g_projectCalls, (std::vector<std::string>{"add " + DocWinPath(temp / "Circle.h") + " 1",
                                                      "remove " + DocWinPath(temp / "Shape.h")}));
  delete doc;
  doc = nullptr;
  HMODULE bridge = GetModuleHandleA("liaison");
  if (auto destroy = bridge ? reinterpret_cast<void (*)()>(GetProcAddress(bridge, "DestroyLiaison")) : nullptr) destroy();
  delete app;
  app = nullptr;
}

// The class wizard is told the database's path when one is made or read, and that the database
// went before another one is read and when it is closed.
TEST_F(DocumentTest, TheClassWizardFollowsTheDatabasesProject) {
  Make();
  char prior[MAX_PATH] = {};
  const bool hadLog = GetEnvironmentVariableA("ATRIUM_STANDIN_LOG", prior, sizeof prior) > 0;
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", DocWinPath(temp / "trace.log").c_str());
  const std::string db = DocWinPath(temp / "project.bro");
  cSourceIndex* index = doc->SourceIndex();
  EXPECT_EQ(index->ReadDatabase(db.c_str(), 1), kQuillOk);
  EXPECT_EQ(index->ReadDatabase(db.c_str(), 1), kQuillOk);
  EXPECT_EQ(index->ReadDatabase(nullptr, 1), kQuillOk);
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", hadLog ? prior : nullptr);
  std::ifstream in(temp / "trace.log");
  std::vector<std::string> told;
  for (std::string line; std::getline(in, line);)
    if (line.find("class wizard: project") != std::string::npos) told.push_back(line);
  const std::string opened = "quill: class wizard: project \"" + db + "\"";
  const std::string closed = "quill: class wizard: project closed";
  EXPECT_EQ(told, (std::vector<std::string>{opened, closed, opened, closed}));
}

TEST_F(DocumentTest, WithoutAnUndoFileTheDocumentStillOpensAfterItsMessage) {
  // Nothing can be created in the process table's folder, whoever runs the test.
  UseTemp("C:\\proc");
  int shown = 0;
  ui::AnswerMessageBox("Browser", "Can't create undo file", [&](const std::string&, const std::string&, UINT type) {
    ++shown;
    EXPECT_EQ(type & 0x0F, static_cast<UINT>(MB_OK));
    return IDOK;
  });
  Make();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(doc->HasUndoFile());
  void* project = nullptr;
  EXPECT_EQ(doc->QueryInterface(kIidBrowserParse, &project), kQuillOk);
  static_cast<iUnknown*>(project)->Release();
  cVerbSet set(203, CommtoolModule(), DocumentVerbHandlers());
  cVerbRequest state;
  state.kind = 3;
  state.verbId = 209;
  set.Process(&state, &set);
  EXPECT_EQ(state.result, 1u);
  EXPECT_STREQ(state.text.GetText(), "Can't Und&o Global");
}

TEST_F(DocumentTest, DatabaseCommandsCheckTheirPathAndTheBusyState) {
  Make();
  auto* commands = static_cast<iAppCommands*>(GetAppInterface(kIidAppCommands));
  ASSERT_NE(commands, nullptr);
  EXPECT_EQ(commands->OpenDatabase(nullptr), kQuillOutOfRange);
  EXPECT_EQ(commands->SwitchDatabase(nullptr), kQuillOutOfRange);
  const std::string db = DocWinPath(temp / "project.bro");
  // Busy: nothing read, nothing applied.
  DocHost()->SetMode(kModeParsing);
  // The parser options as a user left them: an open keeps them (applied as they are), a switch to
  // another database starts them from the defaults again.
  auto includePath = [&] {
    cStr text;
    doc->BrowserOptions()->GetIncludePath(&text, nullptr);
    return std::string(static_cast<const char*>(text));
  };
  doc->BrowserOptions()->SetIncludePath("C:\\inc", 0);
  EXPECT_EQ(commands->OpenDatabase(db.c_str()), kQuillFailed);
  DocHost()->ClearMode(kModeParsing);
  EXPECT_EQ(commands->OpenDatabase(db.c_str()), kQuillOk);
  EXPECT_EQ(includePath(), "C:\\inc");
  EXPECT_TRUE(doc->SourceIndex()->Dictionary().IsOpen());
  EXPECT_EQ(commands->SwitchDatabase(db.c_str()), kQuillOk);
  EXPECT_EQ(includePath(), "");
  // A database that cannot be made fails the switch, which still applies the options.
  doc->BrowserOptions()->SetIncludePath("C:\\inc", 0);
  EXPECT_EQ(commands->SwitchDatabase("C:\\proc\\none\\project.bro"), kQuillFailed);
  EXPECT_EQ(includePath(), "");
  iUnknown* project = nullptr;
  EXPECT_EQ(commands->GetProjectCommands(&project), kQuillOk);
  EXPECT_NE(project, nullptr);
  project->Release();
  delete doc;
  doc = nullptr;
  EXPECT_EQ(commands->GetProjectCommands(&project), kQuillNotAvailable);
  EXPECT_EQ(project, nullptr);
  commands->Release();
}

// Runs a verb of a set (kind 1, or 3 for its state), with `arg` as its one string argument when
// given; answers the result.
uint32_t DocRun(cVerbSet& set, uint16_t verb, uint32_t kind = 1, const char* arg = nullptr, cStr* text = nullptr,
                int* argsAfter = nullptr) {
  cVerbRequest request;
  request.kind = kind;
  request.verbId = verb;
  cArgs* given = nullptr;
  if (arg) {
    given = new cArgs;
    given->AddString(arg);
    request.args = given;
  }
  set.Process(&request, &set);
  if (text) *text = request.text;
  if (argsAfter) *argsAfter = request.args ? request.args->GetCount() : -1;
  if (request.args != given) delete request.args;
  delete given;
  return request.result;
}

struct StateCase {
  uint32_t set;
  uint16_t verb;
  uint32_t mode;
  uint32_t expected;
};

// Mode word 1 is a parse, 2 other cancellable work, 3 both.
const StateCase kStateCases[] = {
    {203, 201, 0, 2}, {203, 201, 1, 1}, {203, 202, 2, 1}, {203, 210, 1, 1}, {203, 210, 0, 2},
    {203, 203, 1, 2}, {203, 204, 3, 2}, {203, 139, 1, 2}, {203, 140, 2, 2}, {203, 205, 1, 2},
    {203, 206, 0, 1}, {203, 206, 1, 1},
    {201, 101, 0, 2}, {201, 101, 1, 2}, {201, 101, 2, 1}, {201, 101, 3, 2}, {201, 102, 2, 1}, {201, 102, 3, 2},
    {201, 103, 0, 2}, {201, 103, 1, 1}, {201, 104, 2, 1}, {201, 104, 0, 2}, {201, 141, 1, 1}, {201, 141, 0, 2},
    {201, 148, 1, 2},
    {200, 22, 0, 2}, {200, 18, 0, 1}, {200, 19, 1, 1}, {200, 21, 0, 1},
};

TEST_F(DocumentTest, VerbStatesFollowTheModeWord) {
  Make();
  cVerbSet classBrowser(200, CommtoolModule(), ClassBrowserVerbHandlers());
  cVerbSet application(201, CommtoolModule(), AppVerbHandlers());
  cVerbSet document(203, CommtoolModule(), DocumentVerbHandlers());
  for (const StateCase& c : kStateCases) {
    SCOPED_TRACE("verb " + std::to_string(c.verb) + " mode " + std::to_string(c.mode));
    DocHost()->ClearMode(~0u);
    DocHost()->SetMode(c.mode);
    cVerbSet& set = c.set == 200 ? classBrowser : c.set == 201 ? application : document;
    EXPECT_EQ(DocRun(set, c.verb, 3), c.expected);
  }
  DocHost()->ClearMode(~0u);
  // Undo's menu text names the change that can be undone.
  cStr text;
  doc->SourceIndex()->UndoLog().BeginGroup("Delete class Shape");
  EXPECT_EQ(DocRun(document, 209, 3, nullptr, &text), 2u);
  EXPECT_STREQ(text.GetText(), "Und&o Delete class Shape");
  // Build does nothing when run by its id.
  EXPECT_EQ(DocRun(document, 206), 2u);
}

TEST_F(DocumentTest, VerbsWithArgumentsRunWithoutAsking) {
  Make();
  cVerbSet document(203, CommtoolModule(), DocumentVerbHandlers());
  cVerbSet application(201, CommtoolModule(), AppVerbHandlers());
  ui::DialogSession session;
  // AddFile names its file: added, and the parse session's busy state is over afterwards.
  EXPECT_EQ(DocRun(document, 201, 1, "C:\\src\\shape.h"), 2u);
  EXPECT_NE(doc->SourceIndex()->Dictionary().FindFile("C:\\src\\shape.h"), nullptr);
  EXPECT_EQ(DocHost()->GetMode(), 0u);
  // SaveProject of a project never saved: the name the macro gives.
  void* out = nullptr;
  ASSERT_EQ(doc->QueryInterface(kIidBrowserParse, &out), kQuillOk);
  auto* project = static_cast<iProjectCommands*>(out);
  project->Release();
  const std::string savedName = DocWinPath(temp / "shapes.bro");
  EXPECT_EQ(DocRun(document, 207, 1, savedName.c_str()), 2u);
  cStr name;
  project->GetFileName(&name);
  EXPECT_STREQ(name.GetText(), savedName.c_str());
  // NewProject closes it again; a save under an empty name fails with its message.
  EXPECT_EQ(DocRun(application, 103), 2u);
  project->GetFileName(&name);
  EXPECT_STREQ(name.GetText(), "");
  int failures = 0;
  ui::AnswerMessageBox("Browser", "Project save failed", [&](const std::string&, const std::string&, UINT) {
    ++failures;
    return IDOK;
  });
  EXPECT_EQ(DocRun(document, 207, 1, ""), 1u);
  EXPECT_EQ(failures, 1);
  // OpenProject from a macro: no dialog; a database that cannot be made fails with its message.
  int openFailures = 0;
  ui::AnswerMessageBox("Browser", "Project open failed", [&](const std::string&, const std::string&, UINT) {
    ++openFailures;
    return IDOK;
  });
  EXPECT_EQ(DocRun(application, 104, 1, DocWinPath(temp / "p.bro").c_str()), 2u);
  // The database saved before went under the name it was saved as, with the file it holds
  // (the open of p.bro closed it).
  {
    cBrDictionary saved;
    ASSERT_TRUE(saved.Open(savedName.c_str(), 3));
    ASSERT_TRUE(saved.Load(false));
    EXPECT_NE(saved.FindFile("C:\\src\\shape.h"), nullptr);
  }
  EXPECT_EQ(DocRun(application, 104, 1, "C:\\proc\\none\\p.bro"), 1u);
  EXPECT_EQ(openFailures, 1);
  // OpenText from a macro opens the named file at once, in a text window.
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  EXPECT_EQ(DocRun(application, 102, 1, DocWinPath(temp / "a.cpp").c_str()), 2u);
  EXPECT_TRUE(session.Unanswered().empty());
  CloseTextWindows();
  SetPopupFrameFactory(nullptr);
}

TEST_F(DocumentTest, PromptingVerbsCancelledLeaveTheirNewListEmpty) {
  Make();
  cVerbSet application(201, CommtoolModule(), AppVerbHandlers());
  cVerbSet document(203, CommtoolModule(), DocumentVerbHandlers());
  struct PromptCase {
    cVerbSet* set;
    uint16_t verb;
    const char* dialog;
  };
  const PromptCase cases[] = {
      {&application, 102, "Open"}, {&application, 104, "Open"}, {&document, 201, "Add Project Files"}, {&document, 207, "Save As"}};
  for (const PromptCase& c : cases) {
    SCOPED_TRACE("verb " + std::to_string(c.verb));
    ui::DialogSession session;
    int asked = 0;
    ui::AnswerDialog(c.dialog, [&](HWND dlg) {
      ++asked;
      ui::ClickItem(dlg, IDCANCEL);
    });
    int argsAfter = -2;
    EXPECT_EQ(DocRun(*c.set, c.verb, 1, nullptr, nullptr, &argsAfter), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(argsAfter, 0);
  }
}

TEST_F(DocumentTest, OpenTextAsksForTheFileOnceAndOpensTheOneChosen) {
  Make();
  cVerbSet application(201, CommtoolModule(), AppVerbHandlers());
  const std::string path = DocWinPath(temp / "chosen.cpp");
  std::ofstream(temp / "chosen.cpp", std::ios::binary) << "int chosen;\r\n";
  SetPopupFrameFactory(cPopupFrame::MakeForView, cPopupFrame::FinishForView);
  ui::DialogSession session;
  int asked = 0;
  ui::AnswerDialog("Open", [&](HWND dlg) {
    ++asked;
    HWND combo = GetDlgItem(dlg, 1152);
    HWND name = combo ? GetDlgItem(combo, 1001) : nullptr;
    SetWindowTextA(name ? name : combo, path.c_str());
    ui::ClickItem(dlg, IDOK);
  });
  int argsAfter = -2;
  EXPECT_EQ(DocRun(application, 102, 1, nullptr, nullptr, &argsAfter), 2u);
  // One dialog: the buffer commands' own; the file is open in a buffer and its name recorded.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(argsAfter, 1);
  cEditBuffer* opened = linesrv::FindBuffer(path);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Lines().First()->Text(), "int chosen;");
  EXPECT_TRUE(session.Unanswered().empty());
  CloseTextWindows();
  SetPopupFrameFactory(nullptr);
}

TEST_F(DocumentTest, OptionVerbsOpenTheSheetOverTheApplicationsOptionSets) {
  Make();
  // The application's option sets are real sets, each of its own id.
  for (uint16_t id : {kIidMemberOptions, kIidClassOptions, kIidHierOptions}) {
    iOptionSet* set = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(id)));
    ASSERT_NE(set, nullptr) << id;
    EXPECT_EQ(set->GetSetId(), id);
    set->Release();
  }
  cVerbSet application(201, CommtoolModule(), AppVerbHandlers());
  for (int button : {IDCANCEL, IDOK}) {
    ui::DialogSession session;
    int shown = 0;
    ui::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      ++shown;
      ui::ClickItem(dlg, button);
    });
    EXPECT_EQ(DocRun(application, 116), button == IDCANCEL ? 1u : 2u);
    EXPECT_EQ(shown, 1);
  }
}

// The key names of the library's table name the modifiers before the key they hold down.
TEST(KeyNameTableTest, ModifiersComeBeforeTheirKey) {
  cResBlock names(100, CommtoolModule());
  const void* data = names.Lock();
  ASSERT_NE(data, nullptr);
  cKeyNames table;
  EXPECT_EQ(table.Load(static_cast<const uint8_t*>(data), names.GetSize()), 30);
  struct NameCase {
    tKeyCode key;
    const char* text;
  };
  const NameCase cases[] = {{static_cast<tKeyCode>(kKeyCtrl | VK_F5), "Ctrl+F5"},
                            {static_cast<tKeyCode>(kKeyShift | VK_F10), "Shift+F10"},
                            {static_cast<tKeyCode>(kKeyAlt | VK_F4), "Alt+F4"},
                            {static_cast<tKeyCode>(kKeyCtrl | kKeyShift | 'A'), "Ctrl+Shift+A"},
                            {VK_F5, "F5"}};
  for (const NameCase& c : cases) {
    std::string text;
    table.KeyToText(c.key, &text, false);
    EXPECT_EQ(text, c.text);
  }
  names.Free();
}

// The names of the classes in the document's database (the global scope left out), sorted.
std::vector<std::string> DocClassNames(cBrowserDocObject* doc) {
  std::vector<std::string> names;
  iEntityList* list = nullptr;
  if (doc->SourceIndex()->QueryTypeList(0, &list) != 0 || !list) return names;
  for (long i = 0; i < list->GetCount(); ++i) {
    iUnknown* element = nullptr;
    if (!list->GetAt(i, &element) || !element) break;
    auto* e = static_cast<iBrowserEntity*>(element);
    cStr name;
    e->GetName(&name);
    if (e->GetKind() != 0) names.emplace_back(name.GetText() ? name.GetText() : "");
    e->Release();
  }
  list->Release();
  std::sort(names.begin(), names.end());
  return names;
}

// A document sink that keeps the codes of the change notices and counts the ends.
class cRecordingDocSink final : public cDocNotifySinkBase {
 public:
  int32_t OnFirst(intptr_t, intptr_t code) override {
    codes.push_back(static_cast<int>(code));
    return kQuillOk;
  }
  int32_t OnFourth() override {
    ++ends;
    return kQuillOk;
  }
  std::vector<int> codes;
  int ends = 0;
};

// The project manager's parser over the document: what it parses is in the document's own
// database (the class views' source), announced to the document's sinks, written to the file on
// close and read back from it; a header member is followed but not parsed on its own.
TEST_F(DocumentTest, TheProjectsParserFillsTheDocumentsDatabase) {
  Make();
  std::ofstream(temp / "shapes.h") << "class Shape { public: virtual ~Shape(); };\n"
                                      "class Named { public: const char* Name() const; };\n"
                                      "class Circle : public Shape, public Named { double r; };\n";
  std::ofstream(temp / "shapes.cpp") << "#include \"shapes.h\"\nShape::~Shape() {}\n";
  void* holderOut = nullptr;
  ASSERT_EQ(doc->QueryInterface(kIidDocAdviseHolder, &holderOut), kQuillOk);
  auto* holder = static_cast<iDocAdviseHolder*>(holderOut);
  cRecordingDocSink sink;
  holder->Advise(&sink);
  cDocumentParser parser(doc->SourceIndex());
  roster::ParserProject* p = parser.AcquireProject();
  ASSERT_NE(p, nullptr);
  const std::string bro = DocWinPath(temp / "demo.bro");
  EXPECT_FALSE(p->OpenDatabase(DocWinPath(temp / "missing.bro").c_str()));
  ASSERT_TRUE(p->CreateDatabase(bro.c_str()));
  EXPECT_TRUE(dfs::exists(temp / "demo.bro"));
  void* source = p->RegisterFile(DocWinPath(temp / "shapes.cpp").c_str(), true);
  void* header = p->RegisterFile(DocWinPath(temp / "shapes.h").c_str(), false);
  EXPECT_NE(p->FileState(source), 0);
  p->StartParsing();
  EXPECT_EQ(p->FileState(source), 0);
  EXPECT_NE(p->FileState(header), 0);
  const std::vector<std::string> parsed{"Circle", "Named", "Shape"};
  EXPECT_EQ(DocClassNames(doc), parsed);
  EXPECT_NE(std::find(sink.codes.begin(), sink.codes.end(), kBrNoticeReparse), sink.codes.end());
  EXPECT_GE(sink.ends, 1);
  // Closed, the database is empty (the views hear it) and its file holds the parse; opened
  // again, the classes return.
  sink.codes.clear();
  p->CloseDatabase();
  EXPECT_TRUE(DocClassNames(doc).empty());
  EXPECT_NE(std::find(sink.codes.begin(), sink.codes.end(), kBrNoticeReparse), sink.codes.end());
  EXPECT_STREQ(doc->SourceIndex()->GetPath(), "");
  ASSERT_TRUE(p->OpenDatabase(bro.c_str()));
  EXPECT_EQ(DocClassNames(doc), parsed);
  EXPECT_STREQ(doc->SourceIndex()->GetPath(), bro.c_str());
  p->ReleaseFile(source);
  p->ReleaseFile(header);
  p->CloseDatabase();
  p->Release();
  holder->Unadvise(&sink);
  holder->Release();
}

// A database file the index refuses is renamed aside (the user keeps it) and the project gets an
// empty database in its place, which the next parse fills.
TEST_F(DocumentTest, ARefusedDatabaseIsKeptAsideAndMadeAgain) {
  Make();
  std::ofstream(temp / "a.cpp") << "class A { int x; };\n";
  const std::string damaged(9000, '\x5a');
  std::ofstream(temp / "demo.bro", std::ios::binary) << damaged;
  cDocumentParser parser(doc->SourceIndex());
  roster::ParserProject* p = parser.AcquireProject();
  const std::string bro = DocWinPath(temp / "demo.bro");
  EXPECT_FALSE(p->OpenDatabase(bro.c_str()));
  ASSERT_TRUE(dfs::exists(temp / "demo.bro.bad"));
  std::ifstream kept(temp / "demo.bro.bad", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
  // The project manager then makes the database afresh; the parse fills it.
  ASSERT_TRUE(p->CreateDatabase(bro.c_str()));
  void* source = p->RegisterFile(DocWinPath(temp / "a.cpp").c_str(), true);
  p->StartParsing();
  EXPECT_EQ(DocClassNames(doc), std::vector<std::string>{"A"});
  p->ReleaseFile(source);
  p->CloseDatabase();
  ASSERT_TRUE(p->OpenDatabase(bro.c_str()));
  EXPECT_EQ(DocClassNames(doc), std::vector<std::string>{"A"});
  p->CloseDatabase();
  p->Release();
}

// A parse the user stopped (the cancel flag set while the run works) parses nothing more and says
// so to the project manager, which then asks for no update; the next parse runs whole.
TEST_F(DocumentTest, AStoppedParseIsReportedToTheProjectManager) {
  Make();
  std::ofstream(temp / "a.cpp") << "class A { int x; };\n";
  cDocumentParser parser(doc->SourceIndex());
  roster::ParserProject* p = parser.AcquireProject();
  ASSERT_TRUE(p->CreateDatabase(DocWinPath(temp / "demo.bro").c_str()));
  void* source = p->RegisterFile(DocWinPath(temp / "a.cpp").c_str(), true);
  EXPECT_FALSE(p->LastParseStopped());
  RequestParseCancel();
  p->StartParsing();
  EXPECT_TRUE(p->LastParseStopped());
  EXPECT_FALSE(ParseCancelRequested());
  EXPECT_TRUE(DocClassNames(doc).empty());
  p->StartParsing();
  EXPECT_FALSE(p->LastParseStopped());
  EXPECT_EQ(DocClassNames(doc), std::vector<std::string>{"A"});
  p->ReleaseFile(source);
  p->CloseDatabase();
  p->Release();
}

}  // namespace brdoctest
