// Backups before saves (beside the file, in a backup folder, through the macro event) and
// autosave copies (change and timed policies, their names, header and removal).
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <filesystem>

#include "dbgutil.h"
#include "ebmautos.h"
#include "ebmback.h"
#include "edbuffer.h"
#include "editprompt.h"
#include "optman.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace {

class SavePrompts final : public iEditPrompts {
 public:
  SavePrompts() : m_previous(SetEditPrompts(this)) {}
  ~SavePrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string&) override { return true; }
  void Beep(UINT) override { log.push_back("beep"); }
  void PaneMessage(const std::string& text) override { log.push_back("pane: " + text); }
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

class BackupEvents final : public iBackupEvents {
 public:
  int32_t OnBackupFile(const std::string& folder, const std::string& name) override {
    calls.push_back(folder + "|" + name);
    return 0;
  }
  std::vector<std::string> calls;
};

// Edits the loaded buffer's first line and saves it.
bool EditAndSave(cEditBuffer& buffer, const std::string& text) {
  buffer.Lines().SetText(buffer.Lines().First(), text.data(), static_cast<uint32_t>(text.size()));
  buffer.NoteChange();
  return buffer.SaveBuffer();
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    backups.SetOnSave(1);
    SetBufferBackupMaker(&backups);
  }
  void TearDown() override {
    SetBufferBackupMaker(nullptr);
    SetBufferAutoSaver(nullptr);
  }
  pftest::TempDir dir;
  SavePrompts prompts;
  cBackupMaker backups;
};

TEST_F(Saves, BackupsBesideTheFile) {
  struct {
    const char* file;
    const char* backup;
  } cases[] = {{"prog.cpp", "prog.BAK"}, {"notes.bak", "notes.BK1"}, {"plain", "plain.BAK"}};
  for (auto& c : cases) {
    dir.write(c.file, "old\r\n");
    cEditBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(dir.win(c.file), 0));
    ASSERT_TRUE(EditAndSave(buffer, "new"));
    EXPECT_EQ(dir.read(c.file), "new\r\n");
    EXPECT_EQ(dir.read(c.backup), "old\r\n") << c.file;
  }
  // prog.c and prog.h share one backup: the later save's.
  dir.write("two.c", "c text");
  dir.write("two.h", "h text");
  for (const char* name : {"two.c", "two.h"}) {
    cEditBuffer buffer;
    ASSERT_TRUE(buffer.LoadFromFile(dir.win(name), 0));
    ASSERT_TRUE(EditAndSave(buffer, "x"));
  }
  EXPECT_EQ(dir.read("two.BAK"), "h text");
  EXPECT_TRUE(prompts.log.empty());
}

TEST_F(Saves, BackupsInAFolderAndThroughTheEvent) {
  dir.mkdir("keep");
  backups.SetType(1);
  backups.SetDirectory(dir.win("keep"));
  dir.write("src/a.cpp", "first");
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("src\\a.cpp"), 0));
  ASSERT_TRUE(EditAndSave(buffer, "second"));
  EXPECT_EQ(dir.read("keep/a.cpp"), "first");
  // The backup folder naming the file's own folder gives ".BAK"; a ".BAK" file there cannot be
  // backed up onto itself.
  backups.SetDirectory(dir.win("src"));
  EXPECT_EQ(backups.BackupPathFor(dir.win("src\\a.cpp")), buffer.Path().substr(0, buffer.Path().size() - 4) + ".BAK");
  EXPECT_EQ(backups.BackupPathFor(dir.win("src\\z.BAK")), "");
  // Method 2 hands the file to the macro event.
  BackupEvents events;
  backups.SetType(2);
  backups.SetEvents(&events);
  ASSERT_TRUE(EditAndSave(buffer, "third"));
  ASSERT_EQ(events.calls.size(), 1u);
  EXPECT_EQ(events.calls[0], buffer.Path().substr(0, buffer.Path().size() - 5) + "|a.cpp");
  EXPECT_TRUE(prompts.log.empty());
}

TEST_F(Saves, AFailedBackupIsReportedOnceAndTheSaveGoesOn) {
  dir.write("f.txt", "old");
  dir.write("f.BAK", "older");
  SetFileAttributesA(dir.win("f.BAK").c_str(), FILE_ATTRIBUTE_READONLY);
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("f.txt"), 0));
  ASSERT_TRUE(EditAndSave(buffer, "one"));
  ASSERT_TRUE(EditAndSave(buffer, "two"));
  EXPECT_EQ(dir.read("f.txt"), "two");
  EXPECT_EQ(dir.read("f.BAK"), "older");
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"beep",
                                                   "message: Failed to make a backup of the specified file. The backup "
                                                   "path specified in the editor options may be invalid, or the "
                                                   "backup disk may be full.\n",
                                                   "beep", "pane: Failed to make backup file"}));
  SetFileAttributesA(dir.win("f.BAK").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The user's own folder of the autosave copies.
std::string TempFolder() {
  char temp[MAX_PATH];
  return UserLogPath("", temp, sizeof temp) ? std::string(temp) : std::string("<none>");
}

// Host-visible content of a Windows path.
std::string ReadWin(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD got;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

TEST_F(Saves, ASavedFileKeepsItsMode) {
  dir.write("tool.sh", "echo a\n");
  ASSERT_EQ(::chmod(dir.host("tool.sh").c_str(), 0750), 0);
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("tool.sh"), 0));
  ASSERT_TRUE(EditAndSave(buffer, "echo b"));
  EXPECT_EQ(dir.read("tool.sh"), "echo b\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.host("tool.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// The editor option "RemTrailSpaces" decides for every buffer whether a save trims the lines; a
// buffer may still be kept from trimming while it is on.
TEST_F(Saves, TrimmingOnSaveFollowsTheEditorOption) {
  const struct {
    bool option, buffer;
    const char* saved;
  } cases[] = {{true, true, "a\t \n"}, {false, true, "a\t \n"}, {true, false, "a\t \n"}};
  const char* const expected[] = {"b\n", "b \t\n", "b \t\n"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    dir.write("t.txt", cases[i].saved);
    cEditBuffer::SetTrimOnSave(cases[i].option);
    cEditBuffer buffer;
    buffer.SetRemoveTrailingSpaces(cases[i].buffer);
    ASSERT_TRUE(buffer.LoadFromFile(dir.win("t.txt"), 0));
    ASSERT_TRUE(EditAndSave(buffer, "b \t"));
    EXPECT_EQ(dir.read("t.txt"), expected[i]) << i;
  }
  cEditBuffer::SetTrimOnSave(true);
}

// A save that cannot write the file leaves the buffer's lines with their trailing blanks, as the
// file on disk still has them (nothing that follows positions in the file moves); the next save
// that writes the file trims them.
TEST_F(Saves, AFailedSaveKeepsTheTrailingBlanksItWouldHaveTrimmed) {
  cEditBuffer::SetTrimOnSave(true);
  dir.write("gone/t.txt", "a\n");
  cEditBuffer buffer;
  buffer.SetRemoveTrailingSpaces(true);
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("gone\\t.txt"), 0));
  backups.SetOnSave(0);
  std::filesystem::remove_all(dir.host("gone"));
  EXPECT_FALSE(EditAndSave(buffer, "b \t"));
  EXPECT_EQ(buffer.Lines().First()->Text(), "b \t");
  EXPECT_TRUE(buffer.IsModified());
  dir.mkdir("gone");
  EXPECT_TRUE(buffer.SaveBuffer());
  EXPECT_EQ(dir.read("gone/t.txt"), "b\n");
  EXPECT_EQ(buffer.Lines().First()->Text(), "b");
}

TEST_F(Saves, AutosaveAfterThreeChangesGoesWithTheSave) {
  cAutoSaver saver;
  saver.SetEnabled(1);
  saver.SetType(0);
  saver.SetCount(3);
  SetBufferAutoSaver(&saver);
  // A shared folder named by TMP is not where the copies go.
  struct SharedTmp {
    explicit SharedTmp(const std::string& host) { setenv("TMP", host.c_str(), 1); }
    ~SharedTmp() { unsetenv("TMP"); }
  } shared(dir.host("."));
  dir.write("auto.cpp", "int a;\r\nint b;\r\n");
  cEditBuffer buffer;
  ASSERT_TRUE(buffer.LoadFromFile(dir.win("auto.cpp"), 0));
  buffer.NoteChange();
  buffer.NoteChange();
  EXPECT_EQ(buffer.AutoSavePath(), "");
  buffer.Lines().SetText(buffer.Lines().First(), "int z;", 6);
  buffer.NoteChange();
  std::string path = buffer.AutoSavePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(buffer.ChangeCount(), 0u);
  std::string name = path.substr(path.find_last_of('\\') + 1);
  EXPECT_TRUE(std::regex_match(name, std::regex("~[0-9]{1,7}\\.sav"))) << name;
  EXPECT_EQ(_strnicmp(path.c_str(), TempFolder().c_str(), TempFolder().size()), 0) << path;
  std::string content = ReadWin(path);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(content, m, std::regex("/\\* Vantorix C\\+\\+ AUTOSAVE ([^\r]*) \\*/\r\n([^]*)")))
      << content;
  EXPECT_TRUE(std::regex_match(m[1].str().substr(buffer.Path().size()),
                               std::regex(" [0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{1,2}:[0-9]{2}[ap]m")))
      << m[1].str();
  EXPECT_EQ(m[1].str().substr(0, buffer.Path().size()), buffer.Path());
  EXPECT_EQ(m[2].str(), "int z;\r\nint b;\r\n");
  // The same name is used again until the buffer is saved; the save deletes it.
  for (int i = 0; i < 3; ++i) buffer.NoteChange();
  EXPECT_EQ(buffer.AutoSavePath(), path);
  ASSERT_TRUE(buffer.SaveBuffer());
  EXPECT_EQ(ReadWin(path), "<missing>");
  EXPECT_EQ(buffer.AutoSavePath(), "");
  // A buffer that goes takes its copy with it.
  std::string second;
  {
    cEditBuffer other;
    for (int i = 0; i < 3; ++i) other.NoteChange();
    second = other.AutoSavePath();
    ASSERT_FALSE(second.empty());
    // Its own copy (the name may be the first one's again: that copy went with the save, and the
    // names come from the clock's milliseconds).
    EXPECT_NE(ReadWin(second), "<missing>");
  }
  EXPECT_EQ(ReadWin(second), "<missing>");
}

TEST_F(Saves, TimedAutosaveWritesEveryModifiedBuffer) {
  cAutoSaver saver;
  saver.SetEnabled(1);
  saver.SetType(1);
  saver.SetCount(1);
  saver.SetLastPass(GetTickCount());
  SetBufferAutoSaver(&saver);
  cEditBuffer a, b, clean;
  a.NoteChange();
  b.NoteChange();
  // Not yet due: names are chosen, nothing written.
  EXPECT_EQ(saver.Pass(nullptr), 1);
  ASSERT_FALSE(a.AutoSavePath().empty());
  EXPECT_EQ(clean.AutoSavePath(), "");
  EXPECT_EQ(ReadWin(a.AutoSavePath()), "");
  saver.SetLastPass(GetTickCount() - 60000);
  EXPECT_EQ(saver.Pass(nullptr), 1);
  EXPECT_NE(ReadWin(a.AutoSavePath()).find("AUTOSAVE <anonymous>"), std::string::npos);
  EXPECT_NE(ReadWin(b.AutoSavePath()).find("AUTOSAVE <anonymous>"), std::string::npos);
  EXPECT_EQ(clean.AutoSavePath(), "");
  // Off: no pass at all.
  saver.SetEnabled(0);
  EXPECT_EQ(saver.Pass(nullptr), 0);
}

// The timed policy's window on the test clock: a hidden child of the main window that exists only
// while autosaving is on with the timed policy, checks every 30 seconds and writes the copies at
// the first check a minute after it started.
TEST_F(Saves, TimerWindowRunsTheTimedPassOnTheClock) {
  // The case's own test clock, given back when it ends (the cases after it run on the real one).
  struct OwnClock {
    bool own = !pf::clock::IsVirtual();
    ~OwnClock() {
      if (own) pf::clock::UseReal();
    }
  } ownClock;
  if (ownClock.own) {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  }
  HWND main = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  auto timerWindow = [main] { return FindWindowExA(main, nullptr, nullptr, "__VtxCPPAutosaveTimerHook"); };
  {
    cAutoSaver saver;
    SetBufferAutoSaver(&saver);
    saver.SetCount(1);
    saver.SetType(0);
    saver.SetEnabled(1);
    EXPECT_EQ(timerWindow(), nullptr) << "the change policy has no timer";
    saver.SetEnabled(0);
    saver.SetType(1);
    saver.SetEnabled(1);
    EXPECT_EQ(timerWindow(), nullptr) << "no main window, no timer";
    saver.SetEnabled(0);
    saver.SetMainWindow(main);
    saver.SetEnabled(1);
    HWND timer = timerWindow();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer, saver.TimerWindow());
    EXPECT_FALSE(IsWindowVisible(timer));
    EXPECT_EQ(GetWindowLongA(timer, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD);
    cEditBuffer edited;
    edited.NoteChange();
    pf::uidriver::Advance(30000);
    ASSERT_FALSE(edited.AutoSavePath().empty()) << "the first check chooses the name";
    EXPECT_EQ(ReadWin(edited.AutoSavePath()), "") << "half a minute is not yet due";
    pf::uidriver::Advance(30000);
    EXPECT_NE(ReadWin(edited.AutoSavePath()).find("AUTOSAVE <anonymous>"), std::string::npos);
    // Turning autosaving off or to the change policy takes the window away.
    saver.SetEnabled(0);
    EXPECT_EQ(timerWindow(), nullptr);
    saver.SetEnabled(1);
    EXPECT_NE(timerWindow(), nullptr);
  }
  EXPECT_EQ(timerWindow(), nullptr) << "the autosaver takes its window with it";
  SetBufferAutoSaver(nullptr);
  DestroyWindow(main);
}

// The backup and autosave settings are bound to the options file's "Backup" section: the option
// manager fills them when it reads the file and writes what they hold back.
TEST_F(Saves, BackupAndAutosaveSettingsAreReadAndWrittenBack) {
  cNoOuter outer;
  std::string ini = dir.win("opts.ini");
  dir.write("opts.ini", "[Backup]\r\nDirectory=C:\\BAK\r\nType=1\r\nOnSave=1\r\nAutoSaveEnabled=1\r\nAutoSaveCount=7\r\nAutoSaveType=1\r\n");
  cSysOptMan options(&outer, ini.c_str());
  cBackupMaker maker;
  cAutoSaver saver;
  maker.RegisterOptions(&options);
  saver.RegisterOptions(&options);
  options.Load(0, nullptr);
  maker.OptionsRead();
  EXPECT_EQ(maker.GetDirectory(), "C:\\BAK\\");
  EXPECT_EQ(maker.GetType(), 1);
  EXPECT_EQ(maker.GetOnSave(), 1);
  EXPECT_EQ(saver.GetEnabled(), 1);
  EXPECT_EQ(saver.GetCount(), 7);
  EXPECT_EQ(saver.GetType(), 1);

  maker.SetDirectory("C:\\OLD");
  maker.SetType(0);
  maker.SetOnSave(0);
  saver.SetCount(12);
  saver.SetType(0);
  saver.SetEnabled(0);
  options.Save(nullptr);
  char value[MAX_PATH];
  auto read = [&](const char* key) {
    GetPrivateProfileStringA("Backup", key, "-", value, sizeof value, ini.c_str());
    return std::string(value);
  };
  EXPECT_EQ(read("Directory"), "C:\\OLD\\");
  EXPECT_EQ(read("Type"), "0");
  EXPECT_EQ(read("OnSave"), "0");
  EXPECT_EQ(read("AutoSaveEnabled"), "0");
  EXPECT_EQ(read("AutoSaveCount"), "12");
  EXPECT_EQ(read("AutoSaveType"), "0");
}

}  // namespace
