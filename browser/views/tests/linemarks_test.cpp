// The line marker service: its operations case by case, reference counts and twin pairs, and
// markers following random edits checked against the line `diff` maps each old line to.
#include "linemarks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

int g_checked = 0;  // markers the oracle checked, over all rounds

cFileSpec File(const char* path) { return cFileSpec(cFileSpec::kFile, path); }

struct Service {
  iLineMarkerService* s = CreateLineMarkerService(nullptr);
  ~Service() { DestroyLineMarkerService(s); }
  iLineMarkerService* operator->() { return s; }
};

std::vector<int32_t> Positions(iMarkedFile* f, int32_t index, int32_t kind = 0) {
  struct sWalk : iMarkerCallback {
    int32_t index;
    std::vector<int32_t> seen;
    void OnMarker(iLineMarker* m, iLineMarker*) override { seen.push_back(m->GetPos(index)); }
  } walk;
  walk.index = index;
  f->ForEach(&walk, kind);
  return walk.seen;
}

TEST(LineMarkers, ShiftAndCopyPositionsByIndexAndKind) {
  struct Case {
    const char* what;
    void (*op)(iMarkedFile*);
    std::vector<int32_t> pos0, pos1;
  };
  // Markers at 5 (kind 1), 10 (kind 3), 12 (kind 1).
  const Case cases[] = {
      {"Shift(1, 10, 3, 0) moves only markers at or after 10, and only position 1",
       [](iMarkedFile* f) { f->Shift(1, 10, 3, 0); }, {5, 10, 12}, {5, 13, 15}},
      {"a kind filter restricts it", [](iMarkedFile* f) { f->Shift(1, 10, 3, 1); }, {5, 10, 12}, {5, 10, 15}},
      {"index 2 does nothing", [](iMarkedFile* f) { f->Shift(2, 0, 3, 0); }, {5, 10, 12}, {5, 10, 12}},
      {"CopyPositions(0, 1, 0) saves the buffer positions",
       [](iMarkedFile* f) {
         f->Shift(1, 0, 2, 0);
         f->CopyPositions(0, 1, 0);
       },
       {7, 12, 14}, {7, 12, 14}},
      {"CopyPositions(2, 0, 1) puts kind 1 back to the saved line",
       [](iMarkedFile* f) {
         f->Shift(1, 0, 2, 0);
         f->CopyPositions(2, 0, 1);
       },
       {5, 10, 12}, {5, 12, 12}},
      {"RemoveLines(1, 4, 3, 0): a marker on a removed line goes to the line before, later ones up",
       [](iMarkedFile* f) { f->RemoveLines(1, 4, 3, 0); }, {5, 10, 12}, {3, 7, 9}},
      {"RemoveLines from line 0 keeps markers at line 0",
       [](iMarkedFile* f) { f->RemoveLines(1, 0, 8, 0); }, {5, 10, 12}, {0, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Service s;
    iMarkedFile* f = s->GetFile(File("C:\\p\\a.cpp"));
    iLineMarker* m[] = {f->CreateMarker(5, 0, 1), f->CreateMarker(10, 0, 3), f->CreateMarker(12, 7, 1)};
    c.op(f);
    EXPECT_EQ(Positions(f, 0), c.pos0);
    EXPECT_EQ(Positions(f, 1), c.pos1);
    for (iLineMarker* each : m) each->Release();
    f->Release();
    EXPECT_EQ(LineMarkerFileCount(s.s), 0);
  }
}

TEST(LineMarkers, MarkerOperationsAndInterfaces) {
  Service s;
  iMarkedFile* f = s->GetFile(File("C:\\p\\a.cpp"));
  iLineMarker* m = f->CreateMarker(4, 9, 3);
  EXPECT_EQ(m->GetPos(2), -1);
  m->SetPos(2, 99);
  EXPECT_EQ(m->GetPos(0), 4);
  EXPECT_EQ(m->GetPos(1), 4);
  m->SetPos(1, 6);
  m->SyncPos(2);  // ignored
  EXPECT_EQ(m->GetPos(0), 4);
  m->SyncPos(1);
  EXPECT_EQ(m->GetPos(0), 6);
  EXPECT_EQ(m->GetId(), 9);
  EXPECT_EQ(m->GetKind(), 3);
  EXPECT_TRUE(m->HasFile());
  cFileSpec spec;
  m->GetSpec(spec);
  EXPECT_STREQ(spec.GetPathPtr(), "C:\\p\\a.cpp");
  void* out = nullptr;
  EXPECT_EQ(m->QueryInterface(kIidLineMarker, &out), 0);
  EXPECT_EQ(out, m);
  m->Release();
  EXPECT_EQ(m->QueryInterface(kIidMarkedFile, &out), kMarkerNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(f->QueryInterface(kIidMarkedFile, &out), 0);
  f->Release();
  EXPECT_EQ(f->QueryInterface(IID_IUNKNOWN, &out), 0);
  f->Release();
  EXPECT_EQ(f->QueryInterface(kIidLineMarker, &out), kMarkerNoInterface);
  EXPECT_TRUE(f->HasService());
  // Find by position, identifier and index; FindMarker through the file name in other letter case.
  iLineMarker* found = s->FindMarker(File("c:\\P\\A.CPP"), 6, 9, 1);
  EXPECT_EQ(found, m);
  found->Release();
  EXPECT_EQ(s->FindMarker(File("c:\\p\\a.cpp"), 6, 8, 1), nullptr);
  EXPECT_EQ(s->FindMarker(File("c:\\p\\b.cpp"), 6, 9, 1), nullptr);
  iMarkedFile* of = s->FileOfMarker(m);
  EXPECT_EQ(of, f);
  of->Release();
  m->Release();
  f->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 0);
}

TEST(LineMarkers, FilesAreFoundWithoutCaseAndLiveWhileHeld) {
  Service s;
  iMarkedFile* a = s->GetFile(File("C:\\Src\\Main.CPP"));
  iMarkedFile* b = s->GetFile(File("c:\\src\\main.cpp"));
  EXPECT_EQ(a, b);
  iMarkedFile* found = s->FindFile(File("C:\\SRC\\MAIN.cpp"));
  EXPECT_EQ(found, a);
  found->Release();
  // Kind 0 always gets a new file that nobody finds.
  iMarkedFile* u1 = s->GetFile(cFileSpec());
  iMarkedFile* u2 = s->GetFile(cFileSpec());
  EXPECT_NE(u1, u2);
  EXPECT_EQ(s->FindFile(cFileSpec()), nullptr);
  EXPECT_EQ(LineMarkerFileCount(s.s), 1);
  u1->Release();
  u2->Release();
  // A marker keeps its file; releasing the last marker and the last user removes it at once.
  iLineMarker* m1 = a->CreateMarker(1, 0, 1);
  iLineMarker* m2 = a->CreateMarker(2, 0, 1);
  a->Release();
  b->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 1);
  m1->Release();
  iMarkedFile* held = s->FindFile(File("c:\\src\\main.cpp"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Positions(held, 1), std::vector<int32_t>{2});  // gone from walks at once
  held->Release();
  m2->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 0);
  EXPECT_EQ(s->FindFile(File("c:\\src\\main.cpp")), nullptr);
}

TEST(LineMarkers, RenameMovesAFileOrMergesIntoTheExistingOne) {
  Service s;
  iMarkedFile* f = s->GetFile(File("C:\\p\\Untitled-1"));
  iLineMarker* m = f->CreateMarker(3, 0, 1);
  f->Release();
  s->Rename(File("c:\\p\\untitled-1"), File("C:\\p\\new.cpp"));
  EXPECT_EQ(s->FindFile(File("C:\\p\\untitled-1")), nullptr);
  iLineMarker* found = s->FindMarker(File("c:\\p\\NEW.cpp"), 3, 0, 1);
  EXPECT_EQ(found, m);
  found->Release();
  s->Rename(File("C:\\p\\none.cpp"), File("C:\\p\\x.cpp"));  // nothing to rename
  EXPECT_EQ(LineMarkerFileCount(s.s), 1);
  // Onto a spec that has a file: the markers join it after its own.
  iMarkedFile* other = s->GetFile(File("C:\\p\\other.cpp"));
  iLineMarker* own = other->CreateMarker(1, 0, 1);
  s->Rename(File("C:\\p\\new.cpp"), File("C:\\p\\OTHER.cpp"));
  EXPECT_EQ(LineMarkerFileCount(s.s), 1);
  EXPECT_EQ(Positions(other, 1), (std::vector<int32_t>{1, 3}));
  iMarkedFile* ofM = m->GetFile();
  EXPECT_EQ(ofM, other);
  ofM->Release();
  m->Release();
  own->Release();
  other->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 0);
}

TEST(LineMarkers, CopiesTwinsAndDetaching) {
  Service s;
  iMarkedFile* src = s->GetFile(File("C:\\p\\a.cpp"));
  iLineMarker* m[] = {src->CreateMarker(2, 1, 1), src->CreateMarker(5, 2, 3), src->CreateMarker(9, 3, 1)};
  m[1]->SetPos(1, 6);
  // Without a receiver the copies disappear at once.
  iMarkedFile* t = s->CopyMarkers(File("c:\\p\\A.cpp"), File("C:\\p\\b.cpp"), 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Positions(t, 0).empty());
  t->Release();
  EXPECT_EQ(s->CopyMarkers(File("C:\\p\\none.cpp"), File("C:\\p\\b.cpp"), 0, nullptr), nullptr);
  EXPECT_EQ(s->CopyMarkersFrom(nullptr, File("C:\\p\\b.cpp"), 0, nullptr), nullptr);
  // A receiver keeps the copies of kind 3: position 0 and position 1 copied.
  struct sKeep : iMarkerCallback {
    std::vector<iLineMarker*> kept;
    void OnMarker(iLineMarker*, iLineMarker* copy) override {
      copy->AddRef();
      kept.push_back(copy);
    }
  } keep;
  t = s->CopyMarkersFrom(src, File("C:\\p\\c.cpp"), 3, &keep);
  ASSERT_EQ(keep.kept.size(), 1u);
  EXPECT_EQ(keep.kept[0]->GetPos(0), 5);
  EXPECT_EQ(keep.kept[0]->GetPos(1), 6);
  EXPECT_EQ(keep.kept[0]->GetId(), 2);
  keep.kept[0]->Release();
  t->Release();

  // CopyRange: twins of kind 2 for markers in 2..6 at position 1, at most one each.
  src->CopyRange(0, File("C:\\p\\twin.cpp"), 2, 6, 1);
  src->CopyRange(0, File("C:\\p\\twin.cpp"), 0, 100, 1);
  iMarkedFile* twins = s->FindFile(File("C:\\p\\twin.cpp"));
  ASSERT_NE(twins, nullptr);
  EXPECT_EQ(Positions(twins, 1, 2), (std::vector<int32_t>{2, 6, 9}));
  // The pairs are consistent on both sides.
  iLineMarker* b = m[0]->GetLinkB();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetKind(), kMarkerTwin);
  iLineMarker* back = b->GetLinkA();
  EXPECT_EQ(back, m[0]);
  back->Release();
  // Twins keep each other alive: the creators let go, the pairs stay.
  for (iLineMarker* each : m) each->Release();
  EXPECT_EQ(Positions(src, 1).size(), 3u);
  EXPECT_EQ(Positions(twins, 1).size(), 3u);
  // The twin buffer moved the twin by 4 lines since its positions were last equal: DetachAll
  // moves the linked marker by the same delta, ends the pairs, and the unheld markers go.
  b->SetPos(1, b->GetPos(1) + 4);
  iLineMarker* first = src->Find(2, 1, 1);
  ASSERT_NE(first, nullptr);
  b->Release();
  twins->DetachAll(1);
  EXPECT_EQ(first->GetPos(1), 6);
  EXPECT_FALSE(first->HasLinkB());
  EXPECT_TRUE(Positions(twins, 1).empty());
  EXPECT_EQ(Positions(src, 1), std::vector<int32_t>{6});  // only the one still held is left
  first->Release();
  twins->Release();
  src->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 0);
}

TEST(LineMarkers, SettingALinkToNoneEndsThePairOnBothSides) {
  Service s;
  iMarkedFile* f = s->GetFile(File("C:\\p\\a.cpp"));
  iLineMarker* x = f->CreateMarker(1, 0, 1);
  iLineMarker* y = f->CreateMarker(2, 0, 1);
  x->SetLinkB(y);
  EXPECT_TRUE(y->HasLinkA());
  x->SetLinkB(y);  // again: nothing changes
  y->SetLinkA(nullptr);
  EXPECT_FALSE(x->HasLinkB());
  y->Release();  // y was held only by its creator and the pair
  EXPECT_EQ(Positions(f, 1), std::vector<int32_t>{1});
  x->Release();
  f->Release();
  EXPECT_EQ(LineMarkerFileCount(s.s), 0);
}

// ---- the diff oracle ----

std::string RunDiffMap(const std::string& before, const std::string& after) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    close(pipefd[1]);
    std::string script = std::string(BRMARKS_TESTS_DIR) + "/diffmap.py";
    execlp("python3", "python3", script.c_str(), before.c_str(), after.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipefd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

bool HaveTool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

// Random line inserts and removals reported as the editor reports them; every marker on a line
// that survives must end on the line `diff` maps it to.
TEST(LineMarkers, FollowRandomEditsAsDiffMapsTheLines) {
  if (!HaveTool("diff") || !HaveTool("python3")) GTEST_SKIP() << "diff or python3 missing";
  pftest::TempDir dir;
  std::mt19937 random(79);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Service s;
    iMarkedFile* f = s->GetFile(File("C:\\p\\r.cpp"));
    int serial = 0;
    std::vector<std::string> lines;
    int count = 20 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(serial++));
    const std::vector<std::string> before = lines;
    std::vector<iLineMarker*> markers;
    for (int i = 0; i < count; ++i)
      if (random() % 3 == 0) markers.push_back(f->CreateMarker(i, i, 1 + static_cast<int32_t>(random() % 3)));
    for (int edit = 0; edit < 12; ++edit) {
      int size = static_cast<int>(lines.size());
      if (random() % 2 == 0 || size < 3) {
        int at = static_cast<int>(random() % (size + 1));
        int n = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < n; ++k) lines.insert(lines.begin() + at + k, "new " + std::to_string(serial++));
        f->Shift(1, at, n, 0);
      } else {
        int at = static_cast<int>(random() % size);
        int n = 1 + static_cast<int>(random() % std::min(4, size - at));
        lines.erase(lines.begin() + at, lines.begin() + at + n);
        f->RemoveLines(1, at, n, 0);
      }
    }
    auto join = [](const std::vector<std::string>& v) {
      std::string text;
      for (const std::string& l : v) text += l + "\n";
      return text;
    };
    std::string map = RunDiffMap(dir.write("before.txt", join(before)), dir.write("after.txt", join(lines)));
    ASSERT_FALSE(map.empty());
    std::vector<std::string> to;
    std::istringstream in(map);
    for (std::string l; std::getline(in, l);) to.push_back(l);
    ASSERT_EQ(to.size(), before.size());
    int checked = 0;
    for (iLineMarker* m : markers) {
      const std::string& target = to[static_cast<size_t>(m->GetId())];
      if (target == "-") {
        // Its line went away: the marker stays inside the text.
        EXPECT_GE(m->GetPos(1), 0);
        EXPECT_LE(m->GetPos(1), static_cast<int32_t>(std::max<size_t>(lines.size(), 1)));
      } else {
        EXPECT_EQ(m->GetPos(1), std::stoi(target) - 1) << "old line " << m->GetId();
        EXPECT_EQ(m->GetPos(0), m->GetId());  // the saved line is untouched
        ++checked;
        ++g_checked;
      }
      m->Release();
    }
    f->Release();
    EXPECT_EQ(LineMarkerFileCount(s.s), 0);
    EXPECT_LE(checked, static_cast<int>(markers.size()));
  }
  EXPECT_GT(g_checked, 50);
}

}  // namespace
