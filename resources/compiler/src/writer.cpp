// The binary resource writer (both forms) and the editor-interface bookkeeping of each resource.
#include <cstring>

#include "kiln.h"

namespace kiln {

// Appends at outPos and counts the bytes in res.size, which later sizes and padding are worked out
// from. The buffer only grows, so a write below its end overwrites in place. An empty write
// returns before resWritten is set.
void Writer::out(const void* data, uint32_t n) {
  if (n == 0) return;
  resWritten = true;
  if (outPos + n > outbuf.size()) outbuf.resize(outPos + n);
  memcpy(outbuf.data() + outPos, data, n);
  outPos += n;
  res.size += n;
}

// Patches bytes already written, such as a header field learned late, without moving outPos or
// res.size, so the append position and the running count stay right.
void Writer::rewrite(uint32_t pos, const void* data, uint32_t n) {
  if (pos + n > outbuf.size()) outbuf.resize(pos + n);
  memcpy(outbuf.data() + pos, data, n);
}

// Language, version and characteristics start from the run's current values, while type and name
// become ordinal 0 until the caller fills them in.
void Writer::InitializeResHeader() {
  res.size = res.HeaderSize = res.DataVersion = 0;
  res.MemoryFlags = 0;
  res.LanguageId = run_.currentLanguageId;
  res.version = run_.currentVersion;
  res.Characteristics = run_.currentCharacteristics;
  res.type = IDT::Ord(0);
  res.name = IDT::Ord(0);
  hdrDone = false;
}

// Writes exactly length characters, cutting longer text and zero-filling shorter. With convert in
// the 32-bit form each byte widens to two: "AB" with length 3 gives 41 00 42 00 00 00.
void Writer::outString(const std::string& text, uint32_t length, bool convert) {
  if (!run_.switch_32 || !convert) {
    std::string t = text;
    t.resize(length, '\0');
    out(t.data(), length);
    return;
  }
  std::vector<uint8_t> u(static_cast<size_t>(length) * 2, 0);
  for (uint32_t i = 0; i < length && i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Text after an embedded NUL is dropped here; the rest of the field stays zero.
    if (c == 0) break;
    u[2 * i] = c;
  }
  out(u.data(), static_cast<uint32_t>(u.size()));
}

void Writer::outOrdOrString(const IDT& item) {
  // The leading 0xFFFF or 0xFF marks an ordinal, so it takes 4 bytes in the 32-bit form and 3 in
  // the 16-bit one.
  if (item.isOrd) {
    if (run_.switch_32) out16(0xFFFF);
    else out8(0xFF);
    out16(item.ord);
  } else {
    outText(item.text);
  }
}

// Pads to padOverRide, or to 4 when that is 0; the 16-bit form pads only with an override. For
// numBytes 10 and no override, the remainder is 2 and two zeros are written.
uint32_t Writer::padBytes(uint32_t numBytes, uint16_t padOverRide) {
  if (!run_.switch_32 && padOverRide == 0) return 0;
  uint16_t alignment = padOverRide ? padOverRide : 4;
  uint16_t low = static_cast<uint16_t>(numBytes);
  uint16_t rem = static_cast<uint16_t>(low % alignment);
  uint32_t n = rem ? static_cast<uint32_t>(alignment - rem) : 0;
  static const uint8_t zeros[8] = {};
  if (n) {
    out(zeros, n);
    // out() has counted the padding, so it is taken off again: res.size covers content only.
    res.size -= n;
  }
  return n;
}

void Writer::ResourceOutputHeader() {
  if (run_.switch_32) {
    uint32_t start = res.size;
    uint32_t startPos = outPos;
    res.HeaderSize = 0;
    // Both forms keep the position of the size field here, because the data length is not yet
    // known when the header goes out.
    filePos = outPos;
    out32(res.size);
    uint32_t hsPos = outPos;
    out32(0);
    outOrdOrString(res.type);
    outOrdOrString(res.name);
    padBytes(res.size - start, 0);
    out32(res.DataVersion);
    out16(res.MemoryFlags);
    // These three positions let rewriteLangVerChar patch the fields after the header is written.
    langPos = outPos;
    out16(res.LanguageId);
    verPos = outPos;
    out32(res.version);
    charPos = outPos;
    out32(res.Characteristics);
    // Taken from outPos, not res.size, because padBytes leaves its bytes out of res.size. With
    // ordinal type and name the header is 16 + 16 = 32 bytes.
    res.HeaderSize = outPos - startPos;
    rewrite32(hsPos, res.HeaderSize);
  } else {
    outOrdOrString(res.type);
    outOrdOrString(res.name);
    out16(res.MemoryFlags);
    filePos = outPos;
    out32(res.size);
  }
  // From here on res.size counts the data alone, without the header.
  res.size = 0;
  hdrDone = true;
  MarkEndOfHeader();
}

// The 16-bit header has none of these fields, so there is nothing to patch. Any value of which
// other than 0 or 1 means the characteristics.
void Writer::rewriteLangVerChar(int which) {
  if (!run_.switch_32) return;
  if (which == 0) rewrite16(langPos, res.LanguageId);
  else if (which == 1) rewrite32(verPos, res.version);
  else rewrite32(charPos, res.Characteristics);
}

void Writer::outStringTableList(std::vector<std::unique_ptr<StringBlock>>& list, uint16_t type) {
  for (auto& bp : list) {
    StringBlock& b = *bp;
    if (b.count < 1 || b.count > 16) return run_.internal("string table block");
    res.type = IDT::Ord(type);
    res.name = IDT::Ord(b.id);
    res.MemoryFlags = b.memoryFlags;
    res.version = b.version;
    res.LanguageId = b.LanguageId;
    res.Characteristics = b.characteristics;
    StartResource();
    ResourceOutputHeader();
    // All 16 slots are written, an absent string as a zero length, because a string is found by
    // its place in the block. "Hi" becomes 02 00 48 00 69 00 in the 32-bit form and 02 48 69 in
    // the 16-bit one.
    for (int i = 0; i < 16; i++) {
      if (b.list[i]) {
        uint16_t len = static_cast<uint16_t>(b.list[i]->text.size());
        if (run_.switch_32) out16(len);
        else out8(static_cast<uint8_t>(len));
        outString(b.list[i]->text, len, true);
        // Only strings that are present add a name, so empty slots leave no entry in the symbol
        // list.
        EdAddSymbol(b.name[i]);
      } else {
        if (run_.switch_32) out16(0);
        else out8(0);
      }
    }
    rewriteSize();
    EndResourceNoPosition();
    padBytes(res.size, 0);
  }
}

void Writer::outFontDirectory() {
  res.type = IDT::Ord(kRtFontDir);
  res.name = IDT::Text("FONTDIR");
  res.MemoryFlags = kMemMoveablePreload;
  ResourceOutputHeader();
  out16(static_cast<uint16_t>(fontDir.size()));
  for (FontDirEntry& f : fontDir) {
    out16(f.ordinal);
    out(f.header, 113);
    // A font without a device name still gets an empty string, one zero character in the form's
    // width, so that the face name follows in its expected place.
    if (f.hasDevice) outText(f.device);
    else if (run_.switch_32) out16(0);
    else out8(0);
    outText(f.face);
  }
  padBytes(res.size, 0);
  rewriteSize();
}

// ---------------------------------------------------------------- editor interface

void Writer::StartResource() {
  // -1 means no data start is recorded yet; EndResource delivers nothing while it stays so.
  startRes = -1;
  symList.clear();
  numSymbols = 0;
  szFileName = in_.blFile ? in_.blFile->filename : "";
}

// Names are stored back to back, each closed by a NUL. An empty name still takes an entry and is
// counted, which keeps later names in step.
void Writer::EdAddSymbol(const std::string& s) {
  symList += s;
  symList += '\0';
  numSymbols++;
  ClearSymbol();
}

void Writer::AddDefine(const std::string& name, const std::string& body) {
  if (!run_.editorCalls() || run_.runEnded) return;
  if (run_.bHalted) return run_.halt();
  // The callback takes mutable pointers, so it gets local copies. They last only for the call.
  std::string n = name, b = body;
  std::string f = in_.posDefineFile;
  in_.posDefine.lpszFileName = f.data();
  run_.pEditorInterface->OnDefine(n.data(), b.data(), &in_.posDefine);
}

void Writer::EndResource() {
  if (!run_.editorCalls()) {
    startRes = -1;
    szResourceName.clear();
    szResourceType.clear();
    return;
  }
  if (run_.bHalted) run_.halt();
  if (run_.runEnded || startRes < 0) {
    // Nothing was written for this resource (its file could not be read): nothing to deliver.
    szResourceName.clear();
    szResourceType.clear();
    return;
  }
  uint32_t from = static_cast<uint32_t>(startRes);
  uint32_t len = outPos > from ? outPos - from : 0;
  // The whole data arrives, however long: the length is 32 bits on the whole path.
  HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, len ? len : 1);
  // An empty block is allocated as 1 byte, since a movable allocation of size 0 yields a discarded
  // block that cannot be locked. The length and count passed on remain the true ones.
  HGLOBAL hSyms = GlobalAlloc(GMEM_MOVEABLE, symList.size() ? symList.size() : 1);
  if (!hData || !hSyms) {
    if (hData) GlobalFree(hData);
    if (hSyms) GlobalFree(hSyms);
    return run_.err_fatal(MsgOutMemory);
  }
  if (len) {
    void* p = GlobalLock(hData);
    memcpy(p, outbuf.data() + from, len);
    GlobalUnlock(hData);
  }
  if (!symList.empty()) {
    void* p = GlobalLock(hSyms);
    memcpy(p, symList.data(), symList.size());
    GlobalUnlock(hSyms);
  }
  std::string typeText = res.type.isOrd ? "" : res.type.text, nameText = res.name.isOrd ? "" : res.name.text;
  std::string typeMacro = szResourceType, nameMacro = szResourceName;
  NAMEORID type, name;
  // A recorded macro name wins over the plain ordinal or text, and the ordinal travels with it:
  // "IDD_A" with ordinal 100 is passed as that name with nID 100.
  if (!typeMacro.empty()) {
    type = NAMEORID(typeMacro.data());
    if (res.type.isOrd) type.nID = res.type.ord;
  } else if (res.type.isOrd) {
    type = NAMEORID(static_cast<UINT>(res.type.ord));
  } else {
    type = NAMEORID(typeText.data(), 1);
  }
  if (!nameMacro.empty()) {
    name = NAMEORID(nameMacro.data());
    if (res.name.isOrd) name.nID = res.name.ord;
  } else if (res.name.isOrd) {
    name = NAMEORID(static_cast<UINT>(res.name.ord));
  } else {
    name = NAMEORID(nameText.data(), 1);
  }
  std::string file = szFileName, ref = referencedFile;
  RESOURCEPOSITION pos{};
  pos.dwStart = edStartpos;
  // An end position of 0 counts as not set and is passed as the largest 32-bit value.
  pos.dwEnd = edEndpos ? edEndpos : 0xFFFFFFFFu;
  pos.lpszFileName = file.data();
  pos.isRO = 0;
  // Only these three types pass on a referenced file; the rest get a null pointer.
  bool external = res.type.isOrd && (res.type.ord == kRtCursor || res.type.ord == kRtBitmap || res.type.ord == kRtIcon);
  pos.lpszReferencedFile = external ? ref.data() : nullptr;
  run_.pEditorInterface->OnResourceCompiled(type, name, hData, len, res.MemoryFlags, hSyms, numSymbols, &pos);
  // The handles stay owned here and are freed as soon as the callback returns, so the host must
  // copy whatever it wants to keep.
  GlobalFree(hData);
  GlobalFree(hSyms);
  startRes = -1;
  szResourceName.clear();
  szResourceType.clear();
  symList.clear();
  numSymbols = 0;
}

// ---------------------------------------------------------------- services

int Source::SvcIsSymbolDefined(const char* name) { return name && macfind(name) ? 1 : 0; }

// The result tells whether the macro exists, and *value whether it has a body: a macro without one
// answers 1 with a null value. The pointer leads into the macro's own text, so it must not be kept
// past a change to that macro.
int Source::SvcQuerySymbolTable(const char* name, char** value) {
  Macro* m = name ? macfind(name) : nullptr;
  if (!m || !m->hasBody) {
    if (value) *value = nullptr;
    return m ? 1 : 0;
  }
  if (value) *value = m->body.data();
  return 1;
}

// A null value defines the macro with an empty body; a null name is refused with 0.
int Source::SvcAddSymbol(const char* name, const char* value) {
  if (!name) return 0;
  defmac(name, value ? value : "");
  return 1;
}

}  // namespace kiln
