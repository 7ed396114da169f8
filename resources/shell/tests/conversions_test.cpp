// The editing forms: icon and cursor files from their groups and back, the one string table, the
// dialog carrying its initialisation data, the font directory rebuilt.
#include <gtest/gtest.h>
#include <pf/bytes.h>

#include "atelier/container.h"

using namespace atelier;

namespace conversions_test {

using Bytes = std::vector<uint8_t>;
using Id = RU_CNameOrOrdinal;

struct Rec {
  Id type, name;
  Bytes data;
  uint16_t flags = 0x1030;
};

Bytes Res32(const std::vector<Rec>& recs) {
  Bytes out(32, 0);
  out[4] = 0x20;
  out[8] = out[9] = out[12] = out[13] = 0xFF;
  pf::ByteWriter w(out);
  for (const Rec& r : recs) {
    size_t p = w.size();
    w.U32(static_cast<uint32_t>(r.data.size()));
    w.U32(0);
    r.type.Write(w, true);
    r.name.Write(w, true);
    w.Align(4);
    w.U32(0);
    w.U16(r.flags);
    w.U16(0x409);
    w.U32(0);
    w.U32(0);
    w.PatchU32(p + 4, static_cast<uint32_t>(w.size() - p));
    w.Bytes(r.data.data(), r.data.size());
    w.Align(4);
  }
  return out;
}

Bytes IconGroup(std::vector<std::pair<uint16_t, uint32_t>> images) {  // (image ID, size)
  Bytes out;
  pf::ByteWriter w(out);
  w.U16(0);
  w.U16(1);
  w.U16(static_cast<uint16_t>(images.size()));
  for (auto [id, size] : images) {
    w.U8(16);
    w.U8(16);
    w.U8(16);
    w.U8(0);
    w.U16(1);
    w.U16(4);
    w.U32(size);
    w.U16(id);
  }
  return out;
}

Bytes CursorGroup(uint16_t id, uint16_t bits, uint32_t size) {
  Bytes out;
  pf::ByteWriter w(out);
  w.U16(0);
  w.U16(2);
  w.U16(1);
  w.U16(32);
  w.U16(64);  // twice the height
  w.U16(1);
  w.U16(bits);
  w.U32(size);
  w.U16(id);
  return out;
}

Bytes StringBlock(std::vector<std::pair<int, std::string>> slots) {
  Bytes out;
  pf::ByteWriter w(out);
  for (int i = 0; i < 16; ++i) {
    std::string text;
    for (auto& [slot, t] : slots)
      if (slot == i) text = t;
    w.U16(static_cast<uint16_t>(text.size()));
    for (unsigned char c : text) w.U16(c);
  }
  return out;
}

Bytes Font(const std::string& face, const std::string& device) {
  Bytes out(118, 0x11);
  pf::ByteWriter w(out);
  uint32_t faceAt = 120, deviceAt = device.empty() ? 0 : static_cast<uint32_t>(120 + face.size() + 1);
  w.PatchU32(101, deviceAt);
  w.PatchU32(105, faceAt);
  w.U16(0xABCD);
  w.TerminatedString(face);
  if (!device.empty()) w.TerminatedString(device);
  return out;
}

Bytes Seq(size_t n, uint8_t start) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i);
  return b;
}

struct Loaded {
  std::unique_ptr<CResFile> file;
  pf::Result<void> status;
};

Loaded Load(const Bytes& bytes) {
  Loaded l{std::make_unique<CResFile>(), {}};
  l.status = l.file->OpenFromBytes(bytes);
  if (l.status) l.status = l.file->Load();
  return l;
}

Bytes EditBytes(const CResFile& f, const Id& type, const Id& name) {
  CResourceEntry* e = f.FindEditEntry(type, name);
  return e ? StreamBytes(e->data) : Bytes{};
}

std::vector<std::string> Ids(const std::vector<CResourceEntry*>& list) {
  std::vector<std::string> out;
  for (auto* e : list) out.push_back(e->type.GetText() + "/" + e->name.GetText());
  return out;
}

TEST(Conversions, AFileThroughTheEditingFormAndBack) {
  Bytes dialog = Seq(40, 0x40), init = Seq(10, 0xA0);
  Bytes file = Res32({
      {Id(3), Id(7), Seq(20, 1)},                  // icon images, named by two groups
      {Id(3), Id(8), Seq(30, 50)},
      {Id(14), Id(100), IconGroup({{7, 20}, {8, 30}})},
      {Id(14), Id::Named("SHARED"), IconGroup({{8, 30}})},
      {Id(1), Id(2), [] { Bytes b = {5, 0, 6, 0}; Bytes img = Seq(12, 9); b.insert(b.end(), img.begin(), img.end()); return b; }()},
      {Id(12), Id(101), CursorGroup(2, 8, 16)},
      {Id(6), Id(3), StringBlock({{0, "thirty-two"}, {15, "forty-seven"}})},  // blocks out of order
      {Id(6), Id(1), StringBlock({{1, "one"}})},
      {Id(6), Id(5), StringBlock({})},              // all empty: adds nothing
      {Id(240), Id(200), init},                     // before its dialog
      {Id(5), Id(200), dialog},
      {Id(240), Id(300), Seq(4, 0)},                // its dialog is missing: dropped
      {Id(7), Id::Named("FONTDIR"), Bytes(50, 0xEE)},
      {Id(8), Id(9), Font("Face", "Dev")},
      {Id::Named("MYDATA"), Id(1), Seq(3, 0)},
  });
  auto l = Load(file);
  ASSERT_TRUE(l.status.ok()) << l.status.error().message;
  CResFile& f = *l.file;
  EXPECT_EQ(Ids(f.EditEntries()),
            (std::vector<std::string>{"14/100", "14/SHARED", "12/101", "STRTABLE/1", "5/200", "8/9", "MYDATA/1"}));
  EXPECT_TRUE(f.FileEntries().empty());

  // The icon file: header, 16-byte entries with offsets, the images.
  Bytes icon = EditBytes(f, Id(14), Id(100));
  ASSERT_EQ(icon.size(), 6u + 32 + 50);
  pf::ByteReader ir(icon);
  EXPECT_EQ(ir.U16At(4), 2);
  EXPECT_EQ(ir.U32At(6 + 8), 20u);
  EXPECT_EQ(ir.U32At(6 + 12), 38u);
  EXPECT_EQ(ir.U32At(22 + 12), 58u);
  EXPECT_EQ(Bytes(icon.begin() + 38, icon.begin() + 58), Seq(20, 1));
  EXPECT_EQ(EditBytes(f, Id(14), Id::Named("shared")).size(), 6u + 16 + 30);

  // The cursor file: hot spot in the entry, half the height, colour count 0 for 8 bits.
  Bytes cursor = EditBytes(f, Id(12), Id(101));
  ASSERT_EQ(cursor.size(), 6u + 16 + 12);
  EXPECT_EQ(Bytes(cursor.begin() + 6, cursor.begin() + 22),
            (Bytes{32, 32, 0, 0, 5, 0, 6, 0, 12, 0, 0, 0, 22, 0, 0, 0}));

  // The string table: blocks in file order.
  Bytes table = EditBytes(f, Id::Named("STRTABLE"), Id(1));
  pf::ByteReader tr(table);
  EXPECT_EQ(tr.U16(), 3);
  EXPECT_EQ(tr.U16(), 32);
  EXPECT_EQ(tr.View(tr.U16()), "thirty-two");
  EXPECT_EQ(tr.U16(), 47);
  tr.View(tr.U16());
  EXPECT_EQ(tr.U16(), 1);
  EXPECT_EQ(tr.View(tr.U16()), "one");

  // The dialog with its data and the trailer.
  Bytes d = EditBytes(f, Id(5), Id(200));
  ASSERT_EQ(d.size(), 40u + 10 + 12);
  EXPECT_EQ(Bytes(d.end() - 12, d.end()), (Bytes{40, 0, 0, 0, 10, 0, 0, 0, 0x61, 0x54, 0x91, 0x73}));

  // Saved: images renumbered from 1 with one counter, strings sorted into blocks, DLGINIT just
  // before its dialog, the font directory rebuilt.
  auto saved = f.SaveToBytes();
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  auto again = Load(saved.value());
  ASSERT_TRUE(again.status.ok());
  CResFile plain;
  ASSERT_TRUE(plain.OpenFromBytes(saved.value()));
  plain.SetSymbolsOnly(true);  // the file list only
  ASSERT_TRUE(plain.Load());
  EXPECT_EQ(Ids(plain.FileEntries()),
            (std::vector<std::string>{"14/100", "3/1", "3/2", "14/SHARED", "3/3", "12/101", "1/4", "6/1", "6/3",
                                      "240/200", "5/200", "7/FONTDIR", "8/9", "MYDATA/1"}));
  auto raw = [&](const Id& t, const Id& n) { return StreamBytes(plain.FindFileEntry(t, n)->data); };
  EXPECT_EQ(raw(Id(3), Id(1)), Seq(20, 1));
  Bytes cur = raw(Id(1), Id(4));
  EXPECT_EQ(Bytes(cur.begin(), cur.begin() + 4), (Bytes{5, 0, 6, 0}));
  EXPECT_EQ(raw(Id(12), Id(101)), (Bytes{0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 4, 0, 16, 0, 0, 0, 4, 0}));
  EXPECT_EQ(raw(Id(6), Id(1)), StringBlock({{1, "one"}}));
  EXPECT_EQ(raw(Id(6), Id(3)), StringBlock({{0, "thirty-two"}, {15, "forty-seven"}}));
  EXPECT_EQ(raw(Id(240), Id(200)), init);
  EXPECT_EQ(raw(Id(5), Id(200)), dialog);
  Bytes dir = raw(Id(7), Id::Named("FONTDIR"));
  ASSERT_EQ(dir.size(), 2u + 115 + 4 + 5);
  pf::ByteReader dr(dir);
  EXPECT_EQ(dr.U16At(0), 1);
  EXPECT_EQ(dr.U16At(2), 9);
  EXPECT_EQ(dr.U32At(4 + 101), 117u);  // the device name right after the entry
  EXPECT_EQ(dr.U32At(4 + 105), 121u);
  std::string text;
  ASSERT_TRUE(dr.TextAt(117, &text));
  EXPECT_EQ(text, "Dev");
  ASSERT_TRUE(dr.TextAt(121, &text));
  EXPECT_EQ(text, "Face");

  // The same file saved twice gives the same bytes.
  auto twice = again.file->SaveToBytes();
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice.value(), saved.value());
}

TEST(Conversions, MissingImagesAbandonTheLoad) {
  struct {
    std::vector<Rec> recs;
    int code;
  } cases[] = {
      {{{Id(14), Id(1), IconGroup({{7, 4}})}}, 515},
      {{{Id(12), Id(1), CursorGroup(2, 1, 4)}}, 516},
  };
  for (auto& c : cases) {
    auto l = Load(Res32(c.recs));
    ASSERT_FALSE(l.status.ok());
    EXPECT_EQ(l.status.error().code, c.code);
  }
  auto l = Load(Res32({{Id(14), Id(1), IconGroup({{7, 4}})}}));
  EXPECT_EQ(l.status.error().message,
            "Icon specified in the RT_GROUP_ICON was not found among the RT_ICON resources.\nThis group icon will not "
            "be loaded.");
}

TEST(Conversions, SixteenBitStringsMustFitTheirByteLength) {
  auto l = Load(Res32({{Id(6), Id(1), StringBlock({{0, std::string(300, 'x')}})}}));
  ASSERT_TRUE(l.status.ok());
  l.file->Set32(false);
  auto saved = l.file->SaveToBytes();
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().message.find("longer than 255"), std::string::npos);
  auto ok = Load(Res32({{Id(6), Id(1), StringBlock({{0, std::string(300, 'x')}})}}));
  auto saved32 = ok.file->SaveToBytes();
  ASSERT_TRUE(saved32.ok());
}

TEST(Conversions, DamagedEditingFormsAreRefused) {
  // An icon file whose entry points past its end.
  CResFile f;
  ASSERT_TRUE(f.OpenFromBytes(Res32({})));
  ASSERT_TRUE(f.Load());
  Bytes icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 4, 0, 100, 0, 0, 0, 22, 0, 0, 0};
  ASSERT_TRUE(f.AddEditEntry(Id(14), Id(1), icon.data(), icon.size(), 0x1030));
  EXPECT_FALSE(f.SaveToBytes().ok());
}

// A cursor packed anew keeps its image header's bit count in the group: a 256-colour cursor read
// back has colour count 0 again (16 would describe the 8-bit image as a 4-bit one).
TEST(Conversions, CursorGroupsKeepTheImagesBitCount) {
  const struct Case {
    uint16_t bits;
    uint8_t colours;
  } cases[] = {{1, 2}, {4, 16}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Bytes image = {3, 0, 4, 0};  // the hot spot, then a 40-byte header and a few bytes
    Bytes header(40, 0);
    header[0] = 40, header[4] = 32, header[8] = 64, header[12] = 1, header[14] = static_cast<uint8_t>(c.bits);
    image.insert(image.end(), header.begin(), header.end());
    image.resize(image.size() + 8, 0x5A);
    auto l = Load(Res32({{Id(1), Id(1), image}, {Id(12), Id(7), CursorGroup(1, c.bits, static_cast<uint32_t>(image.size()))}}));
    ASSERT_TRUE(l.status.ok()) << l.status.error().message;
    EXPECT_EQ(EditBytes(*l.file, Id(12), Id(7))[2 + 6], c.colours);
    auto saved = l.file->SaveToBytes();
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    auto again = Load(saved.value());
    ASSERT_TRUE(again.status.ok());
    EXPECT_EQ(EditBytes(*again.file, Id(12), Id(7))[2 + 6], c.colours) << "after a save";
    CResFile plain;
    ASSERT_TRUE(plain.OpenFromBytes(saved.value()));
    plain.SetSymbolsOnly(true);
    ASSERT_TRUE(plain.Load());
    EXPECT_EQ(pf::ByteReader(StreamBytes(plain.FindFileEntry(Id(12), Id(7))->data)).U16At(6 + 6), c.bits);
  }
}

}  // namespace conversions_test
