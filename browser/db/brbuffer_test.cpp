// Member buffers: a member's declaration or definition in an editor buffer of its own, named
// after the member, edited there and taken back into the sources; the taken text and the model
// agree, and undoing the group puts every file back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brwriter.h"
#include "edbuffer.h"
#include "editprompt.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

std::vector<std::string>* g_bufferAsserts = nullptr;
void RecordBufferAssert(const char* message, const char*) {
  if (g_bufferAsserts) g_bufferAsserts->push_back(message);
}

constexpr const char* kBufShapeH =
    "class Shape\n"
    "{\n"
    "public:\n"
    "    int Area(int scale);\n"
    "    void Move(int dx, int dy = 0);\n"
    "    int Size() { return 4; }\n"
    "};\n";
constexpr const char* kBufShapeCpp =
    "#include \"shape.h\"\n"
    "\n"
    "int Shape::Area(int scale)\n"
    "{\n"
    "    return scale;\n"
    "}\n"
    "\n"
    "void Shape::Move(int dx, int dy)\n"
    "{\n"
    "}\n";
constexpr const char* kBufCupJava = "class Cup\n{\n    int fill(int n) { return n; }\n}\n";

class MemberBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    files = {{"shape.h", kBufShapeH}, {"shape.cpp", kBufShapeCpp}, {"Cup.java", kBufCupJava}};
    for (const auto& [name, text] : files) {
      cBrFileData* f = dict.AddFile(cStr(dir.write(name, text).c_str()), 0);
      ASSERT_TRUE(dict.ParseFile(f, false));
    }
    ASSERT_TRUE(log.Open(dir.host("undo.txt").c_str()));
    index.messages = [this](int id, const std::string&) { messages.push_back(id); };
  }
  void TearDown() override { log.Close(); }
  cBrSymbol* Member(const char* type, const char* name) {
    cBrType* t = dict.FindType(type);
    if (!t) return nullptr;
    for (cBrSymbol* s : t->GetMembers())
      if (strcmp(s->GetName().GetText(), name) == 0) return s;
    return nullptr;
  }
  void ExpectFilesAsAtFirst() {
    for (const auto& [name, text] : files) EXPECT_EQ(dir.read(name), text) << name;
  }

  pftest::TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  cBrDictionary dict;
  cBrUndoLog log{&dict};
  cBrWriterIndex index{&dict, &log, nullptr};
  std::vector<int> messages;
};

struct sBufferCase {
  const char* type;
  const char* member;
  bool definition;
  const char* name;    // the buffer's name
  const char* shown;   // its text as opened
  const char* from;    // the edit: this text of the buffer
  const char* to;      // becomes this
  const char* file;    // the file that changes
  const char* written; // and its text afterwards
};

const sBufferCase kBufferCases[] = {
    {"Shape", "Area", false, "int Shape::Area(int scale), Declaration", "    int Area(int scale);\n", "scale", "factor",
     "shape.h",
     "class Shape\n{\npublic:\n    int Area(int factor);\n    void Move(int dx, int dy = 0);\n"
     "    int Size() { return 4; }\n};\n"},
    {"Shape", "Move", false, "void Shape::Move(int dx, int dy), Declaration", "    void Move(int dx, int dy = 0);\n",
     "= 0", "= 5", "shape.h",
     "class Shape\n{\npublic:\n    int Area(int scale);\n    void Move(int dx, int dy = 5);\n"
     "    int Size() { return 4; }\n};\n"},
    {"Shape", "Size", true, "int Shape::Size(), Definition", "    int Size() { return 4; }\n", "4", "8", "shape.h",
     "class Shape\n{\npublic:\n    int Area(int scale);\n    void Move(int dx, int dy = 0);\n"
     "    int Size() { return 8; }\n};\n"},
    {"Shape", "Area", true, "int Shape::Area(int scale), Definition",
     "int Shape::Area(int scale)\n{\n    return scale;\n}", "return scale", "return scale * 2", "shape.cpp",
     "#include \"shape.h\"\n\nint Shape::Area(int scale)\n{\n    return scale * 2;\n}\n\n"
     "void Shape::Move(int dx, int dy)\n{\n}\n"},
    // The definition shows the declaration's default arguments; they stay in the declaration.
    {"Shape", "Move", true, "void Shape::Move(int dx, int dy), Definition",
     "void Shape::Move(int dx, int dy = 0)\n{\n}", "{\n}", "{\n    dx += dy;\n}", "shape.cpp",
     "#include \"shape.h\"\n\nint Shape::Area(int scale)\n{\n    return scale;\n}\n\n"
     "void Shape::Move(int dx, int dy)\n{\n    dx += dy;\n}\n"},
    {"Cup", "fill", true, "int Cup.fill(int n), Definition", "    int fill(int n) { return n; }\n", "return n",
     "return n + 1", "Cup.java", "class Cup\n{\n    int fill(int n) { return n + 1; }\n}\n"},
};

TEST_F(MemberBuffers, OpenEditTakeAndUndo) {
  for (const sBufferCase& c : kBufferCases) {
    SCOPED_TRACE(std::string(c.member) + (c.definition ? " definition" : " declaration"));
    cBrSymbol* m = Member(c.type, c.member);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(index.MemberBufferName(m, c.definition), c.name);
    log.BeginGroup("buffer");
    {
      cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(m));
      const int32_t opened = c.definition ? index.OpenDefinitionBuffer(m, 0) : index.OpenDeclarationBuffer(m, 0);
      ASSERT_EQ(opened, 0);
      std::string text;
      ASSERT_TRUE(index.MemberBufferText(c.name, &text));
      EXPECT_EQ(text, c.shown);
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      ASSERT_TRUE(index.EditMemberBuffer(c.name, static_cast<int32_t>(at), static_cast<int32_t>(strlen(c.from)), c.to));
      // Opening again without force keeps the user's text; with force it is read again.
      EXPECT_EQ(c.definition ? index.OpenDefinitionBuffer(m, 0) : index.OpenDeclarationBuffer(m, 0), 0);
      std::string edited;
      ASSERT_TRUE(index.MemberBufferText(c.name, &edited));
      EXPECT_NE(edited, text);
      if (c.definition) {
        EXPECT_EQ(w->CanTakeDefinitionBuffer(1), kBrwOk);
        EXPECT_EQ(w->TakeDefinitionBuffer(0), kBrwOk);
      } else {
        EXPECT_EQ(w->TakeDeclarationBuffer(), kBrwOk);
      }
    }
    EXPECT_EQ(dir.read(c.file), c.written);
    EXPECT_EQ(linesrv::OpenBufferCount(), 0);
    ASSERT_TRUE(log.UndoGroup());
    ExpectFilesAsAtFirst();
  }
  EXPECT_TRUE(messages.empty());
}

// A new head in the definition buffer reaches the declaration too: a new parameter name is the
// member's new declaration text, a new default argument stays in the declaration only.
TEST_F(MemberBuffers, DefinitionHeadRewritesTheDeclaration) {
  cBrSymbol* m = Member("Shape", "Move");
  ASSERT_NE(m, nullptr);
  const std::string name = index.MemberBufferName(m, true);
  log.BeginGroup("head");
  {
    cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(m));
    ASSERT_EQ(index.OpenDefinitionBuffer(m, 0), 0);
    ASSERT_TRUE(index.EditMemberBuffer(name, 0, 36, "void Shape::Move(int dx, int step = 2)"));
    EXPECT_EQ(w->TakeDefinitionBuffer(0), kBrwOk);
  }
  EXPECT_EQ(dir.read("shape.h"),
            "class Shape\n{\npublic:\n    int Area(int scale);\n    void Move(int dx, int step = 2);\n"
            "    int Size() { return 4; }\n};\n");
  EXPECT_EQ(dir.read("shape.cpp"),
            "#include \"shape.h\"\n\nint Shape::Area(int scale)\n{\n    return scale;\n}\n\n"
            "void Shape::Move(int dx, int step)\n{\n}\n");
  // Opened again, the buffer shows the new definition with the new default.
  ASSERT_EQ(index.OpenDefinitionBuffer(m, 1), 0);
  std::string text;
  ASSERT_TRUE(index.MemberBufferText(name, &text));
  EXPECT_EQ(text, "void Shape::Move(int dx, int step = 2)\n{\n}");
  ASSERT_TRUE(log.UndoGroup());
  ExpectFilesAsAtFirst();
  EXPECT_TRUE(messages.empty());
}

// What cannot be taken changes nothing: a buffer never opened, a text that is not one
// declaration, a definition in a read-only file (whose buffer opens read-only).
TEST_F(MemberBuffers, RefusalsChangeNothing) {
  struct sCase {
    const char* member;
    bool definition;
    const char* text;  // the buffer's new text; null: the buffer is not opened
    bool readOnly;
    uint32_t result;
    std::vector<int> messages;
  };
  const sCase cases[] = {
      {"Area", false, nullptr, false, kBrwFailed, {}},
      {"Area", true, nullptr, false, kBrwFailed, {}},
      {"Area", false, "    int Area(int a), b;\n", false, kBrwFailed, {3402}},
      {"Area", true, "int Shape::Area;\n", false, kBrwFailed, {3410}},
      {"Area", true, "int Shape::Size()\n{\n}\n", false, kBrwFailed, {4026}},
      {"Area", true, "int Shape::Area(int scale)\n{\n}\n", true, kBrwReadOnly, {3205}},
      {"Area", false, "    double Area(int scale);\n", true, kBrwFailed, {3206}},
  };
  std::vector<std::string> asserts;
  g_bufferAsserts = &asserts;
  BrAssertHook saved = BrSetAssertHook(RecordBufferAssert);
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string(c.member) + (c.definition ? " definition " : " declaration ") + (c.text ? c.text : "-"));
    messages.clear();
    std::filesystem::path file = dir.host(c.definition ? "shape.cpp" : "shape.h");
    const auto perms = std::filesystem::status(file).permissions();
    if (c.readOnly)
      std::filesystem::permissions(file, perms & ~std::filesystem::perms::owner_write, std::filesystem::perm_options::replace);
    cBrSymbol* m = Member("Shape", c.member);
    ASSERT_NE(m, nullptr);
    const size_t before = log.RecordCount();
    {
      cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(m));
      if (c.text) {
        ASSERT_EQ(c.definition ? index.OpenDefinitionBuffer(m, 1) : index.OpenDeclarationBuffer(m, 1), 0);
        const std::string name = index.MemberBufferName(m, c.definition);
        EXPECT_EQ(index.FindMemberBuffer(name)->IsReadOnly(), c.readOnly);
        std::string old;
        ASSERT_TRUE(index.MemberBufferText(name, &old));
        // A user could not type into a read-only buffer; the test puts its text there directly.
        if (c.readOnly) index.FindMemberBuffer(name)->SetFlag(kBufReadOnly, false);
        ASSERT_TRUE(index.EditMemberBuffer(name, 0, static_cast<int32_t>(old.size()), c.text));
      }
      EXPECT_EQ(c.definition ? w->TakeDefinitionBuffer(0) : w->TakeDeclarationBuffer(), c.result);
    }
    EXPECT_EQ(log.RecordCount(), before);
    EXPECT_EQ(messages, c.messages);
    if (c.readOnly) std::filesystem::permissions(file, perms, std::filesystem::perm_options::replace);
    ExpectFilesAsAtFirst();
    EXPECT_EQ(linesrv::OpenBufferCount(), 0);
  }
  BrSetAssertHook(saved);
  g_bufferAsserts = nullptr;
  EXPECT_EQ(asserts, (std::vector<std::string>{"Declaration not loaded", "Definition not loaded"}));
}

// A definition of several names shows only the member's own declarator; taken back, the
// definition is split into one a name first, so the other member's definition stays.
TEST_F(MemberBuffers, DefinitionOfSeveralNames) {
  const std::string header = dir.write("p.h", "class P\n{\npublic:\n    static int x;\n    static int y;\n};\n");
  const std::string source = dir.write("p.cpp", "#include \"p.h\"\n\nint P::x = 1, P::y = 2;\n");
  files.push_back({"p.h", dir.read("p.h")});
  files.push_back({"p.cpp", dir.read("p.cpp")});
  for (const std::string& f : {header, source}) ASSERT_TRUE(dict.ParseFile(dict.AddFile(cStr(f.c_str()), 0), false));
  cBrSymbol* y = Member("P", "y");
  ASSERT_NE(y, nullptr);
  const std::string name = index.MemberBufferName(y, true);
  log.BeginGroup("several");
  {
    cBrHold<cBrSymbolWriter> w(index.GetSymbolWriter(y));
    ASSERT_EQ(index.OpenDefinitionBuffer(y, 0), 0);
    std::string text;
    ASSERT_TRUE(index.MemberBufferText(name, &text));
    EXPECT_EQ(text, "int P::y = 2;");
    ASSERT_TRUE(index.EditMemberBuffer(name, 11, 1, "5"));
    EXPECT_EQ(w->TakeDefinitionBuffer(0), kBrwOk);
  }
  EXPECT_EQ(dir.read("p.cpp"), "#include \"p.h\"\n\nint P::x = 1;\nint P::y = 5;\n");
  EXPECT_EQ(dir.read("p.h"), files[3].second);
  // The other member's definition is its own now.
  cBrSymbol* x = Member("P", "x");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(index.OpenDefinitionBuffer(x, 0), 0);
  std::string text;
  ASSERT_TRUE(index.MemberBufferText(index.MemberBufferName(x, true), &text));
  EXPECT_EQ(text, "int P::x = 1;");
  ASSERT_TRUE(log.UndoGroup());
  ExpectFilesAsAtFirst();
  EXPECT_TRUE(messages.empty());
}

struct sRecordedPrompts : iEditPrompts {
  std::vector<std::string> shown;
  void Message(const std::string& text, UINT) override { shown.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    shown.push_back(text);
    return false;
  }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
};

// A member buffer is the editor's member buffer: its member record holds the member's symbol,
// names it in the title, saves the edited text into the sources (one undo group), reloads it,
// follows the member through a parse and sees it gone when the parse no longer finds it.
TEST_F(MemberBuffers, TheMemberRecordSavesThroughTheMembersSymbol) {
  sRecordedPrompts prompts;
  iEditPrompts* before = SetEditPrompts(&prompts);
  struct sCase {
    bool definition;
    const char* from;
    const char* to;
    const char* saved;  // the buffer's name after the save
    const char* file;
    const char* title;
  } cases[] = {
      // A new name renames the member, and its buffer goes by the new name.
      {false, "Area", "Surface", "int Shape::Surface(int scale), Declaration", "shape.h",
       "Shape::Area  (shape.cpp, Line 3)"},
      {true, "return scale", "return -scale", "int Shape::Area(int scale), Definition", "shape.cpp",
       "Shape::Area  (shape.cpp, Line 3)"},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.definition ? "definition" : "declaration");
    cBrSymbol* m = Member("Shape", "Area");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(c.definition ? index.OpenDefinitionBuffer(m, 0) : index.OpenDeclarationBuffer(m, 0), 0);
    const std::string name = index.MemberBufferName(m, c.definition);
    cEditBuffer* buffer = index.FindMemberBuffer(name);
    ASSERT_NE(buffer, nullptr);
    cMemberRecord& record = buffer->Member();
    ASSERT_TRUE(record.IsMember());
    EXPECT_EQ(record.Detail(), c.definition ? kMemberDefinition : kMemberDeclaration);
    EXPECT_EQ(record.Title(), c.title);
    EXPECT_FALSE(record.RefusesEdits());
    std::string text;
    ASSERT_TRUE(index.MemberBufferText(name, &text));
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(index.EditMemberBuffer(name, static_cast<int32_t>(at), static_cast<int32_t>(strlen(c.from)), c.to));
    std::string spec;
    ASSERT_TRUE(record.SaveSymbol(&spec));
    EXPECT_EQ(spec, c.saved);
    EXPECT_FALSE(buffer->IsModified());
    EXPECT_EQ(index.FindMemberBuffer(spec), buffer) << "the buffer goes by its member's new name";
    std::string written = dir.read(c.file);
    EXPECT_NE(written.find(c.to), std::string::npos) << written;
    EXPECT_FALSE(record.RefusesEdits()) << "the member's new text is followed";
    ASSERT_TRUE(record.ReloadFromSymbol());
    std::string reloaded;
    ASSERT_TRUE(index.MemberBufferText(spec, &reloaded));
    EXPECT_NE(reloaded.find(c.to), std::string::npos) << reloaded;
    EXPECT_STREQ(log.GroupName(), "Save Changes");
    ASSERT_TRUE(log.UndoGroup());
    ExpectFilesAsAtFirst();
    EXPECT_TRUE(prompts.shown.empty());
  }
  // A refused save shows the writer's message and keeps the user's text.
  {
    const std::filesystem::path header = dir.host("shape.h");
    const auto perms = std::filesystem::status(header).permissions();
    std::filesystem::permissions(header, perms & ~std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    cBrSymbol* m = Member("Shape", "Move");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(index.OpenDeclarationBuffer(m, 1), 0);
    const std::string name = index.MemberBufferName(m, false);
    cEditBuffer* buffer = index.FindMemberBuffer(name);
    ASSERT_NE(buffer, nullptr);
    buffer->SetFlag(kBufReadOnly, false);
    ASSERT_TRUE(index.EditMemberBuffer(name, 4, 4, "double"));
    buffer->SetModified(true);
    const size_t records = log.RecordCount();
    std::string spec;
    EXPECT_FALSE(buffer->Member().SaveSymbol(&spec));
    EXPECT_TRUE(buffer->IsModified());
    EXPECT_EQ(log.RecordCount(), records);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].rfind("Error: ", 0), 0u) << prompts.shown[0];
    EXPECT_NE(prompts.shown[0].find(". Cannot save member."), std::string::npos) << prompts.shown[0];
    EXPECT_EQ(messages, (std::vector<int>{3206}));
    std::filesystem::permissions(header, perms, std::filesystem::perm_options::replace);
    ExpectFilesAsAtFirst();
  }
  // Parsed again, the member is found anew; once the parse no longer finds it, it is gone.
  cBrSymbol* size = Member("Shape", "Size");
  ASSERT_NE(size, nullptr);
  ASSERT_EQ(index.OpenDeclarationBuffer(size, 1), 0);
  cMemberRecord& record = index.FindMemberBuffer(index.MemberBufferName(size, false))->Member();
  cBrFileData* header = dict.FindFile(dir.host("shape.h").c_str());
  ASSERT_NE(header, nullptr);
  header->status = 0;
  ASSERT_TRUE(dict.ParseFile(header, false));
  EXPECT_FALSE(record.RefusesEdits());
  dir.write("shape.h", "class Shape\n{\npublic:\n    int Area(int scale);\n};\n");
  header->status = 0;
  ASSERT_TRUE(dict.ParseFile(header, false));
  EXPECT_TRUE(record.RefusesEdits());
  std::string spec;
  EXPECT_FALSE(record.SaveSymbol(&spec));
  EXPECT_EQ(prompts.shown.size(), 1u) << "a member gone is not saved, and not asked about";
  SetEditPrompts(before);
}

}  // namespace
