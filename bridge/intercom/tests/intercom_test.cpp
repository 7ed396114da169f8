// The outside-tool library: the lists it leaves on disk when no environment runs (exact bytes),
// and, with the receiver program standing in for the environment's main window, which window it
// takes, the messages it sends, in order, with their texts, and that every atom is deleted.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "intercom.h"
#include "pftest.h"

// Runs the library's exported calls in two settings and checks what comes out. The Offline tests
// need FindKelm to find no window, so StartCodeGeneration falls back to disk and the bytes of the
// .PRJ and .DEP files are compared. The Live tests spawn a receiver process, make the calls, then
// close it and read the messages back from its record file. The order there is Start, calls, Stop,
// ExpectSequence, because the record is read only after the receiver has ended. The library keeps
// its window and pending path in globals, which carry over from one call to the next.
extern char** environ;

namespace {

// A file that can't be opened reads as "(missing)", so a comparison with "" also proves that the
// file exists.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(missing)";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// library opens the file.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A list of names for the calls.
class Names {
 public:
  // The nodes point into m_texts, so the list is valid only as long as this object lives. The last
  // node gets the null next that ends the library's walk.
  Names(std::initializer_list<const char*> names) : m_texts(names.begin(), names.end()), m_nodes(m_texts.size()) {
    for (size_t i = 0; i < m_texts.size(); ++i) {
      m_nodes[i].name = m_texts[i].data();
      m_nodes[i].next = i + 1 < m_texts.size() ? &m_nodes[i + 1] : nullptr;
    }
  }
  // An empty list is a null head, which the library's loops take as no files.
  _NameList* List() { return m_nodes.empty() ? nullptr : m_nodes.data(); }

 private:
  // Must stay declared before m_nodes, whose size is taken from it during construction.
  std::vector<std::string> m_texts;
  std::vector<_NameList> m_nodes;
};

// Each test gets its own directory. Win gives the path as the library takes it, dir.host the path
// for direct checks of the same file.
class Offline : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  std::string Win(const std::string& rel) { return dir.win(rel); }
};

TEST_F(Offline, AMissingProjectFileGetsTheStampList) {
  Names files{"C:\\gen\\a.cpp", "b.h"};
  // The extension is cut and ".PRJ" appended, so demo.mak leads to demo.PRJ. The newProject
  // argument plays no part when no environment runs.
  EXPECT_EQ(StartCodeGeneration(1, Win("demo.mak").c_str(), files.List()), 1);
  EXPECT_EQ(ReadHost(dir.host("demo.PRJ")), "72993\r\nC:\\gen\\a.cpp\r\nb.h\r\n");
  EXPECT_FALSE(Exists(dir.host("demo.DEP")));
  EXPECT_EQ(FindKelm(), 0);
  EXPECT_EQ(GetKelmHandle(), nullptr);
  // With no environment there is nothing to wait for, so this answers 1 while the calls that need
  // a window answer 0.
  EXPECT_EQ(IsFlushOver(Win("demo.mak").c_str()), 1);
  EXPECT_EQ(FlushAllFiles(Win("demo.mak").c_str()), 0);
  EXPECT_EQ(OpenFileInEditorInIDE(Win("demo.mak").c_str(), "a.cpp", "1 1"), 0);
  EXPECT_EQ(BuildIDEProject(Win("demo.mak").c_str()), 0);
}

TEST_F(Offline, AStampListIsReplacedAndARealProjectGetsThePendingList) {
  // The first seven raw bytes, "72993" with CR LF, become the six characters of the stamp line in
  // memory, so this file counts as a list and is overwritten.
  WriteHost(dir.host("stamp.PRJ"), "72993\r\nold.c\r\n");
  Names first{"new.c"};
  EXPECT_EQ(StartCodeGeneration(0, Win("stamp.prj").c_str(), first.List()), 1);
  EXPECT_EQ(ReadHost(dir.host("stamp.PRJ")), "72993\r\nnew.c\r\n");

  const std::string project = "[Project]\r\nVersion=4\r\n";
  WriteHost(dir.host("real.PRJ"), project);
  Names one{"one.c", "two.c"};
  EXPECT_EQ(StartCodeGeneration(0, Win("real.prj").c_str(), one.List()), 1);
  EXPECT_EQ(ReadHost(dir.host("real.PRJ")), project);
  EXPECT_EQ(ReadHost(dir.host("real.DEP")), ";vp\r\none.c\r\ntwo.c\r\n");
  Names two{"three.c"};
  EXPECT_EQ(StartCodeGeneration(0, Win("real.prj").c_str(), two.List()), 1);
  // New names go in front of the earlier ones, and the old mark is dropped so that only one heads
  // the file.
  EXPECT_EQ(ReadHost(dir.host("real.DEP")), ";vp\r\nthree.c\r\none.c\r\ntwo.c\r\n");
  // The earlier list is set aside under this name during the rewrite and deleted once the new list
  // is complete.
  EXPECT_FALSE(Exists(dir.host("real.VP$")));
}

// The old list's lines are copied whole however long they are; its ";vp" lines are dropped.
TEST_F(Offline, OldPendingLinesSurviveInPieces) {
  WriteHost(dir.host("big.PRJ"), "not a stamp\r\n");
  std::string longLine(300, 'q');
  // The 300 characters are copied as pieces of 127, 127 and 46 plus the line end. The last line
  // has no line end and must come back without one.
  WriteHost(dir.host("big.DEP"), ";vp\r\n" + longLine + "\r\nkept.c\r\n;vp\r\nlast.c");
  Names files{"fresh.c"};
  EXPECT_EQ(StartCodeGeneration(0, Win("big.prj").c_str(), files.List()), 1);
  EXPECT_EQ(ReadHost(dir.host("big.DEP")), ";vp\r\nfresh.c\r\n" + longLine + "\r\nkept.c\r\nlast.c");
}

// A pending list that cannot be written whole (here: the file-size limit cuts the write) is not
// left half written: the earlier list comes back under its own name and the call answers 0.
TEST_F(Offline, AFailedPendingListGivesTheEarlierListBack) {
  WriteHost(dir.host("full.PRJ"), "not a stamp\r\n");
  const std::string earlier = ";vp\r\n" + std::string(200, 'e') + ".c\r\n";
  WriteHost(dir.host("full.DEP"), earlier);
  Names files{"fresh.c"};
  struct rlimit was {};
  getrlimit(RLIMIT_FSIZE, &was);
  // Passing the file-size limit raises SIGXFSZ, which ends the process by default; when it is
  // ignored, the write fails instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  // The mark (5 bytes) and "fresh.c" (9 bytes) fit in 16, and the first old piece of 127 does not.
  // Only the soft limit is lowered, so it can be raised again.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int answer = StartCodeGeneration(0, Win("full.prj").c_str(), files.List());
  // The limit is put back before the checks, so it can't affect later writes of the test program.
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ReadHost(dir.host("full.DEP")), earlier);
  EXPECT_FALSE(Exists(dir.host("full.VP$")));
}

// Project names far beyond 128 characters work, and "72993" must be the whole first line.
TEST_F(Offline, LongProjectPathsAndNearStamps) {
  std::string name(180, 'p');
  Names files{"x.c"};
  EXPECT_EQ(StartCodeGeneration(0, Win(name + ".mak").c_str(), files.List()), 1);
  EXPECT_EQ(ReadHost(dir.host(name + ".PRJ")), "72993\r\nx.c\r\n");
  // The seven bytes read end in a lone CR, and their first six characters are "729930", not
  // "72993" and a line end. The file therefore counts as a real project and stays as it is.
  WriteHost(dir.host("near.PRJ"), "729930\r\n");
  EXPECT_EQ(StartCodeGeneration(0, Win("near.prj").c_str(), files.List()), 1);
  EXPECT_EQ(ReadHost(dir.host("near.PRJ")), "729930\r\n");
  EXPECT_EQ(ReadHost(dir.host("near.DEP")), ";vp\r\nx.c\r\n");
  // A dot inside a folder name is no extension.
  ASSERT_EQ(mkdir(dir.host("v1.2").c_str(), 0700), 0);
  EXPECT_EQ(StartCodeGeneration(0, Win("v1.2/proj").c_str(), files.List()), 1);
  // Cutting at the last dot regardless of the separator would have written v1.PRJ beside the
  // folder.
  EXPECT_EQ(ReadHost(dir.host("v1.2/proj.PRJ")), "72993\r\nx.c\r\n");
}

// ---- With the receiver ----

struct Received {
  std::string line;  // "0x802 wParam=0x0 text=\"...\" -> 1"
  // 0 when the line names no atom. Kept apart from the text because atom numbers can't be
  // predicted in the expected lines.
  unsigned atom;
};

class Live : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  pid_t pid = -1;
  HWND window = nullptr;

  // The old record is removed first, so that a second Start in one test can't pick up the earlier
  // receiver's handle from it.
  void Start(std::vector<std::string> extra, const char* title = "Vantorix C++ - demo") {
    unlink(dir.host("record.txt").c_str());
    std::vector<std::string> args = {RECEIVER_PATH, dir.win("record.txt"), title};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers refer to the strings in args, so args must be complete before this loop and
    // outlive the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // The receiver writes its window handle to the record once the window exists.
    pftest::WaitUntil([&] {
      std::string text = ReadHost(dir.host("record.txt"));
      unsigned h = 0;
      if (std::sscanf(text.c_str(), "window %u", &h) == 1 && IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(h))))
        window = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
      return window != nullptr;
    });
    ASSERT_NE(window, nullptr) << "the receiver did not come up";
  }

  // Waiting for the process to end makes the record complete before it is read. Clearing pid tells
  // the destructor that nothing is left to close.
  std::vector<Received> Stop() {
    PostMessageA(window, WM_CLOSE, 0, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    std::vector<Received> out;
    std::istringstream in(ReadHost(dir.host("record.txt")));
    std::regex atom(" atom=([0-9]+)");
    for (std::string line; std::getline(in, line);) {
      // The handle line that Start waited for is not a message.
      if (line.rfind("window ", 0) == 0) continue;
      std::smatch m;
      unsigned a = std::regex_search(line, m, atom) ? static_cast<unsigned>(std::stoul(m[1])) : 0;
      out.push_back({std::regex_replace(line, atom, ""), a});
    }
    return out;
  }

  void ExpectSequence(const std::vector<Received>& got, const std::vector<std::string>& want) {
    std::string all;
    for (auto& r : got) all += r.line + "\n";
    // Equal sizes must be asserted before the loop indexes both lists.
    ASSERT_EQ(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].line, want[i]) << all;
    char name[300];
    for (auto& r : got) {
      if (r.atom) {
        // A deleted global atom has no name, so a length of 0 shows that the library released it
        // after the send.
        EXPECT_EQ(GlobalGetAtomNameA(static_cast<ATOM>(r.atom), name, sizeof name), 0u) << "atom kept: " << r.line;
      }
    }
  }

  // Closes the receiver when a failed assertion left the test before Stop.
  ~Live() override {
    if (pid > 0) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST_F(Live, TakesTheEnvironmentWindowBelowTheTopAndNotTheLookAlikes) {
  // FindKelm skips the topmost window, so the receiver's main window is found only when another
  // lies above it.
  Start({"--decoys"});
  EXPECT_EQ(FindKelm(), 1);
  EXPECT_EQ(GetKelmHandle(), window);
  EXPECT_EQ(InformFileChanged("C:\\p\\demo.prj", "C:\\p\\a.c"), 1);
  ExpectSequence(Stop(), {"0x821 wParam=0x0 text=\"C:\\p\\a.c\" -> 1"});
}

TEST_F(Live, TheTopWindowItselfIsNeverExamined) {
  Start({});
  EXPECT_EQ(FindKelm(), 0);
  EXPECT_EQ(GetKelmHandle(), nullptr);
  EXPECT_EQ(IsFlushOver("C:\\p\\demo.prj"), 1);
  // IsFlushOver answered 1 without sending anything, as no window had been taken.
  ExpectSequence(Stop(), {});
}

TEST_F(Live, OpenFileInEditorSendsThreeMessagesAndStopsAtTheFirstRefusal) {
  Start({"--decoys"});
  EXPECT_EQ(OpenFileInEditorInIDE("C:\\p\\demo.prj", "C:\\p\\main.c", "12 4"), 1);
  ExpectSequence(Stop(), {"0x802 wParam=0x0 text=\"C:\\p\\demo.prj\" -> 1", "0x820 wParam=0x0 text=\"C:\\p\\main.c\" -> 1",
                          "0x824 wParam=0x0 text=\"12 4\" -> 1"});
  // Start waits until window is non-null, so the closed receiver's handle must be cleared or the
  // wait would end at once with it.
  window = nullptr;
  // The receiver now answers 0 to 0x820, so the position message 0x824 is not sent.
  Start({"--decoys", "--answer", "0x820=0"});
  EXPECT_EQ(OpenFileInEditorInIDE("C:\\p\\demo.prj", "C:\\p\\main.c", "12 4"), 0);
  ExpectSequence(Stop(), {"0x802 wParam=0x0 text=\"C:\\p\\demo.prj\" -> 1", "0x820 wParam=0x0 text=\"C:\\p\\main.c\" -> 0"});
}

TEST_F(Live, CodeGenerationBatches) {
  // An answer of 0 to 0x823 means not busy, which IsFlushOver turns into 1.
  Start({"--decoys", "--answer", "0x823=0"});
  // Without files the batch is the project message, one 0x804 without text that closes the list,
  // and 0x808.
  EXPECT_EQ(StartCodeGeneration(1, "C:\\p\\new.prj", nullptr), 1);
  Names files{"a.c", "b.c"};
  EXPECT_EQ(StartCodeGeneration(0, "C:\\p\\old.prj", files.List()), 1);
  // The two bytes share wParam, the first one high: 2 and 0x31 give 0x231.
  EXPECT_EQ(GenerateOptionFile("C:\\p\\old.prj", 2, 0x31), 1);
  EXPECT_EQ(FlushAllFiles("C:\\p\\old.prj"), 1);
  EXPECT_EQ(IsFlushOver("C:\\p\\old.prj"), 1);
  EXPECT_EQ(OpenKelmFile("C:\\p\\x.c", 7), 1);
  ExpectSequence(Stop(), {"0x803 wParam=0x0 text=\"C:\\p\\new.prj\" -> 1", "0x804 wParam=0x0 text=none -> 1",
                          "0x808 wParam=0x0 text=none -> 1", "0x802 wParam=0x0 text=\"C:\\p\\old.prj\" -> 1",
                          "0x804 wParam=0x0 text=\"a.c\" -> 1", "0x804 wParam=0x0 text=\"b.c\" -> 1",
                          "0x804 wParam=0x0 text=none -> 1", "0x808 wParam=0x0 text=none -> 1",
                          "0x825 wParam=0x231 text=\"C:\\p\\old.prj\" -> 1", "0x802 wParam=0x0 text=\"C:\\p\\old.prj\" -> 1",
                          "0x822 wParam=0x0 text=none -> 1", "0x823 wParam=0x0 text=none -> 0",
                          "0x807 wParam=0x7 text=\"C:\\p\\x.c\" -> 1"});
}

TEST_F(Live, ARefusedFileEndsTheBatchAndAPendingListIsEmptiedByTheBuild) {
  std::string prj = dir.win("real.prj");
  WriteHost(dir.host("real.PRJ"), "[Project]\r\n");
  Names pending{"later.c"};
  // Must run before Start: only the disk fallback records the pending list's path, which
  // BuildIDEProject uses later.
  ASSERT_EQ(StartCodeGeneration(0, prj.c_str(), pending.List()), 1);
  ASSERT_EQ(ReadHost(dir.host("real.DEP")), ";vp\r\nlater.c\r\n");
  Start({"--decoys", "--answer", "0x804=0"});
  Names files{"a.c", "b.c"};
  // The refusal of a.c ends the call, so neither b.c nor the closing messages are sent.
  EXPECT_EQ(StartCodeGeneration(0, "C:\\p\\old.prj", files.List()), 0);
  EXPECT_EQ(AddFileToIDEProject("C:\\p\\old.prj", "c.c"), 0);
  EXPECT_EQ(BuildIDEProject(prj.c_str()), 1);
  // The build deletes the pending list and creates it again empty, so the file exists with no
  // bytes.
  EXPECT_EQ(ReadHost(dir.host("real.DEP")), "");
  ExpectSequence(Stop(), {"0x802 wParam=0x0 text=\"C:\\p\\old.prj\" -> 1", "0x804 wParam=0x0 text=\"a.c\" -> 0",
                          "0x802 wParam=0x0 text=\"C:\\p\\old.prj\" -> 1", "0x804 wParam=0x0 text=\"c.c\" -> 0",
                          "0x802 wParam=0x0 text=\"" + prj + "\" -> 1"});
}

}  // namespace
