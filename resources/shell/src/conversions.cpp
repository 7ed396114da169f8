// Between the file form and the editing form: icon and cursor groups and their images become whole
// icon and cursor files, string blocks one string table, a dialog carries its initialisation data,
// and the font directory is rebuilt from the fonts when packing.
#include <pf/bytes.h>

#include <algorithm>
#include <set>
#include <utility>

#include "atelier/container.h"
#include "sundries/util.h"

namespace atelier {

const char kMissingIcon[] =
    "Icon specified in the RT_GROUP_ICON was not found among the RT_ICON resources.\nThis group icon will not be "
    "loaded.";
const char kMissingCursor[] =
    "Cursor specified in the RT_GROUP_CURSOR was not found among the RT_CURSOR resources.\nThis group cursor will "
    "not be loaded.";

namespace {

constexpr uint32_t kDlgInitMark = 0x73915461;

pf::Error Damaged(const CResourceEntry& e) {
  return pf::MakeError("The resource " + e.type.GetText() + ", " + e.name.GetText() + " is damaged");
}

pf::Error NoMemory() { return pf::MakeError("Out of memory"); }

bool Put(IStream* s, const std::vector<uint8_t>& bytes) { return SetStreamBytes(s, bytes.data(), bytes.size()); }

struct StringItem {
  uint16_t id;
  std::string text;
};

// The editing form of the string table: u16 count, then {u16 ID, u16 length, 8-bit characters}.
bool ParseStringTable(const std::vector<uint8_t>& bytes, std::vector<StringItem>& out) {
  if (bytes.empty()) return true;  // an editor that wrote nothing: a table without strings
  pf::ByteReader in(bytes);
  uint16_t count = in.U16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    uint16_t id = in.U16();
    uint16_t len = in.U16();
    std::string_view text = in.View(len);
    if (in.ok()) out.push_back({id, std::string(text)});
  }
  return in.ok();
}

std::vector<uint8_t> StringTableBytes(const std::vector<StringItem>& items) {
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  w.U16(static_cast<uint16_t>(items.size()));
  for (const auto& s : items) {
    w.U16(s.id);
    w.U16(static_cast<uint16_t>(s.text.size()));
    w.Bytes(s.text);
  }
  return out;
}

}  // namespace

// ---- file form to editing form ----

pf::Result<void> CResourceFile::Unpack() {
  // Images go only after every group has been converted: two groups may share one.
  std::set<std::pair<int, int>> usedImages;  // (type ordinal, image ordinal)
  std::vector<StringItem> strings;
  CResourceEntry* stringTable = nullptr;
  CResourceProgress progress([this](const std::string& text) { ShowStatus(text); }, "Repacking resource: %1, %2...");

  for (CResourceEntry* e : FileEntries()) {
    if (!e->data) continue;  // taken by an earlier conversion
    progress.Step(e->type, e->name);
    const bool isIcon = e->type.IsEqual(RT_GROUP_ICON_ID());
    const bool isCursor = e->type.IsEqual(RT_GROUP_CURSOR_ID());
    if (FileList().Find(e->type, e->name) != e) continue;  // repeats an earlier resource: not kept

    if (isIcon || isCursor) {
      std::vector<uint8_t> group = StreamBytes(e->data);
      pf::ByteReader in(group);
      uint16_t reserved = in.U16(), kind = in.U16(), count = in.U16();
      if (!in.ok() || !in.Has(size_t(count) * 14)) return Damaged(*e);
      const RU_CNameOrOrdinal& imageType = isIcon ? RT_ICON_ID() : RT_CURSOR_ID();
      struct Image {
        std::vector<uint8_t> bytes;
        const uint8_t* entry;
      };
      std::vector<Image> images;
      for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = in.Bytes(14);
        uint16_t id = static_cast<uint16_t>(entry[12] | (entry[13] << 8));
        CResourceEntry* image = FileList().Find(imageType, RU_CNameOrOrdinal(id));
        if (!image || !image->data) return pf::MakeError(isIcon ? kMissingIcon : kMissingCursor, isIcon ? 515 : 516);
        images.push_back({StreamBytes(image->data), entry});
        usedImages.insert({imageType.GetOrdinal(), id});
        if (e->referencedFile.empty()) e->referencedFile = image->referencedFile;
      }
      std::vector<uint8_t> file;
      pf::ByteWriter w(file);
      w.U16(reserved);
      w.U16(kind);
      w.U16(count);
      uint32_t offset = 6 + 16u * count;
      for (const Image& img : images) {
        pf::ByteReader entry(img.entry, 14);
        if (isIcon) {
          w.Bytes(img.entry, 12);
          uint32_t size = static_cast<uint32_t>(img.bytes.size());
          w.PatchU32(w.size() - 4, size);  // the image's own length, whatever the group says
          w.U32(offset);
          offset += size;
        } else {
          uint16_t width = entry.U16(), height = entry.U16();
          entry.U16();  // planes
          uint16_t bits = entry.U16();
          if (img.bytes.size() < 4) return Damaged(*e);
          pf::ByteReader hot(img.bytes);
          uint16_t x = hot.U16(), y = hot.U16();
          uint32_t size = static_cast<uint32_t>(img.bytes.size() - 4);
          w.U8(static_cast<uint8_t>(width));
          w.U8(static_cast<uint8_t>(height / 2));
          w.U8(static_cast<uint8_t>(bits < 8 ? 1u << bits : 0));
          w.U8(0);
          w.U16(x);
          w.U16(y);
          w.U32(size);
          w.U32(offset);
          offset += size;
        }
      }
      for (const Image& img : images) {
        if (isIcon) w.Bytes(img.bytes.data(), img.bytes.size());
        else w.Bytes(img.bytes.data() + 4, img.bytes.size() - 4);
      }
      CResourceEntry* out = CopyToEditList(e->type, e->name);
      if (!out || !Put(out->data, file)) return NoMemory();
      DropFileEntry(e->type, e->name);
    } else if (e->type.IsEqual(RT_ICON_ID()) || e->type.IsEqual(RT_CURSOR_ID())) {
      // taken with its group
    } else if (e->type.IsEqual(RT_STRING_ID()) && !e->name.HasName()) {
      int first = (e->name.GetOrdinal() - 1) * 16;
      if (first < 0) return Damaged(*e);
      std::vector<uint8_t> block = StreamBytes(e->data);
      pf::ByteReader in(block);
      for (int slot = 0; slot < 16; ++slot) {
        uint32_t len = is32_ ? in.U16() : in.U8();
        std::string text;
        if (is32_) RU_ReadWideChars(in, static_cast<int>(len), text);
        else text.assign(in.View(len));
        if (!in.ok()) return Damaged(*e);
        if (len) strings.push_back({static_cast<uint16_t>(first + slot), std::move(text)});
      }
      if (!stringTable) {
        auto added = AddEditEntry(STRTABLE_ID(), RU_CNameOrOrdinal(1), nullptr, 0, e->memoryFlags);
        if (!added) return std::move(added).error();
        stringTable = added.value();
        stringTable->language = e->language;
        stringTable->startPos = e->startPos;
        stringTable->endPos = e->endPos;
        stringTable->sourceFile = e->sourceFile;
        stringTable->records = stringRecords_;
      }
      // Every block's symbols are the string table's.
      if (e->symbols.size() > 4) {
        if (stringTable->symbols.empty()) stringTable->symbols.assign(4, 0);
        uint32_t count = pf::ByteReader(stringTable->symbols).U32At(0) + pf::ByteReader(e->symbols).U32At(0);
        stringTable->symbols.insert(stringTable->symbols.end(), e->symbols.begin() + 4, e->symbols.end());
        for (int i = 0; i < 4; ++i) stringTable->symbols[i] = static_cast<uint8_t>(count >> (8 * i));
      }
      DropFileEntry(e->type, e->name);
    } else if (e->type.IsEqual(RT_FONTDIR_ID())) {
      DropFileEntry(e->type, e->name);  // rebuilt when packing
    } else if (e->type.IsEqual(DLGINIT_ID())) {
      CResourceEntry* dialog = EditList().Find(RT_DIALOG_ID(), e->name);
      if (!dialog || !dialog->data) dialog = FileList().Find(RT_DIALOG_ID(), e->name);
      if (dialog && dialog->data) {
        std::vector<uint8_t> bytes = StreamBytes(dialog->data);
        bool carries = bytes.size() > 12 && pf::ByteReader(bytes).U32At(bytes.size() - 4) == kDlgInitMark;
        if (!carries) {
          std::vector<uint8_t> init = StreamBytes(e->data);
          uint32_t dialogSize = static_cast<uint32_t>(bytes.size());
          pf::ByteWriter w(bytes);
          w.Bytes(init.data(), init.size());
          w.U32(dialogSize);
          w.U32(static_cast<uint32_t>(init.size()));
          w.U32(kDlgInitMark);
          if (!Put(dialog->data, bytes)) return NoMemory();
          // The block's own text belongs to its dialog from now on.
          dialog->records.insert(dialog->records.end(), e->records.begin(), e->records.end());
        }
      }
      DropFileEntry(e->type, e->name);
    } else {
      MoveToEditList(e->type, e->name);
    }
  }
  if (stringTable && !Put(stringTable->data, StringTableBytes(strings))) return NoMemory();
  for (const auto& [type, id] : usedImages) DropFileEntry(RU_CNameOrOrdinal(type), RU_CNameOrOrdinal(id));
  return {};
}

// ---- editing form to file form ----

pf::Result<void> CResourceFile::Pack() {
  CResourceEntry* fontDir = nullptr;
  std::vector<uint8_t> fontDirBytes;
  uint16_t fonts = 0;

  for (CResourceEntry* e : EditEntries()) {
    if (!e->data || EditList().Find(e->type, e->name) != e) continue;
    const bool isIcon = e->type.IsEqual(RT_GROUP_ICON_ID());
    const bool isCursor = e->type.IsEqual(RT_GROUP_CURSOR_ID());
    if (isIcon || isCursor) {
      std::vector<uint8_t> file = StreamBytes(e->data);
      pf::ByteReader in(file);
      uint16_t reserved = in.U16(), kind = in.U16(), count = in.U16();
      if (!in.ok() || !in.Has(size_t(count) * 16)) return Damaged(*e);
      // Every image is checked before anything is added.
      for (uint16_t i = 0; i < count; ++i) {
        uint32_t size = in.U32At(6 + 16u * i + 8), offset = in.U32At(6 + 16u * i + 12);
        if (!in.HasAt(offset, size)) return Damaged(*e);
      }
      CResourceEntry* group = CopyToFileList(e->type, e->name);
      if (!group) return NoMemory();
      std::vector<uint8_t> dir;
      pf::ByteWriter w(dir);
      w.U16(reserved);
      w.U16(kind);
      w.U16(count);
      for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = in.At(6 + 16u * i);
        pf::ByteReader ent(entry, 16);
        uint8_t width = ent.U8(), height = ent.U8(), colours = ent.U8();
        ent.U8();
        uint16_t planesOrX = ent.U16(), bitsOrY = ent.U16();
        uint32_t size = ent.U32(), offset = ent.U32();
        uint16_t id = static_cast<uint16_t>(++nextImageId_);
        std::vector<uint8_t> image;
        pf::ByteWriter iw(image);
        if (isCursor) {
          iw.U16(planesOrX);
          iw.U16(bitsOrY);
        }
        iw.Bytes(file.data() + offset, size);
        auto added = AddFileEntry(isIcon ? RT_ICON_ID() : RT_CURSOR_ID(), RU_CNameOrOrdinal(id), image.data(),
                                  image.size(), e->memoryFlags);
        if (!added) return std::move(added).error();
        if (isIcon) {
          w.Bytes(entry, 12);
        } else {
          w.U16(width);
          w.U16(static_cast<uint16_t>(height * 2));
          w.U16(1);
          // The image header's bit count: a 256-colour cursor (colour count 0) keeps its 8 bits.
          const uint16_t headerBits = size >= 16 ? in.U16At(offset + 14) : 0;
          w.U16(headerBits == 1 || headerBits == 4 || headerBits == 8 ? headerBits : colours == 2 ? 1 : 4);
          w.U32(size + 4);
        }
        w.U16(id);
      }
      if (!Put(group->data, dir)) return NoMemory();
      DropEditEntry(e->type, e->name);
    } else if (e->type.IsEqual(STRTABLE_ID())) {
      std::vector<StringItem> items;
      if (!ParseStringTable(StreamBytes(e->data), items)) return Damaged(*e);
      std::stable_sort(items.begin(), items.end(), [](const StringItem& a, const StringItem& b) { return a.id < b.id; });
      if (!is32_) {
        for (const auto& s : items) {
          if (s.text.size() > 255)
            return pf::MakeError("String " + std::to_string(s.id) +
                                 " is longer than 255 characters, which a 16-bit resource file cannot hold");
        }
      }
      size_t i = 0;
      while (i < items.size()) {
        int first = items[i].id & ~15;
        std::vector<uint8_t> block;
        pf::ByteWriter w(block);
        for (int slot = 0; slot < 16; ++slot) {
          std::string_view text;
          // Repeated IDs: the first one holds.
          while (i < items.size() && items[i].id == first + slot) {
            if (text.empty()) text = items[i].text;
            ++i;
          }
          if (is32_) {
            w.U16(static_cast<uint16_t>(text.size()));
            RU_WriteWideChars(w, text);
          } else {
            w.U8(static_cast<uint8_t>(text.size()));
            w.Bytes(text);
          }
        }
        auto added = AddFileEntry(RT_STRING_ID(), RU_CNameOrOrdinal(first / 16 + 1), block.data(), block.size(),
                                  e->memoryFlags);
        if (!added) return std::move(added).error();
      }
      DropEditEntry(e->type, e->name);
    } else if (e->type.IsEqual(RT_FONT_ID())) {
      std::vector<uint8_t> font = StreamBytes(e->data);
      pf::ByteReader in(font);
      if (font.size() < 118) return Damaged(*e);
      uint32_t device = in.U32At(101), face = in.U32At(105);
      std::string faceName, deviceName;
      if (!in.TextAt(face, &faceName) || (device && !in.TextAt(device, &deviceName))) return Damaged(*e);
      if (!fontDir) {
        auto added = AddFileEntry(RT_FONTDIR_ID(), RU_CNameOrOrdinal::Named("FONTDIR"), nullptr, 0, e->memoryFlags);
        if (!added) return std::move(added).error();
        fontDir = added.value();
        pf::ByteWriter(fontDirBytes).U16(0);
      }
      pf::ByteWriter w(fontDirBytes);
      size_t entryStart = w.size();
      w.U16(static_cast<uint16_t>(e->name.GetOrdinal()));
      size_t header = w.size();
      w.Bytes(font.data(), 109);
      w.U32(0);
      // The strings follow the entry: the device name (empty when there is none), then the face.
      uint32_t deviceAt = static_cast<uint32_t>(entryStart + 115);
      uint32_t faceAt = deviceAt + static_cast<uint32_t>(deviceName.size()) + 1;
      w.PatchU32(header + 101, device ? deviceAt : 0);
      w.PatchU32(header + 105, faceAt);
      w.TerminatedString(deviceName);
      w.TerminatedString(faceName);
      ++fonts;
      MoveToFileList(e->type, e->name);
    } else if (e->type.IsEqual(RT_DIALOG_ID())) {
      std::vector<uint8_t> bytes = StreamBytes(e->data);
      pf::ByteReader in(bytes);
      if (bytes.size() > 12 && in.U32At(bytes.size() - 4) == kDlgInitMark) {
        uint32_t dialogSize = in.U32At(bytes.size() - 12), initSize = in.U32At(bytes.size() - 8);
        if (uint64_t(dialogSize) + initSize + 12 != bytes.size()) return Damaged(*e);
        auto added = AddFileEntry(DLGINIT_ID(), e->name, bytes.data() + dialogSize, initSize, e->memoryFlags);
        if (!added) return std::move(added).error();
        if (!SetStreamBytes(e->data, bytes.data(), dialogSize)) return NoMemory();
      }
      MoveToFileList(e->type, e->name);
    } else {
      MoveToFileList(e->type, e->name);
    }
  }
  if (fontDir) {
    pf::ByteWriter(fontDirBytes).PatchU16(0, fonts);
    if (!Put(fontDir->data, fontDirBytes)) return NoMemory();
  }
  return {};
}

}  // namespace atelier
