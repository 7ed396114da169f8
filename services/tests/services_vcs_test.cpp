// The services' version control against the real library beside the program and the real project
// manager: archive names and revision numbers, the configuration query ("novcs", a second query,
// the access and configuration errors), and the operations on one work file (a put on a new
// branch, a put on an archive another user locked, Undo Merge without a backup).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "archive.h"
#include "atrium/hostrec.h"
#include "concierge.h"
#include "pftest.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"
#include "vcs.h"

namespace services_vcs_test {

std::string Name(void (*rule)(char*), const char* in) {
  char buf[64];
  lstrcpynA(buf, in, 60);
  rule(buf);
  return buf;
}

TEST(ServicesVcsNames, ArchiveNamesBothWays) {
  const struct {
    const char* work;
    const char* archive;
  } to[] = {{"main.c", "main.c_v"}, {"main.cpp", "main.cpv"}, {"app.rc", "app.rcv"}, {"x.h", "x.h_v"},
            {"notes", "notes"},     {"a.b.txt", "a.b.txv"},   {"trail.", "trail."}};
  for (const auto& c : to) EXPECT_EQ(Name(vcs::toArchiveName, c.work), c.archive) << c.work;
  // Back from the archive: the extensions the rule knows, upper case only in the upper-case table.
  const struct {
    const char* archive;
    const char* work;
  } from[] = {{"Main.Cpv", "Main.Cpp"}, {"LINK.LNV", "LINK.LNk"}, {"MAIN.CPV", "MAIN.CPP"}, {"main.c_v", "main.c"},
              {"A.H_V", "A.H"},         {"app.rcv", "app.rc"},    {"x.hpv", "x.hpv"},       {"mk.mav", "mk.mak"},
              {"none", "none"}};
  for (const auto& c : from) EXPECT_EQ(Name(vcs::fromArchiveName, c.archive), c.work) << c.archive;
}

// The work file an archive-list name stands for: the one file beside it whose archive name it is.
TEST(ServicesVcsNames, WorkFileOfAnArchiveName) {
  pftest::TempDir dir;
  for (const char* f : {"one.hpp", "two.hpp", "two.hpx", "y", "z.q", "kept.hpv"}) dir.write(f, "text\n");
  const struct {
    const char* name;
    const char* work;
  } cases[] = {{"one.hpv", "one.hpp"},   {"ONE.HPV", "one.hpp"},   {"two.hpv", "two.hpv"}, {"kept.hpv", "kept.hpv"},
               {"z.q_v", "z.q"},         {"gone.hpv", "gone.hpv"}, {"y", "y"},             {"one.hp", "one.hp"}};
  for (const auto& c : cases)
    EXPECT_EQ(vcs::workFileOf(dir.win(c.name)), dir.win(c.work)) << c.name;
}

TEST(ServicesVcsNames, RevisionNumbers) {
  const struct {
    void (*rule)(const char*, char*);
    const char* in;
    const char* out;
  } cases[] = {{vcs::nextRevision, "1.2.3", "1.2.1.0"},        {vcs::nextRevision, "1.2.1.3", "1.2.1.4"},
               {vcs::nextRevision, "1.2", "1.2.1.0"},          {vcs::nextBranchRevision, "1.2.1.3", "1.2.2.0"},
               {vcs::nextBranchRevision, "1.2", "1.2.1.0"},    {vcs::trunkRevision, "0.0", "0.0"},
               {vcs::trunkRevision, "1.2.7.9", "1.2"},         {vcs::trunkRevision, "Release 2", "Release 2"},
               {vcs::nextRevision, "Release 2", "Release 2"}};
  for (const auto& c : cases) {
    char out[40] = "";
    c.rule(c.in, out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  EXPECT_EQ(vcs::isNewerRevision("1.2.1.5", "1.2.2.0"), 0);
  EXPECT_EQ(vcs::isNewerRevision("1.3", "1.2"), 1);
  EXPECT_EQ(vcs::isNewerRevision("1.2", "1.2"), 0);
  EXPECT_EQ(vcs::isNewerRevision("label", "1.2"), 0);
  EXPECT_EQ(vcs::isBranchRevision("1.2.1.0"), 1);
  EXPECT_EQ(vcs::isBranchRevision("1.2"), 0);
}

int QuietBox(const char*, const char*, UINT) { return IDYES; }
void QuietStatus(const char*, int) {}

std::vector<std::string>& Statuses() {
  static std::vector<std::string> s;
  return s;
}
intptr_t PaintStatus(intptr_t text, intptr_t, intptr_t, intptr_t, intptr_t) {
  Statuses().push_back(reinterpret_cast<const char*>(text));
  return 0;
}

// A project "P" in a fresh folder with main.c, the services' host record answering the status
// line, and the configuration file vcs.cfg (archives in "archives") queried.
class ServicesVcs : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof home_, home_);
    dir_.write("p/main.c", "int main(void) { return 0; }\n");
    dir_.write("p/vcs.cfg", "VCSDIR = archives\n");
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.win("p").c_str()));
    roster::SetBoxHook(QuietBox);
    roster::SetStatusHook(QuietStatus);
    SETPROJECTOPTIONS(2, 0);
    char path[MAX_PATH] = "P";
    ASSERT_NE(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 0);
    ASSERT_NE(ADDPROJECTFILE(Work().c_str()), 0);
    host_ = {};
    host_.pfnPaintStatus = PaintStatus;
    saved_ = svc::S().services;
    svc::S().services = &host_;
    savedOpen_ = svc::S().projectIsOpen;
    svc::S().projectIsOpen = 1;
    Statuses().clear();
    ASSERT_EQ(vcs::findVcsLibrary(), 1) << "the library beside the test program";
    setVCSDirectory(dir_.win("p\\vcs.cfg").c_str());
    ASSERT_EQ(queryConfig(), 1);
  }
  void TearDown() override {
    if (tagALL_OPT* o = Options()) o->vcsFlags = 0;
    setVCSDirectory("");
    setVCSConfigFileName("");
    svc::S().services = saved_;
    svc::S().projectIsOpen = savedOpen_;
    CANCELCURRENTPROJECT(0);
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    SetCurrentDirectoryA(home_);
  }
  static tagALL_OPT* Options() {
    return const_cast<tagALL_OPT*>(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()));
  }
  std::string Work() { return dir_.win("p\\main.c"); }
  std::string Path(const std::string& name) { return dir_.win("p\\" + name); }
  // Writes a work file of the project folder with a time two minutes on, so the archives'
  // two-second times tell it from what was just put or got.
  void WriteLater(const std::string& name, const std::string& text) {
    dir_.write("p/" + name, text);
    HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t;
    GetFileTime(h, nullptr, nullptr, &t);
    ULARGE_INTEGER v{{t.dwLowDateTime, t.dwHighDateTime}};
    v.QuadPart += 1200000000ull;
    t = {v.LowPart, v.HighPart};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  // The dialogs' templates and filter texts are the services' own resources.
  void UseServiceResources() {
    if (!svc::S().moduleInstance) svc::S().moduleInstance = GetModuleHandleA("concierge");
    ASSERT_NE(svc::S().moduleInstance, nullptr);
  }
  std::string Version() {
    char v[40] = "";
    GETFILEVERSION(Work().c_str(), v);
    return v;
  }
  bool Saw(const std::string& status) {
    for (const std::string& s : Statuses())
      if (s == status) return true;
    return false;
  }

  pftest::TempDir dir_;
  char home_[MAX_PATH] = "";
  atrium::sIDEServices host_{};
  atrium::sIDEServices* saved_ = nullptr;
  int savedOpen_ = 0;
};

TEST_F(ServicesVcs, ConfigurationQueries) {
  // The query of the fixture: the archive directory from the library, beside the file.
  EXPECT_EQ(lstrcmpiA(getVCSDirectory(), dir_.win("p\\archives").c_str()), 0) << getVCSDirectory();
  EXPECT_EQ(Statuses().front(), "Initializing VCS...");
  EXPECT_EQ(Statuses().back(), "VCS Configuration updated.");
  // A second query finds the library open already (42), which counts as success.
  Statuses().clear();
  setVCSDirectory(dir_.win("p\\vcs.cfg").c_str());
  EXPECT_EQ(queryConfig(), 1);
  EXPECT_EQ(vcs::LastResult(), 0);
  ASSERT_FALSE(Statuses().empty());
  EXPECT_EQ(Statuses().front(), "Initializing VCS...");
  EXPECT_EQ(Statuses().back(), "VCS Configuration updated.");

  // "novcs" (in any folder) leaves version control off without loading the library.
  vcs::endVcsSession();
  Statuses().clear();
  setVCSDirectory(dir_.win("p\\NOVCS").c_str());
  EXPECT_EQ(queryConfig(), 0);
  EXPECT_FALSE(vcs::LibraryLoaded());
  EXPECT_STREQ(getVCSConfigFileName(), "");
  EXPECT_TRUE(Statuses().empty());

  // Errors of the configuration: the access list (48) and any other code, each with its box; the
  // configuration is off afterwards, and the next good query works again.
  dir_.write("p/users.txt", "someone-else\n");
  const struct {
    const char* file;
    const char* text;
    std::string box;
  } errors[] = {{"p/access.cfg", "ACCESSLIST = users.txt\n", "Please run makedb to enable pvcs access."},
                {"p/bad.cfg", "COLOUR = red\n",
                 "VCS Error: (invalid configuration file) \"" + dir_.win("p\\bad.cfg") + "\"."},
                {"p/missing.cfg", nullptr, "VCS Error: (file not found) \"" + dir_.win("p\\missing.cfg") + "\"."}};
  for (const auto& e : errors) {
    if (e.text) dir_.write(e.file, e.text);
    std::string win = dir_.win(e.file);
    for (char& c : win)
      if (c == '/') c = '\\';
    pf::uidriver::Session boxes;
    std::string shown;
    pf::uidriver::AnswerMessageBox("VCS Error", "", [&](const std::string&, const std::string& text, UINT) {
      shown = text;
      return IDOK;
    });
    setVCSDirectory(win.c_str());
    EXPECT_EQ(queryConfig(), 0) << e.file;
    EXPECT_EQ(shown, e.box) << e.file;
    EXPECT_STREQ(getVCSConfigFileName(), "") << e.file;
  }
  setVCSDirectory(dir_.win("p\\vcs.cfg").c_str());
  EXPECT_EQ(queryConfig(), 1);
}

TEST_F(ServicesVcs, PutOnANewBranchSkipsBranchesThatExist) {
  const std::string work = Work();
  // The first put makes the archive; explicit revisions lay out 1.2 with branches 1.2.1.3, 1.2.2.0.
  for (const char* revision : {"1.2", "1.2.1.3", "1.2.2.0"}) {
    ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "laid out", revision, "", ""), 1) << revision;
    EXPECT_EQ(Version(), revision);
  }
  EXPECT_TRUE(Saw("Creating archive: \"" + work + "\"."));
  EXPECT_EQ(vcs::revisionExists(work.c_str(), "1.2.2.0"), 1);

  // Work version 1.2.1.3, a new branch wanted, and "another branch" answered Yes: 1.2.2.0 is
  // taken, so the put makes 1.2.3.0 and the project records it.
  SETFILEVERSION(work.c_str(), "1.2.1.3");
  Options()->vcsFlags = vcs::kCreateNewBranch;
  pf::uidriver::Session boxes;
  pf::uidriver::AnswerMessageBox("", "Do you intend to create another branch for \"" + work + "\"?", IDYES);
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "a branch", nullptr, "", ""), 1);
  EXPECT_EQ(Version(), "1.2.3.0");
  EXPECT_EQ(vcs::revisionExists(work.c_str(), "1.2.3.0"), 1);
  EXPECT_EQ(Options()->vcsFlags, uint32_t(vcs::kCreateNewBranch)) << "the option is the project's again";
  // Answered No, the put continues the work file's own branch.
  SETFILEVERSION(work.c_str(), "1.2.1.3");
  pf::uidriver::AnswerMessageBox("", "Do you intend to create another branch", IDNO);
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "on the branch", nullptr, "", ""), 1);
  EXPECT_EQ(Version(), "1.2.1.4");
  char master[20];
  vcs::getMasterRevision(work.c_str(), master);
  EXPECT_STREQ(master, "1.2") << "branches leave the trunk";
}

// The file version a get records is what it fetched: the label, the revision asked for, else the
// latest revision; an older revision then asks for a merge before it is put again.
TEST_F(ServicesVcs, GetRecordsTheVersionItFetched) {
  const std::string work = Work();
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "first", nullptr, "First", ""), 1);
  dir_.write("p/main.c", "int main(void) { return 1; }\n");
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "second", nullptr, "", ""), 1);
  ASSERT_EQ(Version(), "1.1");
  Options()->vcsFlags = vcs::kContinueOnOverwriteError;
  const struct {
    const char* label;
    const char* revision;
    const char* text;
    const char* recorded;
  } cases[] = {{"", "1.0", "int main(void) { return 0; }\n", "1.0"},
               {"", "", "int main(void) { return 1; }\n", "1.1"},
               {"First", "", "int main(void) { return 0; }\n", "First"}};
  for (const auto& c : cases) {
    ASSERT_EQ(vcs::getFile(nullptr, work.c_str(), 0, 0, c.label, c.revision, ""), 1) << c.revision << c.label;
    EXPECT_EQ(dir_.read("p/main.c"), c.text) << c.revision << c.label;
    EXPECT_EQ(Version(), c.recorded) << c.revision << c.label;
  }
  ASSERT_EQ(vcs::getFile(nullptr, work.c_str(), 0, 0, "", "1.0", ""), 1);
  dir_.write("p/main.c", "int main(void) { return 2; }\n");
  pf::uidriver::Session boxes;
  pf::uidriver::AnswerMessageBox("", "You should merge \"" + work + "\" before putting it back, continue?", IDNO);
  EXPECT_EQ(vcs::putFile(nullptr, work.c_str(), "third", nullptr, "", ""), 0);
  EXPECT_TRUE(Saw("Put cancelled."));

  // Got by its label, the file stands for the labelled revision 1.0: a put asks for the merge
  // as well, and a new branch starts from 1.0.
  ASSERT_EQ(vcs::getFile(nullptr, work.c_str(), 0, 0, "First", "", ""), 1);
  ASSERT_EQ(Version(), "First");
  dir_.write("p/main.c", "int main(void) { return 3; }\n");
  Statuses().clear();
  pf::uidriver::AnswerMessageBox("", "You should merge \"" + work + "\" before putting it back, continue?", IDNO);
  EXPECT_EQ(vcs::putFile(nullptr, work.c_str(), "over the label", nullptr, "", ""), 0);
  EXPECT_TRUE(Saw("Put cancelled."));
  Options()->vcsFlags = vcs::kContinueOnOverwriteError | vcs::kCreateNewBranch;
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "a branch of the label", nullptr, "", ""), 1);
  EXPECT_EQ(Version(), "1.0.1.0");
}

TEST_F(ServicesVcs, PutOnAnArchiveLockedByAnotherUserNamesTheHolder) {
  const std::string work = Work();
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "first", nullptr, "", ""), 1);
  ASSERT_EQ(Version(), "1.0");
  // bob's program locks the archive.
  const std::string archive = dir_.win("p\\archives\\main.c_v");
  pf::Result<vcslib::Archive> a = vcslib::Parse(dir_.read("p/archives/main.c_v"));
  ASSERT_TRUE(a.ok());
  a->locks.push_back({"bob", ""});
  dir_.write("p/archives/main.c_v", vcslib::Serialize(a.value()));
  char holder[104] = "";
  EXPECT_EQ(vcs::getLockHolder(work.c_str(), holder), 1);
  EXPECT_STREQ(holder, "bob");

  dir_.write("p/main.c", "int main(void) { return 1; }\n");
  pf::uidriver::Session boxes;
  std::string shown;
  pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
    shown = text;
    return IDOK;
  });
  EXPECT_EQ(vcs::putFile(nullptr, work.c_str(), "second", nullptr, "", ""), 0);
  EXPECT_EQ(shown, "File \"" + work + "\" is locked by \"bob\".");
  EXPECT_EQ(Version(), "1.0") << "the file version stays";
  char master[20];
  vcs::getMasterRevision(work.c_str(), master);
  EXPECT_STREQ(master, "1.0");
  // Locking it in the VCS Manager says who holds it.
  pf::uidriver::AnswerMessageBox("VCS Error", "(locked by another user)", IDOK);
  Statuses().clear();
  EXPECT_EQ(vcs::lockFile(work.c_str()), 0);
  EXPECT_EQ(Statuses().back(), "\"" + work + "\" locked by \"bob\".");
}

TEST_F(ServicesVcs, UndoMergeRestoresTheBackupOrSaysThereIsNone) {
  const std::string work = Work();
  EXPECT_EQ(vcs::undoMerge(nullptr, work.c_str()), 0);
  EXPECT_EQ(Statuses().back(), "No backup of \"" + work + "\" exists.");
  EXPECT_EQ(dir_.read("p/main.c"), "int main(void) { return 0; }\n");
  // Backups keep the whole name (main.c and main.cpp never share one); one of the older form
  // (main.cAK) is still found.
  EXPECT_EQ(vcs::backupName(work.c_str()), work + ".bak");
  const struct {
    const char* backup;
    const char* text;
  } cases[] = {{"p/main.c.bak", "from the backup\n"}, {"p/main.cAK", "from the older backup\n"}};
  for (const auto& c : cases) {
    dir_.write(c.backup, c.text);
    EXPECT_EQ(vcs::undoMerge(nullptr, work.c_str()), 1) << c.backup;
    EXPECT_EQ(dir_.read("p/main.c"), c.text);
    EXPECT_FALSE(dir_.exists(c.backup)) << "the backup used is gone";
  }
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> out;
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = "";
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// The archive filters of Get and the candidate filters of Put on four work files: gone.c (its
// work file deleted), same.c (as put), behind.c (in the project, changed, its file version behind
// the archive's) and outside.c (changed, not in the project).
TEST_F(ServicesVcs, GetAndPutDialogFilters) {
  auto path = [&](const char* name) { return dir_.win(std::string("p\\") + name); };
  for (const char* name : {"gone.c", "same.c", "behind.c", "outside.c"}) {
    dir_.write(std::string("p/") + name, std::string("/* ") + name + " */\n");
    if (std::string(name) != "outside.c") {
      ASSERT_NE(ADDPROJECTFILE(path(name).c_str()), 0);
    }
    ASSERT_EQ(vcs::putFile(nullptr, path(name).c_str(), "first", nullptr, "", ""), 1) << name;
  }
  dir_.write("p/behind.c", "/* behind.c, second */\n");
  ASSERT_EQ(vcs::putFile(nullptr, path("behind.c").c_str(), "second", nullptr, "", ""), 1);
  SETFILEVERSION(path("behind.c").c_str(), "1.0");
  // Changed after their puts: written again with a time two minutes on.
  for (const char* name : {"behind.c", "outside.c"}) {
    WriteLater(name, "changed\n");
    EXPECT_EQ(vcs::isWorkFileChanged(path(name).c_str()), 1) << name;
  }
  DeleteFileA(path("gone.c").c_str());
  EXPECT_EQ(vcs::isWorkFileChanged(path("same.c").c_str()), 0);

  UseServiceResources();
  pf::uidriver::DialogSession dialogs;
  std::vector<std::vector<std::string>> got;
  // The filters are in the lower part, which "Advanced >>" shows.
  pf::uidriver::AnswerDialog("Get", [&](HWND d) {
    pf::uidriver::ClickItem(d, 253);
    for (int button : {260, 245, 246, 247}) {
      pf::uidriver::ClickItem(d, button);
      got.push_back(ListItems(GetDlgItem(d, 1046)));
    }
    pf::uidriver::ClickItem(d, IDCANCEL);
  });
  vcs::GetDialog();
  using V = std::vector<std::string>;
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (V{"behind.c_v", "gone.c_v", "outside.c_v", "same.c_v"})) << "All Archives";
  EXPECT_EQ(got[1], (V{"behind.c_v", "gone.c_v", "outside.c_v"})) << "New Archives";
  // Except Merges: no work file, or one the project never fetched (outside.c has no file version);
  // behind.c needs a merge.
  EXPECT_EQ(got[2], (V{"gone.c_v", "outside.c_v"})) << "Except Merges";
  EXPECT_EQ(got[3], (V{"behind.c_v"})) << "New Project Archives";

  got.clear();
  pf::uidriver::AnswerDialog("Put", [&](HWND d) {
    pf::uidriver::ClickItem(d, 251);
    for (int button : {240, 241, 260}) {
      pf::uidriver::ClickItem(d, button);
      got.push_back(ListItems(GetDlgItem(d, 1120)));
    }
    pf::uidriver::ClickItem(d, IDCANCEL);
  });
  vcs::PutDialog();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (V{"behind.c", "outside.c"})) << "Changed Archives";
  EXPECT_EQ(got[1], (V{"behind.c"})) << "Project Files";
  EXPECT_GT(got[2].size(), 4u) << "None: every file";
}

// Selects entry `index` of a list of a dialog and tells the dialog, as a click in the list does.
void Select(HWND d, int list, int index, bool multiple = true) {
  HWND lb = GetDlgItem(d, list);
  if (multiple)
    SendMessageA(lb, LB_SETSEL, TRUE, index);
  else
    SendMessageA(lb, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
}

// Get: the same archive added twice is one work entry, and an archive whose work name merely
// begins with another's is added beside it; the run ends complete, incomplete (a failing file
// drops the rest of the list) or cancelled (Close while the question about a changed file is
// open stops the run after that file, which is fetched).
TEST_F(ServicesVcs, GetDialogListsOnceAndTellsHowTheRunEnded) {
  const std::string original = "int main() {}\n";
  dir_.write("p/main.cpp", original);
  for (const char* name : {"main.c", "main.cpp"})
    ASSERT_EQ(vcs::putFile(nullptr, Path(name).c_str(), "first", nullptr, "", ""), 1) << name;
  UseServiceResources();
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::Session boxes;
  const struct {
    const char* run;
    const char* revision;
    bool change;            // main.cpp changed first, so the get asks about it
    const char* status;
    size_t left;            // work entries after the run
  } runs[] = {{"complete", "", false, "Get complete.", 0},
              {"incomplete", "9.9", false, "Get incomplete.", 0},
              {"cancelled", "", true, "Get cancelled.", 1}};
  for (const auto& r : runs) {
    if (r.change) WriteLater("main.cpp", "changed\n");
    Statuses().clear();
    std::vector<std::string> work;
    HWND dialog = nullptr;
    if (std::string(r.revision) == "9.9")
      pf::uidriver::AnswerMessageBox("VCS Error", "(no such revision)", IDOK);
    if (r.change)
      pf::uidriver::AnswerMessageBox("", "is modified, Continue?", [&](const std::string&, const std::string&, UINT) {
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // Close while the box is open
        return IDYES;
      });
    pf::uidriver::AnswerDialog("Get", [&](HWND d) {
      dialog = d;
      // Archives in order: main.c_v, main.cpv.
      Select(d, 1046, 1);
      pf::uidriver::ClickItem(d, 251);
      for (int twice = 0; twice < 2; ++twice) {
        Select(d, 1046, 0);
        pf::uidriver::ClickItem(d, 251);
      }
      std::vector<std::string> added = ListItems(GetDlgItem(d, 255));
      EXPECT_EQ(added, (std::vector<std::string>{"main.cpp", "main.c"})) << r.run;
      SetDlgItemTextA(d, 241, r.revision);
      pf::uidriver::ClickItem(d, 248);
      work = ListItems(GetDlgItem(d, 255));
      pf::uidriver::ClickItem(d, IDCANCEL);
    });
    vcs::GetDialog();
    EXPECT_TRUE(Saw(r.status)) << r.run;
    EXPECT_EQ(work.size(), r.left) << r.run;
    EXPECT_EQ(dir_.read("p/main.cpp"), original) << r.run;
  }
}

// Merge: a changed file whose version is on a branch while the trunk moved on is listed to merge
// once; the merge takes both sides' changes (as diff3 -m does), records the master revision and
// keeps a backup, which Undo Merge puts back.
TEST_F(ServicesVcs, MergeDialogMergesABranchFileAndUndoesIt) {
  const std::string work = Work();
  dir_.write("p/main.c", "a\nb\nc\n");
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "base", nullptr, "", ""), 1);
  dir_.write("p/main.c", "A\nb\nc\n");
  Options()->vcsFlags = vcs::kCreateNewBranch;
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "branch", nullptr, "", ""), 1);
  ASSERT_EQ(Version(), "1.0.1.0");
  Options()->vcsFlags = 0;
  dir_.write("p/main.c", "a\nb\nC\n");
  ASSERT_EQ(vcs::putFile(nullptr, work.c_str(), "trunk", "1.1", "", ""), 1);
  Options()->vcsFlags = vcs::kContinueOnOverwriteError;
  ASSERT_EQ(vcs::getFile(nullptr, work.c_str(), 0, 0, "", "1.0.1.0", ""), 1);
  WriteLater("main.c", "A\nb\nc\n");
  ASSERT_EQ(Version(), "1.0.1.0");

  UseServiceResources();
  pf::uidriver::DialogSession dialogs;
  std::vector<std::string> before, toMerge, merged;
  std::string merging;
  bool undoEnabled = false;
  pf::uidriver::AnswerDialog("Merge", [&](HWND d) {
    before = ListItems(GetDlgItem(d, 1113));
    Select(d, 1113, 0, false);
    pf::uidriver::ClickItem(d, 1104);
    merging = dir_.read("p/main.c");
    toMerge = ListItems(GetDlgItem(d, 1113));
    merged = ListItems(GetDlgItem(d, 1114));
    undoEnabled = IsWindowEnabled(GetDlgItem(d, 1102)) != FALSE;
    Select(d, 1114, 0, false);
    pf::uidriver::ClickItem(d, 1102);
    pf::uidriver::ClickItem(d, IDCANCEL);
  });
  EXPECT_EQ(vcs::MergeDialog(), 0);
  const std::string line = "1.0.1.0\t->\t1.1\tmain.c\t" + work;
  EXPECT_EQ(before, std::vector<std::string>{line});
  EXPECT_EQ(merging, "A\nb\nC\n");
  EXPECT_TRUE(toMerge.empty());
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(lstrcmpiA(merged[0].c_str(), line.c_str()), 0) << merged[0];
  EXPECT_TRUE(undoEnabled);
  EXPECT_EQ(Version(), "1.1");
  EXPECT_EQ(dir_.read("p/main.c"), "A\nb\nc\n") << "Undo Merge puts the backup back";
  EXPECT_FALSE(dir_.exists("p/main.c.bak"));
}

// VCS Manager: Delete with neither a revision nor a version says so once for each archive and
// deletes nothing; with a revision it deletes that revision of each.
TEST_F(ServicesVcs, ManagerDeleteNeedsARevisionOrAVersion) {
  dir_.write("p/two.c", "two\n");
  for (const char* name : {"main.c", "two.c"}) {
    ASSERT_EQ(vcs::putFile(nullptr, Path(name).c_str(), "first", nullptr, "", ""), 1) << name;
    WriteLater(name, std::string(name) + " again\n");
    ASSERT_EQ(vcs::putFile(nullptr, Path(name).c_str(), "second", nullptr, "", ""), 1) << name;
  }
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.win("p").c_str()));
  UseServiceResources();
  pf::uidriver::DialogSession dialogs;
  std::vector<std::string> selected;
  size_t complaints = 0;
  pf::uidriver::AnswerDialog("VCS Manager", [&](HWND d) {
    pf::uidriver::ClickItem(d, 507);  // Select All
    pf::uidriver::ClickItem(d, 517);  // Add
    selected = ListItems(GetDlgItem(d, 506));
    Statuses().clear();
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(509, BN_CLICKED), 0);  // Delete, both boxes empty
    for (const std::string& s : Statuses()) complaints += s == "Specify a version or revision.";
    SetDlgItemTextA(d, 516, "1.0");
    pf::uidriver::ClickItem(d, 509);
    pf::uidriver::ClickItem(d, IDCANCEL);
  });
  vcs::ManagerDialog();
  EXPECT_EQ(selected, (std::vector<std::string>{"main.c_v", "two.c_v"}));
  EXPECT_EQ(complaints, 2u);
  for (const char* name : {"main.c", "two.c"}) {
    EXPECT_EQ(vcs::revisionExists(Path(name).c_str(), "1.0"), 0) << name;
    EXPECT_EQ(vcs::revisionExists(Path(name).c_str(), "1.1"), 1) << name;
  }
}

// VCS options: "Linear" and OK take the linear model's get options into the project; OK
// without a change ends with 0 and leaves the project as it is.
TEST_F(ServicesVcs, OptionsDialogLinearModel) {
  UseServiceResources();
  tagALL_OPT* o = Options();
  o->vcsLinear = 0;
  o->vcsFlags = vcs::kGetReadOnly | vcs::kLockMasterFileOnMerge | vcs::kGetAndTouch;
  pf::uidriver::DialogSession dialogs;
  bool masterEnabled = true;
  pf::uidriver::AnswerDialog("VCS Options", [&](HWND d) {
    pf::uidriver::ClickItem(d, 989);
    masterEnabled = IsWindowEnabled(GetDlgItem(d, 987)) != FALSE;
    pf::uidriver::ClickItem(d, IDOK);
  });
  EXPECT_EQ(vcs::OptionsDialog(), 1);
  EXPECT_FALSE(masterEnabled) << "no master lock under the linear model";
  EXPECT_EQ(o->vcsLinear, 1);
  EXPECT_EQ(o->vcsFlags, uint32_t(vcs::kGetAndLock | vcs::kGetAndTouch));
  pf::uidriver::AnswerDialog("VCS Options", [&](HWND d) { pf::uidriver::ClickItem(d, IDOK); });
  EXPECT_EQ(vcs::OptionsDialog(), 0);
  EXPECT_EQ(o->vcsLinear, 1);
  EXPECT_EQ(o->vcsFlags, uint32_t(vcs::kGetAndLock | vcs::kGetAndTouch));
}

}  // namespace services_vcs_test
