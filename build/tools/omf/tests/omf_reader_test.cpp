// Reading object files and libraries: splitting into modules, naming them, and collecting the
// publics each kind of record contributes.
#include <io.h>

#include <functional>

#include "lib_writer.h"
#include "omf_fixture.h"
#include "pftest.h"

using namespace omftest;

namespace {

// Checks how object bytes become modules and publics. The tests build records in memory, write
// them through Put and hand the path to AddInput, which splits the file into modules; a separate
// scan then enters their publics, so lists of publics are compared only after it. Errors come back
// as values: RecordingHost's Check throws them as Fatal, while ValueHost leaves them to be
// inspected. The recording host belongs to the fixture, so its warnings pile up over the states
// made in one test.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { mem_start(); }
  // Writes `bytes` as `name` in the temporary folder and answers its Windows path.
  std::string Put(const std::string& name, const Bytes& bytes) {
    WriteFile(dir.host(name), bytes);
    return dir.win(name);
  }
  pftest::TempDir dir;
  RecordingHost host;
};

TEST_F(ReaderTest, ObjectWithTwoModulesResumesAtTheNextMultipleOfSixteen) {
  Bytes obj = Module("first.asm", {Pubdef({"alpha"})});
  size_t firstEnd = obj.size();
  PadTo(obj, 16);
  Append(obj, Module("C:\\src\\second.asm", {Pubdef({"beta"})}));
  // The first module must end off a 16-byte boundary, or the padding would be empty and the
  // rounding below would go untested.
  ASSERT_NE(firstEnd % 16, 0u);
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("two.obj", obj), omf::ACT_ADD));
  ASSERT_EQ(s.moduleCount(), 2u);
  omf::LibModule* a = s.modules();
  omf::LibModule* b = a->next;
  // The first module goes by the file's stem although its header says first.asm; the second takes
  // its header's stem, which its kind records.
  EXPECT_STREQ(a->name, "two");
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(a->size, firstEnd);
  EXPECT_STREQ(b->name, "second");
  EXPECT_EQ(b->kind, omf::KIND_NAME_FROM_HEADER);
  // Adding 15 before the division rounds up: an end at 50 gives 65 / 16 * 16 = 64.
  EXPECT_EQ(b->start - a->start, (firstEnd + 15) / 16 * 16);
  EXPECT_TRUE(s.rewrite);
  ScanAll(s);
  EXPECT_EQ(PublicsOf(s), (std::vector<std::string>{"alpha=two", "beta=second"}));
}

TEST_F(ReaderTest, HeaderNamedCIsNotStored) {
  Bytes obj = Module("C", {Pubdef({"x"})});
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("cmod.obj", obj), omf::ACT_ADD));
  omf::LibModule* m = s.modules();
  EXPECT_EQ(m->kind, omf::KIND_NEW_HEADER);
  // The header record is left out of the stored module: the size falls by its whole length, and
  // start lands on the PUBDEF, type 0x90.
  EXPECT_EQ(m->size, obj.size() - Theadr("C").size());
  EXPECT_EQ(s.buffer().Byte(m->start), 0x90);
}

TEST_F(ReaderTest, RecordsThatContributePublics) {
  // COMDATs: selection 0 with a valid name index counts, "pick any" and local ones do not; an
  // index past the LNAMES vector is ignored.
  auto comdat = [](uint8_t flags, uint8_t attributes, unsigned nameIndex) {
    Bytes c{flags, attributes, 0x00};
    Append(c, Word(0));
    c.push_back(0x00);  // type index
    // The low four bits of the attributes are the allocation type. Zero means an explicit segment,
    // so base group 0 and segment 1 follow; for other types these bytes must be absent, or the
    // name index would be read from the wrong place.
    if ((attributes & 0x0F) == 0) c.insert(c.end(), {0x00, 0x01});
    c.push_back(uint8_t(nameIndex));
    return Record(0xC2, c);
  };
  Bytes alias = Name("aliasName");
  Append(alias, Name("target"));
  // Comment class 0xA0 with subtype 0x01 defines an import, here by name and not by ordinal. The
  // internal name, written first, becomes the public.
  Bytes impdef{0x00, 0xA0, 0x01, 0x00};
  Append(impdef, Name("ImportedFn"));
  Append(impdef, Name("MYDLL"));
  Append(impdef, Name(""));
  // LNAMES counts from 1, so index 2 is cdUsed, 3 cdAny and 4 cdLocal, while 2 + 40 = 42 lies past
  // the four names. Attributes 0x10 select "pick any", and flag 0x04 marks a local COMDAT.
  Bytes obj = Module("m", {
                              Lnames({"CODE", "cdUsed", "cdAny", "cdLocal"}),
                              comdat(0x00, 0x00, 2),
                              comdat(0x00, 0x10, 3),
                              comdat(0x04, 0x00, 4),
                              comdat(0x00, 0x01, 2 + 40),
                              Record(0xC6, alias),
                              Coment(impdef),
                              Coment({0x00, 0x9F, 'L', 'I', 'B', 'C', 'X'}),
                              Record(0xB6, Name("localpub")),  // LPUBDEF-like: passed over
                          });
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("m.obj", obj), omf::ACT_ADD));
  EXPECT_TRUE(host.Check(s.ScanModule(*s.modules())));
  // The list is in byte order, not record order: cdUsed stands earliest in the file but last here.
  EXPECT_EQ(PublicsOf(s), (std::vector<std::string>{"ImportedFn=m", "aliasName=m", "cdUsed=m"}));
}

TEST_F(ReaderTest, The386CommentWidensPubdefOffsets) {
  // Read with 2-byte offsets, the second name would start inside the first's offset.
  Bytes obj = Module("w", {Marker386(), Pubdef({"one", "two"}, 4)});
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("w.obj", obj), omf::ACT_ADD));
  ScanAll(s);
  EXPECT_EQ(PublicsOf(s), (std::vector<std::string>{"one=w", "two=w"}));
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ReaderTest, RedefinitionKeepsTheFirstOwnerUnlessCaseMatters) {
  Bytes a = Module("a", {Pubdef({"FOO"})});
  Bytes b = Module("b", {Pubdef({"Foo"})});
  {
    omf::OmfState s(host);
    host.Check(s.AddInput(Put("a.obj", a), omf::ACT_ADD));
    host.Check(s.AddInput(Put("b.obj", b), omf::ACT_ADD));
    ScanAll(s);
    EXPECT_EQ(PublicsOf(s), (std::vector<std::string>{"FOO=a"}));
    EXPECT_EQ(host.warnings, (std::vector<std::string>{"Public 'Foo' already in library, redefinition ignored.  "}));
  }
  // The host outlives the first state, so the warning of the folded run must go before the last
  // check can expect none.
  host.warnings.clear();
  omf::OmfState s(host);
  s.publics().SetCaseSensitive(true);
  host.Check(s.AddInput(Put("a.obj", a), omf::ACT_ADD));
  host.Check(s.AddInput(Put("b.obj", b), omf::ACT_ADD));
  ScanAll(s);
  EXPECT_EQ(PublicsOf(s), (std::vector<std::string>{"FOO=a", "Foo=b"}));
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ReaderTest, BadInputsAreRefused) {
  Bytes noEnd = Theadr("x");
  Append(noEnd, Pubdef({"p"}));
  Bytes cut = Module("x", {Pubdef({"p"})});
  // MODEND is three bytes of type and length followed by two bytes of body. Cutting two leaves a
  // whole header that promises Len=x2 with nothing behind it, which is what the message reports.
  cut.resize(cut.size() - 2);
  Bytes coff{'!', '<', 'a', 'r', 'c', 'h', '>', '\n', 0, 0, 0, 0};
  struct {
    const char* file;
    Bytes bytes;
    std::string message;
  } rows[] = {
      {"noend.obj", noEnd, "missing MODEND record in file '%'"},
      {"cut.obj", cut, "Corrupt file '%', Typ=x8a, Len=x2"},
      {"coff.lib", coff, "COFF libraries not supported - Use RECASTER"},
      {"short.obj", Bytes{0x80, 0x02}, "While reading '%'"},
  };
  for (auto& r : rows) {
    std::string path = Put(r.file, r.bytes);
    std::string expected = r.message;
    // The path is known only at run time, so % stands for it in the table; a message without % is
    // compared as it is.
    if (auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, path);
    omf::OmfState s(host);
    try {
      host.Check(s.AddInput(path, omf::ACT_ADD));
      ADD_FAILURE() << r.file << " accepted";
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, expected);
    }
  }
  omf::OmfState s(host);
  try {
    host.Check(s.AddInput(dir.win("missing.obj"), omf::ACT_ADD));
    ADD_FAILURE();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, dir.win("missing.obj") + " : No such file or directory");
  }
}

// The reader and the writer answer every error, and a warning the host answers with "stop", as a
// value, and leave nothing to unwind (the host interface has no fatal path).
TEST_F(ReaderTest, ReaderAndWriterAnswerTheirErrorsAsValues) {
  Bytes noEnd = Theadr("x");
  Append(noEnd, Pubdef({"p"}));
  std::string noEndPath = Put("noend.obj", noEnd);
  std::string twice = Put("twice.obj", Module("t", {Pubdef({"dup", "dup", "other"})}));
  std::string good = Put("good.obj", Module("g", {Pubdef({"g1"})}));
  ValueHost values;
  struct Case {
    const char* what;
    bool goOn;
    std::function<pf::Result<void>(omf::OmfState&)> step;
    std::string message;  // empty: the run ends with the status alone
    bool systemText = false;  // the message goes on with the system's text for errno
  };
  // Stops at the first module that fails and hands on just the error, since the scan's result type
  // differs from the step's.
  auto scanAll = [](omf::OmfState& s) -> pf::Result<void> {
    for (omf::LibModule* m = s.modules(); m; m = m->next)
      if (pf::Result<bool> scanned = s.ScanModule(*m); !scanned) return std::move(scanned).error();
    return {};
  };
  Case cases[] = {
      {"damaged object", true, [&](omf::OmfState& s) { return s.AddInput(noEndPath, omf::ACT_ADD); },
       "missing MODEND record in file '" + noEndPath + "'"},
      {"missing file", true, [&](omf::OmfState& s) { return s.AddInput(dir.win("none.obj"), omf::ACT_ADD); },
       dir.win("none.obj") + " : No such file or directory"},
      {"stop after the warning of a missing module", false,
       [&](omf::OmfState& s) { return s.AddInput("absent.obj", omf::ACT_DELETE); }, ""},
      {"stop after the warning of a redefinition", false,
       [&](omf::OmfState& s) {
         if (pf::Result<void> read = s.AddInput(twice, omf::ACT_ADD); !read) return read;
         return scanAll(s);
       },
       ""},
      {"write to a descriptor opened for reading", true,
       [&](omf::OmfState& s) {
         if (pf::Result<void> read = s.AddInput(good, omf::ACT_ADD); !read) return read;
         // The open succeeds but the descriptor takes no writes, so the error first shows inside
         // WriteLibrary.
         int fd = _open(good.c_str(), _O_RDONLY | _O_BINARY);
         pf::Result<void> written = omf::WriteLibrary(s, fd, "ro.lib");
         EXPECT_GE(fd, 0) << "a failed write leaves the descriptor to its caller";
         if (fd >= 0) _close(fd);
         return written;
       },
       "error writing file 'ro.lib'  : ", true},
      {"stop after the first module written", true,
       [&](omf::OmfState& s) {
         if (pf::Result<void> read = s.AddInput(good, omf::ACT_ADD); !read) return read;
         int fd = _open(dir.win("out.lib").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
         int modules = 0;
         // The first call raises modules to 1, and 1 < 1 is false, so it answers "stop" at once;
         // the count checked next shows that it is not asked again.
         pf::Result<void> written = omf::WriteLibrary(s, fd, "out.lib", [&] { return ++modules < 1; });
         EXPECT_EQ(modules, 1);
         if (fd >= 0) _close(fd);
         return written;
       },
       ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One host serves all the cases, so its answer and its warnings are set afresh for each.
    values.goOn = c.goOn;
    values.warnings.clear();
    omf::OmfState s(values);
    pf::Result<void> result = c.step(s);
    ASSERT_FALSE(result.ok());
    const std::string& message = result.error().message;
    // The system's wording is not pinned down: the message must start as given and have something
    // after it.
    if (c.systemText) {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message);
      EXPECT_GT(message.size(), c.message.size());
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(result.error().code, 1);
    EXPECT_EQ(values.warnings.size(), c.goOn ? 0u : 1u) << "a stop ends the run at the first warning";
  }
}

// Modules are matched by stem, whatever the case or folder: ALPHA.OBJ and c:\x\alpha.obj both
// reach the module added from Alpha.obj. A name that matches nothing gives a warning, not an
// error.
TEST_F(ReaderTest, DeleteAndExtractMarkModulesByStem) {
  omf::OmfState s(host);
  host.Check(s.AddInput(Put("Alpha.obj", Module("a", {})), omf::ACT_MAIN));
  // Cleared by hand so that the checks below show which action sets it: extracting does not,
  // deleting does.
  s.rewrite = false;
  host.Check(s.AddInput("ALPHA.OBJ", omf::ACT_EXTRACT));
  EXPECT_EQ(s.modules()->action, omf::ACT_MAIN | omf::ACT_EXTRACT);
  EXPECT_FALSE(s.rewrite);
  host.Check(s.AddInput("c:\\x\\alpha.obj", omf::ACT_DELETE));
  EXPECT_TRUE(s.rewrite);
  host.Check(s.AddInput("nothere.obj", omf::ACT_DELETE));
  EXPECT_EQ(host.warnings, (std::vector<std::string>{"'nothere.obj' not found, can't delete or extract it"}));
}

// Without memory the buffer answers false and stays as it was; the reader then answers the end of
// the run, which the tool takes through its host, the allocator having said what it had to.
TEST_F(ReaderTest, ExhaustedMemoryEndsTheRunThroughTheHost) {
  omf::PagedBuffer buffer;
  uint32_t pos = 77;
  mem_set_failure(MEM_FAIL_EXIT, nullptr);
  mem_fail_next(1);
  EXPECT_FALSE(buffer.Reserve(10, pos));
  EXPECT_EQ(pos, 77u);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_TRUE(buffer.Reserve(10, pos));
  EXPECT_EQ(pos, 0u);
  // 10 + 0xFFFFFFFF would wrap to 9 in 32 bits, so the request must be refused with the size still
  // 10.
  EXPECT_FALSE(buffer.Reserve(0xFFFFFFFFu, pos));
  EXPECT_EQ(buffer.size(), 10u);

  omf::OmfState s(host);
  std::string obj = Put("a.obj", Module("a.asm", {Pubdef({"_alpha"})}));
  // Armed only once the state and the file exist, so that the failure falls in AddInput.
  mem_fail_next(1);
  try {
    host.Check(s.AddInput(obj, omf::ACT_ADD));
    ADD_FAILURE() << "the run went on";
  } catch (const omftest::Fatal& f) {
    EXPECT_EQ(f.text, "(run ended with 1)");
  }
  mem_set_failure(MEM_FAIL_MESSAGE, nullptr);
  mem_clear_end_status();
}

// Each step shifts the hash left by 5 and XORs in the folded character: "ab" gives 0xC20 ^ 0x62 =
// 0xC42. The byte 0x80 sign-extends to 0xFF80 and with the case bit 0x20 becomes 0xFFA0. Unsigned
// characters would give 0xA0 and so change the hash of such names.
TEST(SymbolTableHash, FoldsCaseAndSignExtendsHighCharacters) {
  EXPECT_EQ(omf::SymbolTable::Hash(""), 0);
  EXPECT_EQ(omf::SymbolTable::Hash("A"), 0x61);
  EXPECT_EQ(omf::SymbolTable::Hash("ab"), uint16_t((0x61 << 5) ^ 0x62));
  EXPECT_EQ(omf::SymbolTable::Hash("\x80"), 0xFFA0);
  EXPECT_EQ(omf::SymbolTable::Hash("Foo"), omf::SymbolTable::Hash("FOO"));
}

}  // namespace
