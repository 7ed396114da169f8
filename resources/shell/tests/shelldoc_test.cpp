// The shell's document base: resource types, memory-flag words, external file names, and the whole
// road on a real .RES made by llvm-rc: shellbench opens it as a shell document, the test plug-in's
// editor opens in place, a byte is changed, Esc closes the editor (hint 101), the file is saved;
// windres and llvm-readobj then list the same resources with the one byte changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "atelier/filekinds.h"
#include "atelier/shelldoc.h"
#include "oleglue/oleglue.h"
#include "tagbook/tagbook.h"
#include "pftest.h"

namespace {

using namespace atelier;

TEST(ShellMemoryFlags, TheFourWordsOfTheFlags) {
  EXPECT_EQ(std::string(GetMemoryFlagsText(0x1030)), "MOVEABLE PURE LOADONCALL DISCARDABLE");
  EXPECT_EQ(std::string(GetMemoryFlagsText(0)), "FIXED IMPURE LOADONCALL");
  EXPECT_EQ(std::string(GetMemoryFlagsText(0x0050)), "MOVEABLE IMPURE PRELOAD");
}

TEST(ShellResourceTypes, StandardStringAndCustomTypes) {
  CResourceTypeList list;
  list.CreateStandardTypes();
  ASSERT_EQ(list.Types().size(), 9u);
  EXPECT_EQ(std::string(list.FindByType(RU_CNameOrOrdinal(5))->GetDisplayName()), "Dialog");
  EXPECT_EQ(std::string(list.FindByType(RU_CNameOrOrdinal(16))->GetDefaultIDName()), "IDR_VERSION");
  CResourceType* strings = list.FindByType(RU_CNameOrOrdinal::Named("STRTABLE"));
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(std::string(strings->GetDisplayName()), "String table");
  EXPECT_EQ(list.FindByType(RU_CNameOrOrdinal(6)), nullptr);  // the string blocks' ordinal is not a type here
  EXPECT_EQ(list.FindByCLSID(strings->GetCLSID()), strings);

  CResourceType* mine = list.TypeFor(RU_CNameOrOrdinal::Named("MYDATA"));
  EXPECT_EQ(std::string(mine->GetDisplayName()), "MYDATA");
  EXPECT_EQ(std::string(mine->GetDefaultIDName()), "IDD_MYDATA_");
  CResourceType* numbered = list.TypeFor(RU_CNameOrOrdinal(300));
  EXPECT_EQ(std::string(numbered->GetDisplayName()), "300");
  EXPECT_EQ(std::string(numbered->GetDefaultIDName()), "IDD_300_");
  EXPECT_EQ(list.TypeFor(RU_CNameOrOrdinal(300)), numbered);
  EXPECT_EQ(list.Types().size(), 11u);
}

std::string SdReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A document of the base, saving nothing.
class TestDoc : public CResourceShellDoc {
 public:
  BOOL SaveFile(LPCTSTR, int) override { return FALSE; }
};

// A document whose items report the external file names a test gives them.
class NamedItem : public CResourceItem {
 public:
  NamedItem(CResourceShellDoc* doc, CResourceType* type) : CResourceItem(doc, type) {}
};

// New Resource Type: a leading number is the ordinal type, whatever follows it; other text names
// the type; the document's own types are found by the value it gives.
TEST(ShellResourceTypes, TheTypeTextOfANewTypeIsANumberOrAName) {
  struct Case {
    const char* text;
    bool named;
    int ordinal;
    const char* name;
  };
  const Case cases[] = {{"42", false, 42, ""}, {"42abc", false, 42, ""}, {" 7", false, 7, ""},
                        {"MYTYPE", true, -1, "MYTYPE"}, {"x42", true, -1, "x42"}};
  for (const Case& c : cases) {
    RU_CNameOrOrdinal type = ResourceTypeFromText(c.text);
    EXPECT_EQ(type.HasName(), c.named) << c.text;
    if (c.named)
      EXPECT_EQ(type.NameText(), c.name) << c.text;
    else
      EXPECT_EQ(type.GetOrdinal(), c.ordinal) << c.text;
  }
  CResourceTypeList list;
  list.CreateStandardTypes();
  EXPECT_NE(list.FindByType(ResourceTypeFromText("5")), nullptr);  // the dialog type: refused with 550
  EXPECT_EQ(list.FindByType(ResourceTypeFromText("42abc")), nullptr);
  CResourceType* custom = list.TypeFor(ResourceTypeFromText("42abc"));
  EXPECT_TRUE(custom->IsCustom());
  EXPECT_FALSE(list.FindByType(RU_CNameOrOrdinal(5))->IsCustom());
  EXPECT_EQ(list.FindByType(RU_CNameOrOrdinal(42)), custom);
}

TEST(ShellResourceTypes, ItemsKeepTheirPlacesThroughAPositionFile) {
  TestDoc doc;
  CResourceType* type = doc.Types().FindByType(RU_CNameOrOrdinal(5));
  auto* a = new NamedItem(&doc, type);
  auto* b = new NamedItem(&doc, type);
  auto* c = new NamedItem(&doc, type);
  type->AddItem(a);
  type->AddItem(b);
  type->AddItem(c);
  // b's place is written, b goes, and comes back to it.
  CMemFile places;
  type->WriteItemIndex(&places, b);
  type->RemoveItem(b);
  ASSERT_EQ(type->Items().size(), 2u);
  places.SeekToBegin();
  type->AddItem(b, &places);
  EXPECT_EQ(type->Items(), (std::vector<CResourceItem*>{a, b, c}));
  places.SeekToBegin();
  EXPECT_EQ(type->ReadItemAt(&places), b);
  // An index equal to the count appends.
  CMemFile end;
  DWORD three = 3;
  end.Write(&three, sizeof three);
  end.SeekToBegin();
  type->RemoveItem(a);
  type->AddItem(a, &end);
  EXPECT_EQ(type->Items().back(), a);
  for (CResourceItem* item : {a, b, c}) item->Delete();
  EXPECT_TRUE(type->Items().empty());
}

TEST(ShellResourceTypes, TheStringTableTypeHoldsOneItem) {
  pftest::TempDir dir;
  const std::string log = dir.host("boxes.log");
  setenv("PF_MSGBOX_LOG", log.c_str(), 1);
  TestDoc doc;
  CResourceType* strings = doc.Types().FindByType(RU_CNameOrOrdinal::Named("STRTABLE"));
  ASSERT_NE(strings, nullptr);
  CString fixed;
  EXPECT_TRUE(strings->GetFixedItemName(fixed));
  EXPECT_EQ(std::string(fixed), "String table");
  EXPECT_TRUE(strings->CanCreateItem());
  auto* table = new NamedItem(&doc, strings);
  strings->AddItem(table);
  EXPECT_EQ(strings->GetSingleItem(), table);
  EXPECT_FALSE(strings->CanCreateItem());
  EXPECT_NE(SdReadFile(log).find("at most one string table"), std::string::npos);
  table->Delete();
  EXPECT_EQ(strings->GetSingleItem(), nullptr);
  EXPECT_TRUE(strings->CanCreateItem());
  unsetenv("PF_MSGBOX_LOG");
  // The other types have no single item and take their symbols from their base names.
  RE_IResourceIDDictionary* dictionary = nullptr;
  ASSERT_EQ(RE_CreateResourceIDDictionary(TRUE, &dictionary), S_OK);
  CResourceType* dialogs = doc.Types().FindByType(RU_CNameOrOrdinal(5));
  RE_IResourceID* id = dialogs->CreateNewID(dictionary);
  ASSERT_NE(id, nullptr);
  char* name = nullptr;
  id->GetName(&name);
  EXPECT_EQ(std::string(name ? name : "").rfind("IDD_DIALOG", 0), 0u) << (name ? name : "");
  RE_TaskFree(name);
  id->Release();
  dictionary->Release();
}

// The environment's selection block: a type in its 32-bit form, then the symbol's 72-byte record;
// a block that ends early is refused.
TEST(ShellSelectionBlock, TheTypeAndSymbolOfABlockAreRead) {
  struct Case {
    RU_CNameOrOrdinal type;
    RE_IDINFO symbol;
    size_t cut;  // bytes dropped from the end
    bool read;
  };
  char about[] = "IDD_ABOUT", named[] = "PICTURE";
  const Case cases[] = {
      {RU_CNameOrOrdinal(5), {RE_IDKIND_SYMBOL, about, 100}, 0, true},
      {RU_CNameOrOrdinal::Named("MYTYPE"), {RE_IDKIND_STRING, named, -1}, 0, true},
      {RU_CNameOrOrdinal(10), {RE_IDKIND_NUMBER, nullptr, 7}, 0, true},
      {RU_CNameOrOrdinal(5), {RE_IDKIND_SYMBOL, about, 100}, 1, false},
      {RU_CNameOrOrdinal::Named("MYTYPE"), {RE_IDKIND_STRING, named, -1}, 80, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block;
    pf::ByteWriter out(block);
    c.type.Write(out, true);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(RE_WriteIDInfo(stream, &c.symbol), S_OK);
    const std::vector<uint8_t> record = StreamBytes(stream);
    stream->Release();
    ASSERT_EQ(record.size(), RE_IDINFO_RECORD_SIZE);
    block.insert(block.end(), record.begin(), record.end());
    block.resize(block.size() - c.cut);
    RU_CNameOrOrdinal type;
    RE_IDINFO info{};
    EXPECT_EQ(ReadResourceSelection(block, type, info) != FALSE, c.read) << c.type.GetText();
    if (c.read) {
      EXPECT_EQ(type.GetText(), c.type.GetText());
      EXPECT_EQ(info.kind, c.symbol.kind);
      EXPECT_EQ(info.value, c.symbol.value);
      EXPECT_EQ(std::string(info.name ? info.name : ""), std::string(c.symbol.name ? c.symbol.name : ""));
    }
    RE_TaskFree(info.name);
  }
}

TEST(ShellExternalNames, NamesFromTheResourceNameOrTheNumberedForm) {
  pftest::TempDir dir;
  struct Case {
    const char* name;  // a string name, or "#N"
    bool resFolder;
    const char* want;
  } cases[] = {
      {"idb_logo_bitmap", false, "LOGO_BIT.bmp"},
      {"idb_logo_bitmap", true, "RES\\LOGO_BIT.bmp"},
      {"ID_SHORT", false, "SHORT.bmp"},
      {"#7", false, "FILE0007.bmp"},
      {"A/B", false, "FILE0000.bmp"},  // not a plain file name
      {"..", false, "FILE0000.bmp"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = "d" + std::to_string(n++);
    dir.mkdir(folder);
    if (c.resFolder) dir.mkdir(folder + "/RES");
    TestDoc doc;
    doc.SetPathName(pf::WindowsFileName(dir.host(folder + "/app.rc")).c_str(), FALSE);
    CResourceType* type = doc.Types().FindByType(RU_CNameOrOrdinal(2));
    auto* item = new NamedItem(&doc, type);
    item->SetName(c.name[0] == '#' ? RU_CNameOrOrdinal(std::atoi(c.name + 1)) : RU_CNameOrOrdinal::Named(c.name));
    EXPECT_EQ(std::string(item->DefaultFileName(".bmp")), c.want);
    CString exported;
    EXPECT_TRUE(doc.MakeItemExportFileName(item, ".bmp", exported));
    EXPECT_EQ(std::string(exported), c.want);
    item->Delete();
  }
  TestDoc doc;
  EXPECT_EQ(std::string(doc.NextExportFileName(".ico")), "FILE0001.ico");
  EXPECT_EQ(std::string(doc.NextExportFileName(".ico")), "FILE0002.ico");
}

// ---- The whole road on a real file ----

std::string SdRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pftest::RunResult SdTool(const std::vector<std::string>& argv, const std::string& cwd) {
  pftest::RunOptions o;
  o.cwd = cwd;
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

// Compiles the script into in.res with llvm-rc.
::testing::AssertionResult SdCompile(const pftest::TempDir& dir, const std::string& script) {
  dir.write("app.rc", script);
  pftest::RunResult rc = SdTool({"llvm-rc-14", "/fo", dir.host("in.res"), "--", dir.host("app.rc")}, dir.host());
  if (!rc.ok()) return ::testing::AssertionFailure() << rc.out;
  return ::testing::AssertionSuccess();
}

struct SdBench {
  int code = -1;
  std::string transcript, output;
};

// Runs shellbench on in.res (saving to out.res) under pfrun with the session and the plug-ins
// (files of the fixture folder); the transcript with the library's window class names normalised.
SdBench SdRunBench(const pftest::TempDir& dir, const std::string& session, const std::vector<std::string>& plugins) {
  dir.write("bench.pfs", session);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("bench.pfs"), "--transcript", dir.host("t.txt"), "--",
                                   SHELLBENCH_PATH, "in.res", "out.res"};
  for (const std::string& p : plugins) argv.push_back(pf::WindowsFileName(std::string(ATELIER_FIXTURE_DIR) + "/" + p));
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, o);
  SdBench b;
  b.code = r.code;
  b.output = r.out;
  b.transcript = std::regex_replace(SdRead(dir.host("t.txt")), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  return b;
}

TEST(ShellBench, AResourceIsEditedInPlaceWithItsPaletteAndTheFileSavedWithTheOneByteChanged) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres", "llvm-cvtres-14", "llvm-readobj-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(SdCompile(dir,
                        "1 RCDATA { 0x1211, 0x1413, 0x1615, 0x1817 }\n"
                        "STRINGTABLE { 100, \"hello\" }\n"
                        "TEXT1 TEXT { \"abc\" }\n"));

  // The session: the editor of the first resource opens in place with its palette; Right, "+"
  // adds one to its second byte and the palette's first button one more; Esc closes it; Ctrl+S
  // saves.
  SdBench bench = SdRunBench(dir,
            "wait window \"in.res [ Binary resource for Windows NT ] - shellbench\"\n"
            "snapshot window \"in.res [ Binary resource for Windows NT ] - shellbench\" inplace.png\n"
            "key Right\n"
            "type \"+\"\n"
            "expect text \"in.res [ Binary resource for Windows NT ] - shellbench\"/59648 \"hint 102\"\n"
            "click RE_PaletteBar \"PaletteBar\" at 14 22\n"
            "snapshot screen edited.png\n"
            "key Esc\n"
            "expect text \"in.res [ Binary resource for Windows NT ] - shellbench\"/59648 \"hint 101\"\n"
            "key Ctrl+S\n"
            "expect file out.res\n"
            "quit\n",
            {"NIBBLER.so", "PHRASEBOOK.so"});
  EXPECT_EQ(bench.code, 0) << bench.transcript << bench.output;
  pftest::ExpectGolden(bench.transcript, std::string(ATELIER_SHELL_TESTDATA) + "/shellbench.transcript");
  for (const char* png : {"inplace.png", "edited.png"}) {
    std::string shot = SdRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("atelier") + "/" + png, std::ios::binary) << shot;
  }

  // windres reads both files; the scripts differ in the one byte (0x12 + 2 in the second).
  for (const char* f : {"in", "out"}) {
    pftest::RunResult w = SdTool({"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host(std::string(f) + ".res"),
                                  "-o", dir.host(std::string(f) + ".rc")},
                                 dir.host());
    ASSERT_TRUE(w.ok()) << f << ": " << w.out;
  }
  // The shell writes every resource with language 0 (what it keeps of a .RES), so the languages
  // are left out of the comparison.
  const std::regex language("LANGUAGE [0-9]+, [0-9]+");
  std::string before = std::regex_replace(SdRead(dir.host("in.rc")), language, "LANGUAGE *");
  std::string after = std::regex_replace(SdRead(dir.host("out.rc")), language, "LANGUAGE *");
  EXPECT_NE(before.find("\\x1211\\x1413"), std::string::npos) << before;
  std::string expected = std::regex_replace(before, std::regex("\\\\x1211"), "\\x1411");
  EXPECT_EQ(after, expected) << "before:\n" << before << "after:\n" << after;

  // llvm-readobj lists the same resources of both, the data differing in that byte only.
  std::string listing[2];
  for (int i = 0; i < 2; ++i) {
    const std::string f = i == 0 ? "in" : "out";
    pftest::RunResult cv = SdTool({"llvm-cvtres-14", "/machine:x86", "/out:" + dir.host(f + ".obj"), dir.host(f + ".res")}, dir.host());
    ASSERT_TRUE(cv.ok()) << cv.out;
    pftest::RunResult ro = SdTool({"llvm-readobj-14", "--coff-resources", dir.host(f + ".obj")}, dir.host());
    ASSERT_TRUE(ro.ok()) << ro.out;
    listing[i] = std::regex_replace(ro.out, std::regex("File: .*\\n|Time/Date Stamp: .*\\n"), "");
    listing[i] = std::regex_replace(listing[i], std::regex("Language: \\(ID [0-9]+\\)"), "Language: *");
  }
  EXPECT_NE(listing[0].find("Type: RCDATA"), std::string::npos) << listing[0];
  EXPECT_NE(listing[0].find("Type: STRINGTABLE"), std::string::npos) << listing[0];
  EXPECT_NE(listing[0].find("Name: TEXT1"), std::string::npos) << listing[0];
  EXPECT_NE(listing[0], listing[1]);
  std::string expectedListing = std::regex_replace(listing[0], std::regex("0000: 11121314"), "0000: 11141314");
  EXPECT_EQ(listing[1], expectedListing) << listing[0] << "\n---\n" << listing[1];
}

TEST(ShellBench, TheEditorOpensAgainAndSaveAsWritesTheFileUnderTheChosenName) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(SdCompile(dir, "1 RCDATA { 0x1211 }\n"));
  SdBench bench = SdRunBench(dir,
            "wait window \"in.res [ Binary resource for Windows NT ] - shellbench\"\n"
            "type \"+\"\n"
            "key Esc\n"
            "menu \"Edit\"\n"
            "type \"+\"\n"
            "key Esc\n"
            "menu \"File\" \"Save As...\"\n"
            "expect text #32770 \"Save As\"/1152 \"in.res\"\n"
            "set text #32770 \"Save As\"/1152 \"copy.res\"\n"
            "click #32770 \"Save As\"/1\n"
            "expect window \"copy.res [ Binary resource for Windows NT ] - shellbench\"\n"
            "expect file copy.res\n"
            "quit\n",
            {"NIBBLER.so"});
  EXPECT_EQ(bench.code, 0) << bench.transcript << bench.output;
  pftest::ExpectGolden(bench.transcript, std::string(ATELIER_SHELL_TESTDATA) + "/shellbench_saveas.transcript");
  // The copy ends with the first byte changed in both sessions (the data, then padding to 4); the
  // original is as llvm-rc wrote it.
  std::string copy = SdRead(dir.host("copy.res")), original = SdRead(dir.host("in.res"));
  ASSERT_GT(copy.size(), 4u);
  ASSERT_GT(original.size(), 4u);
  EXPECT_EQ(copy.substr(copy.size() - 4), std::string("\x13\x12\0\0", 4));
  EXPECT_EQ(original.substr(original.size() - 4), std::string("\x11\x12\0\0", 4));
  EXPECT_FALSE(dir.exists("out.res"));
}

// Saving a second time in one session writes the editors' bytes again: the first save leaves the
// open resource whole (it crashed the second save and lost the edit), and the file has both edits.
TEST(ShellBench, AFileSavedTwiceInOneSessionHoldsBothEdits) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(SdCompile(dir, "1 RCDATA { 0x1211 }\nTEXT1 TEXT { \"abc\" }\n"));
  SdBench bench = SdRunBench(dir,
            "wait window \"in.res [ Binary resource for Windows NT ] - shellbench\"\n"
            "type \"+\"\n"
            "key Esc\n"
            "key Ctrl+S\n"
            "expect file out.res\n"
            "menu \"Edit\"\n"
            "type \"+\"\n"
            "key Esc\n"
            "key Ctrl+S\n"
            "quit\n",
            {"NIBBLER.so"});
  EXPECT_EQ(bench.code, 0) << bench.transcript << bench.output;
  const std::string saved = SdRead(dir.host("out.res"));
  // Both resources, the first with its first byte raised twice.
  EXPECT_NE(saved.find(std::string("\x13\x12\0\0", 4)), std::string::npos) << bench.output;
  EXPECT_NE(saved.find("abc"), std::string::npos) << bench.output;
}

TEST(ShellDocument, TheProposedNameComesFromTheTitle) {
  struct Case {
    const char* title;
    int kind;
    const char* want;
  } cases[] = {
      {"Script1", kKindScript, "Script1.rc"},
      {"verylongtitle", kKindRes, "verylong.res"},
      {"my app", kKindScript, "my.rc"},
      {"a#b", kKindIcon, "a.ico"},
  };
  for (const Case& c : cases) {
    TestDoc doc;
    doc.SetFileKind(c.kind);
    doc.SetTitle(c.title);
    EXPECT_EQ(std::string(doc.ProposedFileName()), c.want) << c.title;
  }
}

TEST(ShellBench, AnEditorWithoutTheEditorInterfacesIsRefusedAndTheFileNotLoaded) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(SdCompile(dir, "1 RCDATA { 0x1211 }\n"));
  SdBench bench = SdRunBench(dir,
            "answer box \"shellbench\" \"does not support the RE_IResourceEditorDoc interface\" OK\n"
            "answer box \"shellbench\" \"Error loading resources.\" OK\n",
            {"plain/NIBBLER.so"});
  EXPECT_EQ(bench.code, 0) << bench.transcript << bench.output;  // the program ended as its start-up failed
  pftest::ExpectGolden(bench.transcript, std::string(ATELIER_SHELL_TESTDATA) + "/shellbench_refused.transcript");
  EXPECT_FALSE(dir.exists("out.res"));
}

}  // namespace

namespace {

using namespace atelier;

TEST(ShellFileKinds, PathsDescriptionsAndPlatforms) {
  struct PathCase {
    const char* path;
    BOOL known;
    int kind;
  } paths[] = {{"APP.RC", TRUE, 200}, {"C:\\work.dir\\readme", FALSE, 0}, {"x.Dll", TRUE, 202}, {"a.dib", TRUE, 205},
               {"C:name", FALSE, 0},  {"notes.txt", FALSE, 0}};
  for (const PathCase& c : paths) {
    int kind = 0;
    EXPECT_EQ(KindFromPath(c.path, &kind), c.known) << c.path;
    if (c.known) {
      EXPECT_EQ(kind, c.kind) << c.path;
    }
  }
  CString text;
  DescribeFile(200, 212, TRUE, text);
  EXPECT_EQ(std::string(text), "MFC Resource script for Windows 95");
  DescribeFile(201, 211, FALSE, text);
  EXPECT_EQ(std::string(text), "Binary resource for Windows NT");
  DescribeFile(203, 210, TRUE, text);
  EXPECT_EQ(std::string(text), "Icon file");
  EXPECT_EQ(PlatformFromBitness(212, FALSE), 210);
  EXPECT_EQ(PlatformFromBitness(212, TRUE), 212);
  EXPECT_EQ(PlatformFromBitness(210, TRUE), 211);
  DefaultExtension(202, text);
  EXPECT_EQ(std::string(text), ".exe");
  EXPECT_EQ(KindFromDescription("Icon (*.ico)"), 203);
  EXPECT_EQ(KindFromDescription("icon (*.ico)"), 201);
}

TEST(ShellFileKinds, FiltersForOneKindOrAll) {
  OPENFILENAMEA ofn{};
  std::string filter;
  BuildFilterForKind(203, ofn, filter);
  static const char kIcon[] = "Icon (*.ico)\0*.ico\0";
  EXPECT_EQ(filter, std::string(kIcon, sizeof kIcon - 1));
  EXPECT_EQ(ofn.nMaxCustFilter, 1u);
  EXPECT_STREQ(ofn.lpstrDefExt, "ico");

  OPENFILENAMEA two{};
  BuildFilterForKind(201, two, filter);
  static const char kBoth[] = "Binary resource (*.res)\0*.res\0Resource script (*.rc)\0*.rc\0";
  EXPECT_EQ(filter, std::string(kBoth, sizeof kBoth - 1));
  EXPECT_EQ(two.nMaxCustFilter, 2u);
  two.nFilterIndex = 2;
  EXPECT_EQ(KindFromFilterEntry(two), 200);

  OPENFILENAMEA all{};
  BuildFilterAll(all, filter);
  EXPECT_EQ(all.nMaxCustFilter, 7u);
  EXPECT_STREQ(all.lpstrDefExt, "rc");
  all.nFilterIndex = 6;
  EXPECT_EQ(KindFromFilterEntry(all), 205);
  all.nFilterIndex = 9;
  EXPECT_EQ(KindFromFilterEntry(all), 201);
}

}  // namespace
