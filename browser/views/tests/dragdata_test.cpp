// A browser entity as drag data: which formats a class and a member offer by what their
// locations name, the messages each format answers with, and the data object the drag loop
// carries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entdrag.h"
#include "srcloc.h"

namespace {

// An entity whose two locations are given: each a file (empty: none) and a line mode.
struct Place {
  const char* file = "";
  // The mode decides whether `line` counts at all: with kModeNone the location carries just the
  // file, and the number is ignored.
  int mode = cSrcLocation::kModeNone;
  long line = 0;
};

// Lives on the test's stack, so Release merely counts down and never deletes. That lets a test
// read `refs` after the drag data has gone. The count starts at 1 for the test itself.
class FakeEntity final : public iBrowserEntity {
 public:
  FakeEntity(std::string name, Place declaration, Place definition)
      : m_name(std::move(name)), m_declaration(declaration), m_definition(definition) {}
  // Refuses every interface and clears the out pointer, so no reference is handed out here that
  // would disturb the counts the tests check.
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kBrEntityNotImpl;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  int32_t GetName(cStr* out) override {
    *out = m_name.c_str();
    return 1;
  }
  // The owner prefix is fixed: "Draw" gives "Owner::Draw" when `qualified` is nonzero and plain
  // "Draw" when it is 0.
  int32_t GetPlainName(cStr* out, int32_t qualified) override {
    *out = (qualified ? "Owner::" + m_name : m_name).c_str();
    return 1;
  }
  int32_t GetDeclarationLocation(cSrcLocation* out) override { return Fill(m_declaration, out); }
  int32_t GetDefinitionFileLocation(cSrcLocation* out) override { return Fill(m_definition, out); }
  uint32_t refs = 1;

 private:
  static int32_t Fill(const Place& place, cSrcLocation* out) {
    // An empty file reports no location by returning 0 and leaves `out` untouched. `file` itself
    // must not be null, since it is dereferenced here.
    if (!*place.file) return 0;
    out->SetFile(cFileSpec(cFileSpec::kFile, place.file));
    if (place.mode == cSrcLocation::kModeLineNumber) out->SetLine(place.line);
    // An extent line goes through its own setter, which lets a case hold a line number that must
    // not count as a line to drag.
    if (place.mode == cSrcLocation::kModeExtentLine) out->SetExtentLine(place.line);
    return 1;
  }
  std::string m_name;
  Place m_declaration;
  Place m_definition;
};

std::string TextOf(const sDragRecord* record) {
  auto* text = dynamic_cast<const sTextDragRecord*>(record);
  if (!text || !text->memory) return "<none>";
  const char* bytes = static_cast<const char*>(GlobalLock(text->memory));
  // The scan is bounded by the block size, so a missing terminator cannot run past the block; the
  // size check below then fails instead. "CShape" needs a block of exactly 7 bytes.
  std::string out(bytes, strnlen(bytes, GlobalSize(text->memory)));
  EXPECT_EQ(GlobalSize(text->memory), out.size() + 1) << "the text and its terminating zero";
  GlobalUnlock(text->memory);
  return out;
}

struct ClassCase {
  const char* what;
  Place declaration;
  Place definition;
  // In ascending order, because the test collects formats by counting up and compares the vectors
  // element by element.
  std::vector<int> offered;  // of formats 0..5
  const char* file;          // the file of format 2 or 3
  // Compared just for the file-and-line format, so rows offering {0, 2} or {0} leave it 0.
  uint32_t line;
};

TEST(EntityDragData, AClassOffersItsPlaceItsFileOrItsName) {
  // The first row gives both locations and expects the declaration's file, so the definition
  // counts only when there is no declaration, as in the fourth row.
  const ClassCase cases[] = {
      {"a declaration at a line", {"/src/a.h", cSrcLocation::kModeLineNumber, 12}, {"/src/a.cpp"}, {0, 3}, "/src/a.h", 12},
      {"an extent is no line", {"/src/a.h", cSrcLocation::kModeExtentLine, 12}, {}, {0, 2}, "/src/a.h", 0},
      {"a file without a line", {"/src/a.h"}, {}, {0, 2}, "/src/a.h", 0},
      {"no declaration: the definition's file", {}, {"/src/a.cpp", cSrcLocation::kModeLineNumber, 4}, {0, 3}, "/src/a.cpp", 4},
      {"no file at all", {}, {}, {0}, "", 0},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEntity entity("CShape", c.declaration, c.definition);
    {
      // The inner block ends the data's life before the entity's, so the count can be checked
      // again afterwards.
      cEntityDragData data(&entity, false);
      EXPECT_EQ(entity.refs, 2u) << "the data holds the entity";
      std::vector<int> offered;
      for (int format = 0; format <= 5; ++format)
        if (data.CanProvide(format)) offered.push_back(format);
      EXPECT_EQ(offered, c.offered);
      for (int format = 0; format <= 5; ++format) {
        std::unique_ptr<sDragRecord> record = data.GetData(format);
        // A record must come back exactly when its format is offered, except for text, where null
        // is expected either way.
        EXPECT_EQ(record != nullptr, data.CanProvide(format) && format != kDragFormatText) << format;
        if (!record) continue;
        EXPECT_EQ(record->format, static_cast<uint32_t>(format));
        if (format == kDragFormatName) {
          EXPECT_STREQ(static_cast<sNameDragRecord*>(record.get())->name.GetText(), "CShape");
        } else {
          // The file-and-line record derives from the file record, so this cast fits both formats
          // and the path check is shared.
          auto* file = dynamic_cast<sFileDragRecord*>(record.get());
          ASSERT_NE(file, nullptr);
          EXPECT_STREQ(file->file.GetPathPtr(), c.file);
          if (format == kDragFormatFileLine) {
            EXPECT_EQ(static_cast<sFileLineDragRecord*>(file)->line, c.line);
          }
        }
      }
    }
    EXPECT_EQ(entity.refs, 1u) << "the data lets the entity go";
  }
}

TEST(EntityDragData, TextOnlyGivesTheNameAsATextBlockAndNothingElse) {
  // The entity has a file and a line, so the missing file formats below come from the text-only
  // flag and not from a lack of location.
  FakeEntity named("CShape", {"/src/a.h", cSrcLocation::kModeLineNumber, 3}, {});
  cEntityDragData text(&named, true);
  EXPECT_EQ(text.Kind(), kDragFormatText);
  for (int format = 0; format <= 5; ++format) {
    EXPECT_EQ(text.CanProvide(format), format == kDragFormatText) << format;
    if (format != kDragFormatText) {
      EXPECT_EQ(text.GetData(format), nullptr) << format;
    }
  }
  std::unique_ptr<sDragRecord> block = text.GetData(kDragFormatText);
  EXPECT_EQ(TextOf(block.get()), "CShape");

  // An empty name offers the text block but answers none for it.
  FakeEntity unnamed("", {"/src/a.h"}, {});
  // CanProvide goes by the flag while GetData depends on the name, so a caller must still expect
  // null after a yes.
  cEntityDragData empty(&unnamed, true);
  EXPECT_TRUE(empty.CanProvide(kDragFormatText));
  EXPECT_EQ(empty.GetData(kDragFormatText), nullptr);
}

TEST(MemberDragData, AMemberOffersItselfOrItsQualifiedNameAsText) {
  FakeEntity member("Draw", {"/src/a.h", cSrcLocation::kModeLineNumber, 7}, {});
  {
    cMemberDragData data(&member, false);
    for (int format = 0; format <= 5; ++format) EXPECT_EQ(data.CanProvide(format), format == kDragFormatMember) << format;
    EXPECT_EQ(data.GetData(kDragFormatText), nullptr);
    EXPECT_EQ(data.GetData(kDragFormatName), nullptr);
    std::unique_ptr<sDragRecord> record = data.GetData(kDragFormatMember);
    auto* object = dynamic_cast<sObjectDragRecord*>(record.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->object, static_cast<iUnknown*>(&member));
    // One reference each for the test, the data and the record make 3. Both holders end with the
    // block, which brings the count back to 1.
    EXPECT_EQ(member.refs, 3u) << "the data and the message each hold the member";
  }
  EXPECT_EQ(member.refs, 1u);
  cMemberDragData text(&member, true);
  EXPECT_TRUE(text.CanProvide(kDragFormatText));
  EXPECT_FALSE(text.CanProvide(kDragFormatMember));
  std::unique_ptr<sDragRecord> block = text.GetData(kDragFormatText);
  EXPECT_EQ(TextOf(block.get()), "Owner::Draw");
}

TEST(DragDataObject, DropTargetsReadTheFormatsThroughTheHelpers) {
  FakeEntity placed("CShape", {"/src/a.h", cSrcLocation::kModeLineNumber, 12}, {});
  FakeEntity member("Draw", {}, {});
  auto* object = new cDragDataObject(std::make_unique<cEntityDragData>(&placed, false));
  // DragDataOf adds a reference to the same object, which is why two releases follow below, one
  // for `data` and one for `object`.
  iDragData* data = DragDataOf(object);
  ASSERT_EQ(data, static_cast<iDragData*>(object));
  cStr path;
  int32_t line = 0;
  EXPECT_TRUE(DragFileLine(data, &path, &line));
  EXPECT_STREQ(path.GetText(), "/src/a.h");
  EXPECT_EQ(line, 12);
  EXPECT_FALSE(DragFile(data, &path)) << "a file and line is not offered as a file";
  EXPECT_EQ(DragObject(data, kDragFormatMember), nullptr);
  data->Release();
  // Neither pointer may be used after this, as both name the object just deleted.
  object->Release();
  EXPECT_EQ(placed.refs, 1u) << "the last release deletes the data with its entity";

  auto* members = new cDragDataObject(std::make_unique<cMemberDragData>(&member, false));
  // The count of 3 is the test, the data and `taken`; the caller owns that last reference and must
  // release it.
  iUnknown* taken = DragObject(members, kDragFormatMember);
  EXPECT_EQ(taken, static_cast<iUnknown*>(&member));
  EXPECT_EQ(member.refs, 3u) << "the taken object keeps its reference";
  taken->Release();
  members->Release();
  EXPECT_EQ(member.refs, 1u);
  EXPECT_EQ(DragDataOf(nullptr), nullptr);
}

}  // namespace
