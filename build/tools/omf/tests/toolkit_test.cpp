// The counting allocator's failure modes and counts, the file-name helpers, and exclusive
// temporary files.
#include <io.h>

#include "omf_fixture.h"
#include "pftest.h"

namespace {

// Exercises the counting allocator, the path helpers built on it, the consistency checks and the
// creation of temporary files. The allocator's failure mode, armed failures, end status and block
// count are shared by the whole process, as is the consistency end, so the fixture and the tests
// put back what they change. Results that own a block pass through Take, which copies the text and
// releases the block.
struct Released {
  void operator()(char* p) const { mem_release(p); }
};
std::string Take(char* p) {
  std::string s = p ? p : "(null)";
  mem_release(p);
  return s;
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_start();
    mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
  }
  // Disarms failures still pending, so that a test that stops early does not make a later one run
  // out of memory.
  void TearDown() override {
    mem_fail_next(0);
    mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
  }
};

TEST_F(ToolkitTest, FileNameHelpers) {
  EXPECT_STREQ(path_name_part("C:foo.obj"), "foo.obj");
  EXPECT_STREQ(path_name_part("C:\\src/sub\\x.y"), "x.y");
  EXPECT_STREQ(path_ext_part("C:\\src\\part.one.obj"), ".obj");
  EXPECT_STREQ(path_ext_part("C:\\dir.d\\name"), "");
  // The extension may be given with or without its dot. Forcing replaces an extension, the default
  // only fills in a missing one, and the dot in the folder d.d does not count as one.
  struct {
    const char* name;
    const char* ext;
    const char* force;
    const char* dflt;
  } rows[] = {
      {"x", "lib", "x.lib", "x.lib"},
      {"x.l", "lib", "x.lib", "x.l"},
      {"x.lib", ".bak", "x.bak", "x.lib"},
      {"x.lib", "bak", "x.bak", "x.lib"},
      {"d.d\\x", "obj", "d.d\\x.obj", "d.d\\x.obj"},
  };
  for (auto& r : rows) {
    EXPECT_EQ(Take(path_force_ext(r.name, r.ext)), r.force) << r.name;
    EXPECT_EQ(Take(path_default_ext(r.name, r.ext)), r.dflt) << r.name;
  }
  EXPECT_EQ(Take(path_force_ext("x.lib", nullptr)), "x.lib");
  // path_stem keeps the folder and cuts only the last extension; omf::Stem drops the folder too.
  EXPECT_EQ(Take(path_stem("C:\\src\\part.one.obj")), "C:\\src\\part.one");
  EXPECT_EQ(omf::Stem("C:\\src\\part.one.obj"), "part.one");
  EXPECT_EQ(Take(path_backup_name("a\\x.lib")), "a\\x.BAK");
  // No backslash goes after a bare drive, since C:\x would name the root and not the drive's
  // current folder.
  EXPECT_EQ(Take(path_join("C:", "x")), "C:x");
  EXPECT_EQ(Take(path_join("C:\\a", "x")), "C:\\a\\x");
  EXPECT_EQ(Take(path_join("", "x")), "x");
  EXPECT_EQ(Take(path_absolute(mem_copy_text("C:\\a\\b"))), "C:\\a\\b");
}

TEST_F(ToolkitTest, AbsoluteNamesFollowTheCurrentDirectory) {
  pftest::TempDir dir;
  dir.mkdir("a/b");
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("a\\b").c_str()));
  // From a\b, ".\..\c\d.obj" goes up to a and down to c. The folder c was not made, so the name is
  // worked out without its existing.
  EXPECT_TRUE(omf::EqualNoCase(Take(path_absolute(mem_copy_text(".\\..\\c\\d.obj"))), dir.win("a\\c\\d.obj")));
}

TEST_F(ToolkitTest, CountsFollowEveryBlock) {
  long before = mem_count;
  void* a = mem_get(10);
  void* b = mem_get_zeroed(20);
  EXPECT_EQ(static_cast<char*>(b)[19], 0);
  EXPECT_EQ(mem_get(0), nullptr);
  EXPECT_EQ(mem_count, before + 2);
  a = mem_resize(a, 1000);
  EXPECT_EQ(mem_count, before + 2);
  // Resizing to 0 releases the block and lowers the count; resizing null, further down, allocates
  // one and raises it.
  EXPECT_EQ(mem_resize(a, 0), nullptr);
  EXPECT_EQ(mem_count, before + 1);
  mem_release(nullptr);
  mem_release(b);
  void* c = mem_resize(nullptr, 5);
  EXPECT_EQ(mem_count, before + 1);
  mem_release(c);
  EXPECT_EQ(mem_copy_text(nullptr), nullptr);
  EXPECT_EQ(mem_count, before);
}

TEST_F(ToolkitTest, FailureModes) {
  long before = mem_count;
  mem_set_failure(MEM_FAIL_NULL, nullptr);
  mem_fail_next(1);
  EXPECT_EQ(mem_get(8), nullptr);
  EXPECT_EQ(mem_count, before);

  mem_set_failure(MEM_FAIL_RETRY, nullptr);
  // Retrying uses up the five armed failures, and the sixth attempt succeeds.
  mem_fail_next(5);
  void* p = mem_get(8);
  EXPECT_NE(p, nullptr);
  mem_release(p);

  // Static, because only a lambda without captures converts to the plain function pointer the
  // allocator takes.
  static int calls;
  calls = 0;
  // The handler asks for a retry on calls 1 and 2 and gives up on call 3. Ten failures are armed,
  // so no retry can succeed before that.
  mem_set_failure(MEM_FAIL_HANDLER, []() -> int { return ++calls < 3 ? MEM_FAIL_RETRY : MEM_FAIL_NULL; });
  mem_fail_next(10);
  EXPECT_EQ(mem_get(8), nullptr);
  EXPECT_EQ(calls, 3);

  // The ending modes answer null and leave the run's end to the caller, with status 1.
  EXPECT_EQ(mem_end_status(), 0);
  mem_set_failure(MEM_FAIL_EXIT, nullptr);
  mem_fail_next(1);
  EXPECT_EQ(mem_get(8), nullptr);
  EXPECT_EQ(mem_end_status(), 1);
  mem_clear_end_status();
  testing::internal::CaptureStdout();
  mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
  mem_fail_next(1);
  EXPECT_EQ(mem_get(8), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal error: out of memory\r\n");
  EXPECT_EQ(mem_end_status(), 1);
  mem_clear_end_status();
  // A block that cannot grow stays as it was.
  char* block = static_cast<char*>(mem_get(4));
  ASSERT_NE(block, nullptr);
  block[0] = 'k';
  mem_set_failure(MEM_FAIL_EXIT, nullptr);
  mem_fail_next(1);
  // The caller still owns the old block after a failed resize and has to release it, or the final
  // count would be one too high.
  EXPECT_EQ(mem_resize(block, 64), nullptr);
  EXPECT_EQ(block[0], 'k');
  mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
  mem_release(block);
  mem_clear_end_status();
  EXPECT_EQ(mem_count, before);
}

TEST_F(ToolkitTest, FastBlocksAreRoundedAndUncounted) {
  long before = mem_count;
  char* a = static_cast<char*>(mem_fast_get(5));
  char* b = static_cast<char*>(mem_fast_get(1));
  // The 5 bytes take up 8, and the next block follows directly.
  EXPECT_EQ(b - a, 8);
  char* big = static_cast<char*>(mem_fast_get_zeroed(20000));
  EXPECT_EQ(big[19999], 0);
  EXPECT_STREQ(mem_fast_copy_text("abc"), "abc");
  EXPECT_EQ(mem_count, before);
}

TEST_F(ToolkitTest, FinishReportsUnfreedBlocks) {
  omf_set_consistency_end(std::abort);  // as the console programs set it
  // The statement runs in a child process, so the block left unfreed there does not disturb the
  // count of this one.
  EXPECT_DEATH(
      {
        void* p = mem_get(4);
        (void)p;
        mem_finish();
      },
      "1 unfreed items");
  omf_set_consistency_end(nullptr);
}

// A failed consistency check names the file and line of the check that failed, not of the
// routine that reports it, and ends through the end the console program set.
TEST_F(ToolkitTest, ConsistencyFailureNamesThePlaceOfTheCheck) {
  omf_set_consistency_end(std::abort);
  // Has to stay directly above the check, whose line it works out as its own plus one.
  const int line = __LINE__ + 1;
  EXPECT_DEATH(OMF_CONSISTENCY_FAILED("x == y"),
               "Assertion failed: x == y, file [^,]*toolkit_test\\.cpp, line " + std::to_string(line) + "\n");
  // The allocator's own check: releasing with nothing counted names the allocator's source.
  EXPECT_DEATH(
      {
        long saved = mem_count;
        mem_count = 0;
        mem_release(std::malloc(1));
        mem_count = saved;
      },
      "Assertion failed: mem_count != 0, file [^,]*toolkit\\.cpp, line [0-9]+\n");
  omf_set_consistency_end(nullptr);
}

// With no end set the library does not end the process: the first failure is kept for the run to
// end with, as inside the environment's process, and the caller goes on.
TEST_F(ToolkitTest, ConsistencyFailureWithoutAnEndIsKept) {
  omf_set_consistency_end(nullptr);
  // Drops a failure kept earlier; since only the first is held, an old one would hide "first".
  omf_keep_consistency_failures(false);
  const int line = __LINE__ + 1;
  OMF_CONSISTENCY_FAILED("first");
  OMF_CONSISTENCY_FAILED("second");
  const std::string kept = omf_kept_consistency_failure();
  EXPECT_EQ(kept.rfind("Assertion failed: first, file ", 0), 0u) << kept;
  // The folder part of the file name depends on the build, so only the start and the end of the
  // text are compared.
  const std::string end = "toolkit_test.cpp, line " + std::to_string(line);
  EXPECT_TRUE(kept.size() > end.size() && kept.compare(kept.size() - end.size(), end.size(), end) == 0) << kept;
  omf_keep_consistency_failures(false);
  EXPECT_STREQ(omf_kept_consistency_failure(), "");
}

TEST(TemporaryFiles, CreatedExclusivelyBesideTheTarget) {
  pftest::TempDir dir;
  dir.write("x.tmp", "keep");
  std::string name;
  // x.tmp is taken, so the name gets a number, x1.tmp, and the existing file keeps its content.
  int fd = omf::CreateUniqueBeside(dir.win("x.lib"), "x", ".tmp", name);
  ASSERT_GE(fd, 0);
  _close(fd);
  EXPECT_TRUE(omf::EqualNoCase(name, dir.win("x1.tmp")));
  EXPECT_EQ(dir.read("x.tmp"), "keep");
  dir.write("x.lib", "old");
  ASSERT_TRUE(omf::ReplaceFile(name, dir.win("x.lib")));
  // The new file was never written to, so an empty x.lib shows that it replaced the old content.
  EXPECT_EQ(dir.read("x.lib"), "");
  EXPECT_FALSE(dir.exists("x1.tmp"));
}

}  // namespace
