// Member buffers: a member's declaration or definition in an editor buffer of its own, named
// after the member, edited there and taken back into the sources; the taken text and the model
// agree, and undoing the group puts every file back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brwriter.h"
#include "linesrv.h"
#include "pftest.h"

namespace {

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

}  // namespace
