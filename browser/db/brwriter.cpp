// The source writers that change one class, member or base connection (see brwriter.h).
#include "brwriter.h"

#include <pf/crt.h>

#include <algorithm>
#include <cstring>

#include "brhier.h"
#include "linesrv.h"
#include "storheap.h"

namespace brwriter {

// Model codes 0 stand for "none"; the writers' codes for none are 1.
int StorageOf(const cBrSymbol* s) { return s->storage ? s->storage : 1; }
// A stored 0 and a stored 1 both read as 1 here, so a setter that compares its argument with
// InlineOf sees "no change" for either form of none.
int InlineOf(const cBrSymbol* s) { return s->inlineCode ? s->inlineCode : 1; }
// Inverse of StorageOf and InlineOf: the writers' 1 is stored as 0 and the other codes go in
// unchanged, so 3 stays 3 while 1 becomes 0.
uint8_t ModelCode(int value) { return static_cast<uint8_t>(value == 1 ? 0 : value); }
// A member whose definition is written inside the class body.
bool InClass(const cBrSymbol* s) { return s->inlineCode == 3; }

// A tail longer than the text is refused first, which also keeps n - m from wrapping below zero.
// The casts to unsigned char are needed because tolower is undefined for negative char values.
bool EndsWithNoCase(const char* text, const char* tail) {
  size_t n = strlen(text), m = strlen(tail);
  if (m > n) return false;
  for (size_t i = 0; i < m; i++)
    if (tolower(static_cast<unsigned char>(text[n - m + i])) != tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// Line breaks do not count as blanks, so a loop that steps over blanks stays on its line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Str(const cStr& s) { return std::string(s.GetText(), static_cast<size_t>(s.GetLength())); }

// The first declaration of a member kept inside its class body.
cBrSymbolDecl* ClassDeclaration(const cBrSymbol* s) {
  // A declaration without a file stands in the class body, and its extent counts from the start of
  // the class text. One with a file has an extent counted from the start of that file.
  for (cBrSymbolDecl* d : s->declarations)
    if (!d->file) return d;
  return nullptr;
}

// The writers change a member through this first declaration. Null means that none has been
// written yet, which Commit takes as the sign to add one.
cBrSymbolDecl* FirstDeclaration(const cBrSymbol* s) { return s->declarations.empty() ? nullptr : s->declarations[0]; }

// A keyword's extent with the blanks after it, so that replacing it keeps one blank.
sExtent KeywordRegion(const std::string& text, sExtent e) {
  // A negative start stands for "no extent" and is handed back untouched.
  if (e.start < 0) return e;
  // A missing keyword is written in front of the declaration's first word.
  if (e.length == 0) {
    // For "  int w" with the extent {0,0} the start moves to 2, so a keyword inserted there lands
    // between the indentation and "int".
    while (static_cast<size_t>(e.start) < text.size() && isspace(static_cast<unsigned char>(text[static_cast<size_t>(e.start)])))
      e.start++;
    return e;
  }
  // In "virtual int f()" the extent {0,7} grows to {0,8}. The prefixes of BrStoragePrefix bring
  // their own closing blank, so "static " gives "static int f()" and an empty prefix leaves no
  // stray blank at the front.
  size_t end = static_cast<size_t>(e.start + e.length);
  while (end < text.size() && IsBlank(text[end])) end++;
  e.length = static_cast<int32_t>(end) - e.start;
  return e;
}

// The pure specifier's extent with the blanks in front of it.
sExtent PureRegion(const std::string& text, sExtent e) {
  if (e.start < 0 || e.length == 0) return e;
  // In "int f() = 0;" the specifier {8,3} becomes {7,4}. Replacing that with an empty suffix gives
  // "int f();", and replacing it with " = 0" gives the same text again without a doubled blank.
  int32_t start = e.start;
  while (start > 0 && IsBlank(text[static_cast<size_t>(start - 1)])) start--;
  e.length += e.start - start;
  e.start = start;
  return e;
}

// A declaration extent without the blanks in front of it and its closing ";" with the blanks
// before that.
sExtent WithoutSemicolon(const std::string& text, sExtent e) {
  // Used on text that begins at the declaration itself. "    int w;\n" with {0,11} becomes {4,5},
  // the bare "int w", so that a replacement keeps the indentation, the semicolon and the line end.
  if (e.start < 0) return e;
  // The end is cut to the text's length, since the loops below index the text from both sides.
  int32_t end = std::min<int32_t>(e.start + e.length, static_cast<int32_t>(text.size()));
  while (e.start < end && isspace(static_cast<unsigned char>(text[static_cast<size_t>(e.start)]))) e.start++;
  while (end > e.start && (text[static_cast<size_t>(end - 1)] == ';' || isspace(static_cast<unsigned char>(text[static_cast<size_t>(end - 1)]))))
    end--;
  e.length = end - e.start;
  return e;
}

// A declaration that stands alone on its lines takes its indentation and line end along.
sExtent WholeLines(const std::string& text, sExtent e) {
  // RemoveDeclaration uses this so that no empty line stays behind. In "    int w;\n    int h;\n"
  // the extent {4,6} grows to {0,11}, which covers the first line with its indentation and its
  // line break.
  size_t start = static_cast<size_t>(e.start), end = static_cast<size_t>(e.start + e.length);
  while (start > 0 && IsBlank(text[start - 1])) start--;
  // Something else stands before the declaration on its line: the extent stays as it was, since
  // the line is shared.
  if (start > 0 && text[start - 1] != '\n') return e;
  // The extent already ends with a line break; going on would take in part of the next line.
  if (end > start && text[end - 1] == '\n') return sExtent{static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
  while (end < text.size() && IsBlank(text[end])) end++;
  // Other text follows on the line, a comment for example, so the line has to remain.
  if (end < text.size() && text[end] != '\n') return e;
  if (end < text.size()) end++;
  return sExtent{static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
}

// The start of the qualification ("A::B::") written in front of a declarator's name.
int32_t QualifierStart(const std::string& text, int32_t nameStart) {
  // Walks back one "name::" at a time. In "int A::B::f()" the name starts at 10; the first round
  // moves to 7, the second to 4, and the third finds no "::" in front and returns 4. Blanks around
  // the colons are allowed. With no qualifier the result is nameStart itself.
  int32_t at = nameStart;
  for (;;) {
    int32_t p = at;
    while (p > 0 && IsBlank(text[static_cast<size_t>(p - 1)])) p--;
    if (p < 2 || text[static_cast<size_t>(p - 1)] != ':' || text[static_cast<size_t>(p - 2)] != ':') return at;
    p -= 2;
    while (p > 0 && IsBlank(text[static_cast<size_t>(p - 1)])) p--;
    int32_t q = p;
    // Character classes 1 and 2 make up a name, the same two that Rename accepts for a class.
    while (q > 0 && BrCharClass(static_cast<unsigned char>(text[static_cast<size_t>(q - 1)])) != 0 &&
           BrCharClass(static_cast<unsigned char>(text[static_cast<size_t>(q - 1)])) <= 2)
      q--;
    // A "::" with no name in front of it ends the walk, and those two colons are not counted as
    // part of the qualification.
    if (q == p) return at;
    at = q;
  }
}

// True means that the text could be read, not that it held a declaration: the records may still be
// empty, and callers test for that themselves. The offsets in the records count from the start of
// `text`.
bool ReadOne(cBrDictionary& dict, const std::string& text, const cStr& className, std::vector<cBrExtentRecord>* recs) {
  return BrReadDeclaration(dict, cStr(text.c_str()), className, recs) == 0;
}

// Cuts the bare name out of the symbol's text: offset 4 and length 4 in "int Area(int scale)" give
// "Area". A negative offset means the record has no name and yields an empty string.
cStr RecordName(const cBrExtentRecord& r) {
  if (r.nameOffset < 0) return cStr();
  return cStr(Str(r.symbolText).substr(static_cast<size_t>(r.nameOffset), static_cast<size_t>(r.nameLength)).c_str());
}

// Rolls the undo log back to `count` records: an operation whose text step failed leaves the
// model and the files as they were before it.
void RollBack(cBrUndoLog* log, size_t count) {
  // Without an open log nothing was recorded, so there is nothing to put back. The count to return
  // to is the one RecordCount gave before the operation started.
  if (!log || !log->IsOpen()) return;
  // A failed step ends the loop, as the number of records might otherwise not go down and the loop
  // would not end.
  while (log->RecordCount() > count) {
    bool done = false;
    if (!log->UndoOne(&done)) break;
  }
}

// A declaration as its whole text: with the blanks and the one line break behind it, when
// nothing else follows on its line.
sExtent ThroughLineEnd(const cBrScratch& scratch, const sExtent& e) {
  // Extents may count from the class text or from the file, and the scratch's bias turns either
  // into an index. With a bias of 0, {4,6} followed by two blanks and a line break becomes {4,9}.
  // The start and the result stay in the caller's coordinates.
  const std::string& text = scratch.Text();
  const int64_t end = static_cast<int64_t>(e.start) + e.length + scratch.bias;
  if (end < 0 || end > static_cast<int64_t>(text.size())) return e;
  size_t p = static_cast<size_t>(end);
  while (p < text.size() && IsBlank(text[p])) p++;
  if (p < text.size() && text[p] == '\n') return sExtent{e.start, static_cast<int32_t>(p + 1 - static_cast<size_t>(end)) + e.length};
  return e;
}

// Serves as the mark for RollBack: taken before an operation's first record, it makes a failure
// undo just what that operation wrote. Null and closed logs give 0.
size_t RecordCount(cBrUndoLog* log) { return log && log->IsOpen() ? log->RecordCount() : 0; }

}  // namespace brwriter

using namespace brwriter;

// Texts and tables.

const char* BrWriterMessageText(int id) {
  // "%0" takes the first argument of ReportMessage and "%1" the second, in whatever order the
  // sentence has them. 3211 uses "%1" alone, so its caller passes null for the first. An id that
  // is not listed gives an empty text.
  switch (id) {
    case 3205: return "The file '%1' containing the definition of '%0' is read-only";
    case 3206: return "The file '%1' containing the declaration of '%0' is read-only";
    case 3208: return "Cannot move %0 to file %1";
    case 3209: return "Cannot move %0 from file %1";
    case 3210: return "Cannot create %0 in the file %1";
    case 3211: return "No definition for symbol %1";
    case 3401: return "No declarator found";
    case 3402: return "Multiple declarators found";
    case 3403: return "No declaration for member";
    case 3404: return "Source file needed for global scope definition";
    case 3405: return "Cannot set storage of global-scope member '%0' to friend, virtual, or pure virtual";
    case 3406: return "Cannot set access of global-scope member '%0'";
    case 3407: return "Cannot use global-scope '::' as base class for '%0'";
    case 3408: return "No class definition for class '%0'";
    case 3409: return "Can't set inline for member '%0'";
    case 3410: return "Can't change kind of declaration";
    case 4026: return "Duplicate symbol name: %0";
    case 4028: return "Duplicate class name: %0";
    case 4031: return "Invalid class name: %0";
    default: return "";
  }
}

// Codes 0 and 4 have no keyword and give an empty string, as does a code outside the table.
// Callers that add a ":" or a blank behind the word have to leave those codes out themselves.
const char* BrAccessName(int access) {
  static const char* const names[] = {"", "public", "protected", "private", "", "private protected"};
  return access >= 0 && access <= 5 ? names[access] : "";
}
// Codes 2 and 3 share the keyword "virtual "; what sets them apart in the source is the suffix
// from BrStorageSuffix. The closing blank belongs to the prefix and matches the one that
// KeywordRegion takes away.
const char* BrStoragePrefix(int storage) {
  static const char* const prefixes[] = {"", "", "virtual ", "virtual ", "static ", "friend "};
  return storage >= 0 && storage <= 5 ? prefixes[storage] : "";
}
// The suffix starts with a blank because it goes right behind the declarator, in front of the
// semicolon.
const char* BrStorageSuffix(int storage) { return storage == 3 ? " = 0" : ""; }
const char* BrInlinePrefix(int inlineCode) { return inlineCode == 2 || inlineCode == 3 ? "inline " : ""; }

// Counted objects.

int32_t cBrWriterObject::QueryInterface(uint16_t id, void** out) {
  // One interface id is answered, and the caller receives a reference of its own that it has to
  // release. For other ids the out pointer is cleared, so a caller that overlooks the result does
  // not hold an old pointer.
  if (id != 1) {
    *out = nullptr;
    return static_cast<int32_t>(kBrwNotImplemented);
  }
  AddRef();
  *out = this;
  return 0;
}

// Replaces the region (start, length), which the caller sets beforehand in the record's own
// coordinates; adding bias makes it an index into the text. For a global declaration at 100 the
// bias is -100 and the index 0. On failure nothing changes. On success length is the new text's
// length, so the region covers what was just written. The sums are made in 64 bits so that large
// offsets cannot overflow.
bool cBrScratch::Replace(const std::string& text, std::string* old) {
  if (readOnly) return false;
  int64_t at = static_cast<int64_t>(start) + bias;
  if (at < 0 || length < 0 || at + length > static_cast<int64_t>(m_text.size())) return false;
  if (old) *old = m_text.substr(static_cast<size_t>(at), static_cast<size_t>(length));
  m_text.replace(static_cast<size_t>(at), static_cast<size_t>(length), text);
  length = static_cast<int32_t>(text.size());
  modified = true;
  return true;
}

// Takes the same coordinates as Replace. A region outside the text gives an empty string, which
// looks the same as a region of length zero.
std::string cBrScratch::Copy(int32_t at, int32_t count) const {
  int64_t p = static_cast<int64_t>(at) + bias;
  if (p < 0 || count < 0 || p + count > static_cast<int64_t>(m_text.size())) return std::string();
  return m_text.substr(static_cast<size_t>(p), static_cast<size_t>(count));
}

// The writers' side of the source index.

cBrWriterIndex::cBrWriterIndex(cBrDictionary* d, cBrUndoLog* l, cBrDelta* n)
    : cBrEntityIndex(d, n), dict(d), log(l), delta(n) {
  // The log cannot edit buffers by itself, so the index hands it the function that does. It is a
  // free function with no tie to this index, so it stays callable when the index is gone.
  if (log) log->spliceReplay = BrReplaySplice;
}

cBrWriterIndex::~cBrWriterIndex() {
  // Writers take themselves out of the cache in their destructors, so an entry left here belongs
  // to a writer that still points at this index.
  if (!m_cache.empty()) BrAssert("Writers still held at the end", "brwriter");
}

// The cached writer of a record, or a new one made by `make`.
template <class W, class R, class F>
W* CachedOrNew(cBrWriterIndex* index, R* record, F make) {
  // One writer serves a record for as long as that writer lives, so that different callers share
  // its loaded text and its pending changes. The cache holds a plain pointer and takes no
  // reference here; callers keep the writer with a cBrHold. The static_cast relies on a record
  // being cached under the writer type of its own getter.
  if (cBrWriterObject* w = index->FindCachedWriter(record)) return static_cast<W*>(w);
  W* w = make();
  index->SetCachedWriter(record, w);
  return w;
}

// The two kinds differ in what their offsets mean: the class writer loads the whole class text and
// counts from its start, the global one loads a single declaration and counts from the start of
// the file.
cBrTypeWriter* cBrWriterIndex::GetTypeWriter(cBrType* type) {
  return CachedOrNew<cBrTypeWriter>(this, type, [&]() -> cBrTypeWriter* {
    if (type->IsGlobalScope()) return new cBrGlobalScopeWriter(this, type);
    return new cBrClassWriter(this, type);
  });
}

cBrSymbolWriter* cBrWriterIndex::GetSymbolWriter(cBrSymbol* member) {
  return CachedOrNew<cBrSymbolWriter>(this, member, [&] { return new cBrSymbolWriter(this, member); });
}

cBrBaseWriter* cBrWriterIndex::GetBaseWriter(cBrBase* base) {
  return CachedOrNew<cBrBaseWriter>(this, base, [&] { return new cBrBaseWriter(this, base); });
}

// Takes no reference. Null means that no writer is alive for the record.
cBrWriterObject* cBrWriterIndex::FindCachedWriter(const void* record) const {
  auto it = m_cache.find(record);
  return it == m_cache.end() ? nullptr : it->second;
}

// A null writer removes the entry. This has to happen before a record is deleted, since the key is
// the record's address and a new record could be given the same one.
void cBrWriterIndex::SetCachedWriter(const void* record, cBrWriterObject* writer) {
  if (writer)
    m_cache[record] = writer;
  else
    m_cache.erase(record);
}

// Each placeholder is replaced once, with null counting as empty text. 3208 with "w" and "a.cpp"
// reads "Cannot move w to file a.cpp". With no message function set, the text goes nowhere.
void cBrWriterIndex::ReportMessage(int id, const char* first, const char* second) {
  std::string text = BrWriterMessageText(id);
  for (int arg = 0; arg < 2; arg++) {
    const char* value = arg == 0 ? first : second;
    std::string key = arg == 0 ? "%0" : "%1";
    size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, 2, value ? value : "");
  }
  if (messages) messages(id, text);
}

// Member buffers.

std::string cBrWriterIndex::MemberBufferName(cBrSymbol* member, bool definition) {
  // The name is the key under which the member's buffer is kept. It is worked out afresh from the
  // member by a temporary entity, so it can differ after a rename, and RenameMemberBuffer then has
  // to move the buffer. Declaration and definition have names of their own.
  cBrMemberEntity* entity = new cBrMemberEntity(this, member);
  entity->AddRef();
  cFileSpec spec;
  if (definition)
    entity->GetDefinitionSpec(&spec);
  else
    entity->GetDeclarationSpec(&spec);
  entity->Release();
  return spec.GetPathPtr() ? spec.GetPathPtr() : "";
}

// The map keeps ownership; the pointer stays good through a refill and through RenameMemberBuffer,
// which moves the owner and not the buffer.
cEditBuffer* cBrWriterIndex::FindMemberBuffer(const std::string& name) const {
  auto it = m_memberBuffers.find(name);
  return it == m_memberBuffers.end() ? nullptr : it->second.get();
}

bool cBrWriterIndex::FillMemberBuffer(const std::string& name, const std::string& text, bool readOnly,
                                      cBrSymbol* member, int32_t detail) {
  // Looking the name up makes an empty slot when there is none, and an existing buffer is refilled
  // in place, so pointers to it remain valid.
  std::unique_ptr<cEditBuffer>& slot = m_memberBuffers[name];
  if (!slot) slot = std::make_unique<cEditBuffer>();
  slot->EmptyContents();
  slot->SetLineEndMode(kLineEndLF);
  cBufferSplice splice;
  // An earlier fill may have left the buffer read-only, and the refill has to get past that. The
  // flag for the new text is set at the end.
  splice.allowReadOnly = true;
  bool ok = splice.OpenOn(slot.get()) && splice.ReplaceWithText(text);
  splice.Close();
  // The text just loaded is the member's stored text and not a user's edit, so the buffer starts
  // as unmodified.
  slot->SetModified(false);
  slot->SetFlag(kBufReadOnly, readOnly);
  // A refill keeps the symbol the record holds (it may be the one asking for the refill).
  if (member && detail && !slot->Member().Symbol()) slot->Member().SetSymbol(new cBrMemberSymbol(this, member), detail);
  return ok;
}

// The same buffer object lives on under the new name. When the old name is missing or the new one
// is taken, the result is false and the map is unchanged.
bool cBrWriterIndex::RenameMemberBuffer(const std::string& from, const std::string& to) {
  if (from == to) return true;
  auto it = m_memberBuffers.find(from);
  if (it == m_memberBuffers.end() || m_memberBuffers.count(to)) return false;
  std::unique_ptr<cEditBuffer> buffer = std::move(it->second);
  m_memberBuffers.erase(it);
  m_memberBuffers[to] = std::move(buffer);
  return true;
}

// False when no buffer has that name or it cannot be read, which the Take methods treat as "not
// loaded".
bool cBrWriterIndex::MemberBufferText(const std::string& name, std::string* out) const {
  cEditBuffer* buffer = FindMemberBuffer(name);
  if (!buffer) return false;
  cBufferSplice splice;
  return splice.OpenOn(buffer) && splice.ReadAll(out);
}

// Unlike a fill, this does not lift read-only protection and does not reset the modified flag: it
// stands for an edit of the text. Start and length count in the member buffer, not in the source
// file.
bool cBrWriterIndex::EditMemberBuffer(const std::string& name, int32_t start, int32_t length,
                                      const std::string& text) {
  cEditBuffer* buffer = FindMemberBuffer(name);
  if (!buffer) return false;
  cBufferSplice splice;
  if (!splice.OpenOn(buffer)) return false;
  splice.extentStart = start;
  splice.extentLength = length;
  return splice.ReplaceWithText(text);
}

int32_t cBrWriterIndex::OpenDeclarationBuffer(cBrSymbol* member, int32_t force) {
  if (!member || !member->owner) return static_cast<int32_t>(kBrwFailed);
  // The hold keeps the class writer alive for the call. If no one else holds it, it is released on
  // return, and its destructor flushes what is pending.
  cBrHold<cBrTypeWriter> tw(GetTypeWriter(member->owner));
  return static_cast<int32_t>(tw->OpenDeclarationBuffer(member, force));
}

int32_t cBrWriterIndex::OpenDefinitionBuffer(cBrSymbol* member, int32_t force) {
  if (!member) return static_cast<int32_t>(kBrwFailed);
  cBrHold<cBrSymbolWriter> w(GetSymbolWriter(member));
  return static_cast<int32_t>(w->OpenDefinitionBuffer(force));
}

// A null `current` means that the thing does not exist in a file yet, which changes the message
// from "move" to "create". A move takes text out of one file and puts it into another, so both
// must be writable; when they are the same file, the second test covers it.
uint32_t cBrWriterIndex::CheckMoveWritable(const char* name, const cBrFileData* current, const cStr& target) {
  if (current && strcmp(current->name.GetText(), target.GetText()) != 0 && !IsWritable(current->name)) {
    ReportMessage(3209, name, current->name.GetText());
    return kBrwReadOnly;
  }
  if (!IsWritable(target)) {
    ReportMessage(current ? 3208 : 3210, name, target.GetText());
    return kBrwReadOnly;
  }
  return kBrwOk;
}

// An open buffer decides before the disk does, because the writers edit the buffer. An empty path
// passes.
bool cBrWriterIndex::IsWritable(const cStr& path) const {
  if (path.IsEmpty()) return true;
  // A lock keeps the user's edits off a file the browser marks or splices; it does not keep the
  // writers off: only the buffer's own protection counts.
  if (cEditBuffer* b = linesrv::FindBuffer(path.GetText())) return !b->IsWriteProtected();
  // A path whose attributes cannot be read counts as writable: a file that does not exist yet can
  // still be created.
  DWORD attrs = GetFileAttributesA(path.GetText());
  return attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY) == 0;
}

// To be called after the splice, with the length of the text that now stands in the file: the
// replay swaps that region for `old`. Callers record the splice first and shift the offsets
// second. Undoing goes the other way, so offsets move back before the text does.
void cBrWriterIndex::RecordSplice(cBrFileData* file, int32_t start, int32_t newLength, const std::string& old) {
  if (log && log->IsOpen()) BrWriteSpliceUndo(*log, file->name, start, newLength, cStr(old.c_str()));
}

// A splice at `at` replaced `length` characters and made the file `d` longer. The position
// 0x7FFFFFFF is what the writers use when no place is given; no stored offset needs to move for
// it. For at 10, length 5 and d 3 the record gets the region {10,8}, the extent of the new text.
void cBrWriterIndex::ShiftFile(cBrFileData* file, int32_t at, int32_t length, int32_t d, const cBrType* replaced) {
  if (at == 0x7FFFFFFF || d == 0) return;
  sExtent edit{at, length};
  dict->AdjustFileOffsets(file, edit, d, false, replaced);
  // The record undoes the change: the region after it, shifted back.
  if (log && log->IsOpen()) BrWriteFileFixup(*log, *file, sExtent{at, length + d}, d);
}

// The same step for offsets that count from the start of the class text. The record holds the
// region as it is after the edit, {at, length + d}.
void cBrWriterIndex::ShiftClass(cBrType* type, int32_t at, int32_t length, int32_t d) {
  if (at == 0x7FFFFFFF || d == 0) return;
  type->AdjustOffsets(sExtent{at, length}, d, false);
  if (log && log->IsOpen()) BrWriteClassFixup(*log, *type, sExtent{at, length + d}, d);
}

// Tells the views, through the delta, that this class changed, and marks the dictionary as needing
// to be saved. FileTextChanged below does just the first for a file, since a text change by itself
// is not a change of the model.
void cBrWriterIndex::TypeChanged(cBrType* type) {
  if (delta) delta->TypeChanged(type);
  dict->SetModified();
}

void cBrWriterIndex::FileTextChanged(cBrFileData* file) {
  if (delta) delta->FileTextChanged(file);
}

// The milder notice, used when a declaration is set again under the same name: the delta hears
// that something was modified, but not which class.
void cBrWriterIndex::DeclarationsModified(cBrType* type) {
  type->membersChanged = true;
  if (delta) delta->Modified();
  dict->SetModified();
}

// If an edit turned "ab" at 10 into "xyz", this is called with 10, 3 and "ab". It writes no undo
// record of its own, and it moves no offsets: that is the work of the fixup records. A file that
// cannot be opened makes the replay fail.
bool BrReplaySplice(const cStr& path, int32_t start, int32_t newLength, const cStr& old) {
  cBufferSplice splice;
  if (!splice.Open(path.GetText(), false)) return false;
  splice.extentStart = start;
  splice.extentLength = newLength;
  return splice.ReplaceWithText(Str(old));
}

// The class writers.

// The derived writers flush in their own destructors, while their extents are still known.
cBrTypeWriter::~cBrTypeWriter() = default;

// Edits made through ReplaceAndShift sit in the scratch text until a flush, so releasing the last
// hold is what carries them into the file's buffer. The cache entry goes afterwards.
cBrClassWriter::~cBrClassWriter() {
  Flush();
  m_index->SetCachedWriter(m_type, nullptr);
}

// Decided by the file name alone. A class that has no file yet counts as not Java.
bool cBrTypeWriter::IsJava() const { return m_type->file && EndsWithNoCase(m_type->file->name.GetText(), ".java"); }

uint32_t cBrTypeWriter::GetEntity(iBrowserEntity** out) {
  *out = BrNewTypeEntity(m_index, m_type);
  return kBrwOk;
}

namespace {
// Counts a source writer's splice into a file's buffer while it lasts (see writerSplicing).
struct cWriterSplicing {
  // A count and not a flag, so that splices can nest. The destructor takes it down on every way
  // out of the function, failures included; a copy would take it down twice, which is why copying
  // is deleted.
  explicit cWriterSplicing(cBrDictionary* d) : dict(d) { if (dict) ++dict->writerSplicing; }
  ~cWriterSplicing() { if (dict) --dict->writerSplicing; }
  cWriterSplicing(const cWriterSplicing&) = delete;
  cWriterSplicing& operator=(const cWriterSplicing&) = delete;
  cBrDictionary* dict;
};
}  // namespace

// Writes the scratch text over the held extent in the file, then moves the offsets of what lies
// behind. For a class at {100,50} whose text grew to 58 characters, offsets behind 150 move by 8.
// An unchanged text, a read-only buffer or no attached file count as nothing to do and return
// success.
uint32_t cBrTypeWriter::Flush() {
  sExtent* held = HeldExtent();
  if (!m_scratch.modified || !m_fileSplice.Buffer() || m_fileSplice.IsBufferReadOnly() || !m_file) return kBrwOk;
  // Other writers may have changed the file since the text was loaded: the stored extent follows.
  if (held && held->start >= 0) {
    m_fileSplice.extentStart = held->start;
    m_fileSplice.extentLength = held->length;
  }
  // Kept beforehand because the splice updates its own extent to cover the new text, and the shift
  // needs both the old and the new length. On failure `modified` stays set, so a later flush tries
  // again.
  int32_t oldStart = m_fileSplice.extentStart, oldLength = m_fileSplice.extentLength;
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_fileSplice.ReplaceWithText(m_scratch.Text(), &old)) return kBrwFailed;
  m_index->RecordSplice(m_file, m_fileSplice.extentStart, m_fileSplice.extentLength, old);
  // The replaced class is named to the dictionary, as its inner offsets were already moved edit by
  // edit in ReplaceAndShift. Its own extent is set from the splice right after.
  m_index->ShiftFile(m_file, oldStart, oldLength, m_fileSplice.extentLength - oldLength,
                     m_type->IsGlobalScope() ? nullptr : m_type);
  if (held) *held = sExtent{m_fileSplice.extentStart, m_fileSplice.extentLength};
  m_index->FileTextChanged(m_file);
  m_scratch.modified = false;
  return kBrwOk;
}

void cBrTypeWriter::ShiftOffsets(int32_t at, int32_t length, int32_t delta) {
  m_index->ShiftClass(m_type, at, length, delta);
}

// The one way in which the methods below change attached text: the region is swapped in the
// scratch and the stored offsets follow by the difference. Putting "static " in place of "virtual
// " gives -1. When the scratch refuses, the offsets are left alone too. The file itself changes at
// the next flush.
bool cBrTypeWriter::ReplaceAndShift(int32_t at, int32_t length, const std::string& text, std::string* old) {
  m_scratch.start = at;
  m_scratch.length = length;
  if (!m_scratch.Replace(text, old)) return false;
  ShiftOffsets(at, length, static_cast<int32_t>(text.size()) - length);
  return true;
}

// Reads a declaration's text again and gives the record for `name`, or the first record when no
// name matches. The extents in the record count from the start of the declaration, so callers add
// decl->extent.start before they edit. In a class this call may itself change the text, by
// splitting.
bool cBrTypeWriter::ParseDeclaration(cBrSymbolDecl* decl, const cStr& name, cBrExtentRecord* out) {
  if (!decl || !decl->owner || Attach(decl->owner) != 0 || decl->extent.start < 0) return false;
  m_scratch.start = decl->extent.start;
  m_scratch.length = decl->extent.length;
  std::string text = m_scratch.Copy(decl->extent.start, decl->extent.length);
  std::vector<cBrExtentRecord> recs;
  if (!ReadOne(*m_index->dict, text, m_type->IsGlobalScope() ? cStr() : m_type->name, &recs) || recs.empty())
    return false;
  if (recs.size() > 1 && !m_type->IsGlobalScope()) {
    // One declaration a name: the declaration is split before one of its names is changed.
    if (!SplitDeclaration(decl, text, recs, name)) return false;
    // Read once more, because the split has changed the text and decl's extent, and the offsets in
    // recs no longer fit.
    return ParseDeclaration(decl, name, out);
  }
  *out = recs[0];
  for (const cBrExtentRecord& r : recs)
    if (!name.IsEmpty() && strcmp(RecordName(r).GetText(), name.GetText()) == 0) *out = r;
  return true;
}

// Rewrites a declaration of several names (read as `recs`) as one declaration a name, each on a
// line of its own with the declaration's indentation and leading text: the new text, and each
// declarator's piece of it; false when the declarators cannot be told apart.
static bool SplitDeclarators(const std::string& text, const std::vector<cBrExtentRecord>& recs,
                             std::string* joinedOut, std::vector<sExtent>* piecesOut) {
  // With "    int *a, b;\n" the body is {4,9}, the shared prefix "int" and the declarators "*a"
  // and "b". The result is "    int *a;\n    int b;\n", with the pieces {0,11} and {12,11}. The
  // mark "*" stays with a, since it belongs to that name and not to the type.
  const sExtent body = WithoutSemicolon(text, sExtent{0, static_cast<int32_t>(text.size())});
  const size_t lead = static_cast<size_t>(body.start);
  const size_t bodyEnd = static_cast<size_t>(body.start + body.length);
  // Where each declarator starts: the first behind its pointer and reference marks, the others
  // behind the comma in front of them.
  std::vector<size_t> starts, ends;
  for (size_t i = 0; i < recs.size(); i++) {
    size_t n = static_cast<size_t>(recs[i].name.start);
    if (n > text.size()) return false;
    if (i == 0) {
      // A qualified name (a definition outside its class) starts with its qualifier.
      n = static_cast<size_t>(QualifierStart(text, static_cast<int32_t>(n)));
      while (n > lead && (IsBlank(text[n - 1]) || text[n - 1] == '*' || text[n - 1] == '&')) n--;
    } else {
      // The comma is searched backwards from the name. One that lies before the previous
      // declarator's start cannot be the separator, and then the split is given up with nothing
      // changed.
      size_t comma = text.rfind(',', n);
      if (comma == std::string::npos || comma < starts.back()) return false;
      ends.push_back(comma);
      n = comma + 1;
      while (n < text.size() && IsBlank(text[n])) n++;
    }
    starts.push_back(n);
  }
  ends.push_back(bodyEnd);
  // What stands before the first declarator, usually the type and its keywords, is repeated in
  // front of each name. Its closing blanks go, since one blank is put in again when the pieces are
  // joined.
  std::string prefix = text.substr(lead, starts[0] - lead);
  while (!prefix.empty() && IsBlank(prefix.back())) prefix.pop_back();
  const std::string indent = text.substr(0, lead);
  std::string& joined = *joinedOut;
  std::vector<sExtent>& pieces = *piecesOut;
  joined.clear();
  pieces.clear();
  for (size_t i = 0; i < recs.size(); i++) {
    std::string declarator = text.substr(starts[i], ends[i] - starts[i]);
    while (!declarator.empty() && isspace(static_cast<unsigned char>(declarator.back()))) declarator.pop_back();
    while (!declarator.empty() && IsBlank(declarator.front())) declarator.erase(0, 1);
    if (i) joined += "\n";
    const size_t at = joined.size();
    joined += indent + prefix + " " + declarator + ";";
    pieces.push_back(sExtent{static_cast<int32_t>(at), static_cast<int32_t>(joined.size() - at)});
  }
  // What followed the closing semicolon stays behind the last declaration.
  size_t after = bodyEnd;
  while (after < text.size() && text[after] != ';') after++;
  if (after < text.size()) joined += text.substr(after + 1);
  // The last piece is stretched over the text behind the semicolon, a line end for example, so
  // that together the pieces reach to the end of the new text.
  pieces.back().length = static_cast<int32_t>(joined.size()) - pieces.back().start;
  return true;
}

bool cBrTypeWriter::SplitDeclaration(cBrSymbolDecl* decl, const std::string& text,
                                     const std::vector<cBrExtentRecord>& recs, const cStr& name) {
  std::string joined;
  std::vector<sExtent> pieces;
  if (recs.empty() || !SplitDeclarators(text, recs, &joined, &pieces)) return false;
  // Members declared together share one start, and this value is how they are recognised once the
  // text is replaced. For a declaration at 30 and the pieces {0,11} and {12,11}, the two members
  // end up with {30,11} and {42,11}.
  const int32_t old = decl->extent.start;
  if (!ReplaceAndShift(old, decl->extent.length, joined)) return false;
  for (size_t i = 0; i < recs.size(); i++) {
    const cStr n = RecordName(recs[i]);
    // `name` is the name as it stands in the text. The owner may already carry a new one in the
    // model, so it is matched by `name`, and the other members by the names they have.
    cBrSymbol* member = !name.IsEmpty() && strcmp(n.GetText(), name.GetText()) == 0 ? decl->owner : nullptr;
    if (!member)
      for (cBrSymbol* s : m_type->GetMembers())
        if (strcmp(s->GetName().GetText(), n.GetText()) == 0) member = s;
    if (!member) continue;
    for (cBrSymbolDecl* d : member->declarations)
      if (!d->file && d->extent.start == old) d->extent = sExtent{old + pieces[i].start, pieces[i].length};
  }
  return true;
}

// Finds the place for the member's access, writes a section label when the class has none for it,
// and puts the new text there. The member's access must be set beforehand. On success the member
// has a new declaration and the section's insertion point is known.
uint32_t cBrTypeWriter::AddDeclaration(cBrSymbol* member, const std::string& textIn, bool preformatted) {
  if (Attach(member) != 0) return kBrwFailed;
  if (m_scratch.readOnly) return kBrwReadOnly;
  const bool java = IsJava();
  int access = member->access;
  // The section table holds the insertion point for each access code, or -1 when the class has no
  // such section.
  int32_t at = access >= 0 && access <= 5 ? m_type->sections[access] : -1;
  std::string label, trailing;
  cBrSymbol* following = nullptr;
  if (at == -1) {
    if (!java && access != 0) {
      label = std::string(BrAccessName(access)) + ":\n";
      int32_t firstSection = -1;
      for (int i = 1; i <= 5; i++)
        if (m_type->sections[i] >= 0 && (firstSection < 0 || m_type->sections[i] < firstSection))
          firstSection = m_type->sections[i];
      // With no section for this access, the text goes to the start of the body under a new label.
      // A member standing there ahead of the first known section would fall under that label, so
      // it is looked up here, and its own access is written again behind the new declaration.
      for (cBrSymbol* s : m_type->GetMembers()) {
        if (s == member) continue;
        cBrSymbolDecl* d = ClassDeclaration(s);
        if (!d || d->extent.start < 0) continue;
        if (firstSection < 0 || d->extent.start < firstSection) {
          following = s;
          break;
        }
      }
    }
    // The start of the body, as WriteSkeleton sets it. A value of 0 or less cannot lie behind the
    // class head, so there is nowhere to write.
    at = m_type->sections[0];
    if (at <= 0) {
      BrAssert("No insertion point in the class body", "brwriter");
      return kBrwFailed;
    }
  }
  // An insertion point that ends a line's opening text moves to the start of the next line.
  const std::string& all = m_scratch.Text();
  size_t p = static_cast<size_t>(at);
  // If the point is right behind "{" and the rest of the line is blank, the text goes to the start
  // of the next line instead of behind the brace. When other text follows on that line, the point
  // stays where it is.
  if (p > 0 && p <= all.size() && all[p - 1] != '\n') {
    size_t q = p;
    while (q < all.size() && IsBlank(all[q])) q++;
    if (q < all.size() && all[q] == '\n') at = static_cast<int32_t>(q + 1);
  }
  std::string text = label;
  if (preformatted) {
    // Text captured by RemoveDeclaration has its own indentation, semicolon and line end, so
    // nothing is added to it.
    text += textIn;
  } else if (java && member->kind >= 4) {
    // Java members of kind 4 and up are written with an empty body; other members end with a
    // semicolon.
    text += "    " + textIn + "\n    {\n    }\n";
  } else {
    text += "    " + textIn + ";\n";
  }
  if (following && following->access != access) {
    trailing = "\n" + std::string(BrAccessName(following->access)) + ":\n";
    text += trailing;
  }
  if (!ReplaceAndShift(at, 0, text)) return kBrwFailed;
  // Later members of that access go in at `at`, ahead of the label just written.
  if (following && following->access != access && following->access <= 5) m_type->sections[following->access] = at;
  // Added after the shift, so that the new declaration's extent is not moved by its own insertion.
  cBrSymbolDecl* d = member->AddDeclaration();
  d->file = nullptr;
  // The labels are not part of the declaration. With at 20, "public:\n" (8), "    int w;\n" (11)
  // and "\nprivate:\n" (10), the extent is {28,11}.
  d->extent = sExtent{at + static_cast<int32_t>(label.size()),
                      static_cast<int32_t>(text.size() - label.size() - trailing.size())};
  // Points right behind the label, so the next member with this access is written in front of this
  // one.
  if (access >= 0 && access <= 5) m_type->sections[access] = at + static_cast<int32_t>(label.size());
  return kBrwOk;
}

// Takes the first declaration out of the text and, if asked, hands the removed text back for a
// later AddDeclaration. A member without a declaration counts as done.
uint32_t cBrTypeWriter::RemoveDeclaration(cBrSymbol* member, std::string* capture) {
  uint32_t r = CanWrite(member, 0);
  if (r != 0) return r;
  if (Attach(member) != 0) return kBrwFailed;
  cBrSymbolDecl* d = FirstDeclaration(member);
  if (!d) return kBrwOk;
  cBrExtentRecord rec;
  // Called for its side effect: a declaration of several names is split, so that removing this
  // member leaves the others standing. The record is not used.
  ParseDeclaration(d, member->GetName(), &rec);
  sExtent region = d->extent;
  if (!m_type->IsGlobalScope()) region = WholeLines(m_scratch.Text(), region);
  if (!ReplaceAndShift(region.start, region.length, std::string(), capture)) return kBrwFailed;
  // Before the delete below, because the global scope writer may hold a pointer to this
  // declaration and has to write its text back while the extent still exists.
  ForgetSymbol(member);
  member->declarations.erase(member->declarations.begin());
  delete d;
  return kBrwOk;
}

// `oldName` is the name the text still has, as the model may already hold the new one. The first
// declaration that can be read is replaced and the method ends there. With none, it succeeds
// without a change.
uint32_t cBrTypeWriter::ReplaceDeclaration(const cStr& oldName, cBrSymbol* member, const std::string& text, bool whole) {
  if (Attach(member) != 0) return kBrwFailed;
  if (m_scratch.readOnly) return kBrwReadOnly;
  for (cBrSymbolDecl* d : std::vector<cBrSymbolDecl*>(member->declarations)) {
    sExtent region{-1, 0};
    if (InClass(member)) {
      // A member defined in the class has its body inside the extent, so the replacement covers
      // all of it and no parsing is needed.
      region = whole ? ThroughLineEnd(m_scratch, d->extent) : d->extent;
    } else {
      cBrExtentRecord rec;
      if (!ParseDeclaration(d, oldName, &rec)) continue;
      if (whole) {
        region = ThroughLineEnd(m_scratch, d->extent);
      } else {
        std::string own = m_scratch.Copy(d->extent.start, d->extent.length);
        // Replaces just the declarator text. For "    int w;\n" at {28,11} the region is {32,5},
        // which keeps the indentation, the semicolon and the line end.
        sExtent e = WithoutSemicolon(own, rec.declaration);
        region = sExtent{d->extent.start + e.start, e.length};
      }
    }
    if (region.start < 0) continue;
    if (!ReplaceAndShift(region.start, region.length, text)) return kBrwFailed;
    return kBrwOk;
  }
  return kBrwOk;
}

// The common start of the rewriting methods: attach, refuse a read-only text, read the first
// declaration. The copy in `own` is taken after the parse, because the parse may have split the
// declaration. The record's extents are offsets into `own`.
uint32_t cBrTypeWriter::ReadDeclaration(cBrSymbol* member, cBrSymbolDecl** decl, cBrExtentRecord* rec,
                                        std::string* own) {
  if (Attach(member) != 0) return kBrwFailed;
  if (m_scratch.readOnly) return kBrwReadOnly;
  cBrSymbolDecl* d = FirstDeclaration(member);
  if (!d || !ParseDeclaration(d, member->GetName(), rec)) {
    BrAssert("No matching record found", "brwriter");
    return kBrwFailed;
  }
  *decl = d;
  *own = m_scratch.Copy(d->extent.start, d->extent.length);
  return kBrwOk;
}

uint32_t cBrTypeWriter::OpenDeclarationBuffer(cBrSymbol* member, int force, bool definition) {
  const std::string name = m_index->MemberBufferName(member, definition);
  // An existing buffer may hold the user's unsaved text, so it is refilled only when `force` asks
  // for it.
  if (m_index->FindMemberBuffer(name) && !force) return kBrwOk;
  cBrSymbolDecl* d = FirstDeclaration(member);
  if (!d || Attach(member) != 0) return kBrwFailed;
  const sExtent whole = ThroughLineEnd(m_scratch, d->extent);
  // `definition` chooses the buffer's name and role. The text is the declaration's in both cases,
  // since a member defined in its class has its body there.
  return m_index->FillMemberBuffer(name, m_scratch.Copy(whole.start, whole.length), m_scratch.readOnly, member,
                                   definition ? kMemberDefinition : kMemberDeclaration)
             ? kBrwOk
             : kBrwFailed;
}

// Default arguments are written in the class and not in the definition. This puts them into the
// definition's text for showing, and TakeDefinitionBuffer takes them out again on saving.
void cBrTypeWriter::CopyParameterTexts(cBrSymbol* member, const cBrExtentRecord& rec, std::string* text) {
  cBrSymbolDecl* d = FirstDeclaration(member);
  if (!d || Attach(member) != 0) return;
  const std::string own = m_scratch.Copy(d->extent.start, d->extent.length);
  std::vector<cBrExtentRecord> recs;
  ReadOne(*m_index->dict, own, m_type->IsGlobalScope() ? cStr() : m_type->name, &recs);
  const cBrExtentRecord* decl = nullptr;
  for (const cBrExtentRecord& r : recs)
    if (strcmp(RecordName(r).GetText(), member->GetName().GetText()) == 0) decl = &r;
  // Parameters are paired by position, so a different number of them means the two texts do not
  // match and nothing is copied.
  if (!decl || decl->defaults.size() != rec.defaults.size()) return;
  // From the last parameter to the first, so that the places before stay where they are.
  for (size_t i = rec.defaults.size(); i-- > 0;) {
    const sExtent& from = decl->defaults[i];
    const sExtent& to = rec.defaults[i];
    // A place is filled when the declaration has a default there and the definition has none,
    // which shows as a length of 0 with a valid start.
    if (from.length <= 0 || to.length != 0 || to.start < 0 || static_cast<size_t>(to.start) > text->size()) continue;
    text->insert(static_cast<size_t>(to.start), own.substr(static_cast<size_t>(from.start), static_cast<size_t>(from.length)));
  }
}

// Brings keyword and pure specifier into line with the storage code that the model already holds.
// From 3 to 4, for example, " = 0" is removed and "virtual " becomes "static ". Java text is left
// as it is.
uint32_t cBrTypeWriter::RewriteStorage(cBrSymbol* member) {
  if (IsJava()) return kBrwOk;
  cBrSymbolDecl* d = nullptr;
  cBrExtentRecord rec;
  std::string own;
  if (uint32_t r = ReadDeclaration(member, &d, &rec, &own)) return r;
  const int storage = StorageOf(member);
  const int parsed = rec.storageCode ? rec.storageCode : 1;
  const int32_t base = d->extent.start;
  // The pure specifier stands behind the keyword: replacing it first keeps the keyword's place.
  if (storage == 3 || parsed == 3) {
    // With no specifier present, an empty region at the end of the declarator is used: in "    int
    // f();" that is offset 11, giving "    int f() = 0;".
    sExtent pure = rec.pure.start >= 0 && rec.pure.length > 0 ? PureRegion(own, rec.pure)
                                                                : sExtent{WithoutSemicolon(own, rec.declaration).start +
                                                                              WithoutSemicolon(own, rec.declaration).length,
                                                                          0};
    if (!ReplaceAndShift(base + pure.start, pure.length, BrStorageSuffix(storage))) return kBrwFailed;
  }
  // Virtual and pure virtual share one keyword, so a change between them touches the suffix alone.
  const bool bothVirtual = (storage == 2 || storage == 3) && (parsed == 2 || parsed == 3);
  if (!bothVirtual) {
    sExtent kw = KeywordRegion(own, rec.storage);
    if (!ReplaceAndShift(base + kw.start, kw.length, BrStoragePrefix(storage))) return kBrwFailed;
  }
  return kBrwOk;
}

// In C++ the access follows from the section, so the declaration is cut out and added again. The
// model must hold the new access by then, since AddDeclaration picks the section by it. In Java
// the word stands in the declaration itself and is replaced in place.
uint32_t cBrTypeWriter::MoveToAccess(cBrSymbol* member) {
  if (!IsJava()) {
    std::string captured;
    uint32_t r = RemoveDeclaration(member, &captured);
    if (r != 0) return r;
    return AddDeclaration(member, captured, true);
  }
  cBrSymbolDecl* d = nullptr;
  cBrExtentRecord rec;
  std::string own;
  if (uint32_t r = ReadDeclaration(member, &d, &rec, &own)) return r;
  if (member->access == rec.accessCode) return kBrwOk;
  sExtent kw = KeywordRegion(own, rec.access);
  // Code 4 has no word, so the old one is removed together with its blank.
  std::string text = member->access == 4 ? std::string() : std::string(BrAccessName(member->access)) + " ";
  return ReplaceAndShift(d->extent.start + kw.start, kw.length, text) ? kBrwOk : kBrwFailed;
}

// Code 1 gives an empty prefix, which removes the keyword; for 2 and 3 it is put in or written
// anew.
uint32_t cBrTypeWriter::RewriteInline(cBrSymbol* member) {
  if (IsJava()) return kBrwOk;
  cBrSymbolDecl* d = nullptr;
  cBrExtentRecord rec;
  std::string own;
  if (uint32_t r = ReadDeclaration(member, &d, &rec, &own)) return r;
  sExtent kw = KeywordRegion(own, rec.inlineKw);
  return ReplaceAndShift(d->extent.start + kw.start, kw.length, BrInlinePrefix(InlineOf(member))) ? kBrwOk
                                                                                                   : kBrwFailed;
}

// Builds what stands between the separators, such as "public virtual Base". Access 0 and 4 have no
// word, and for Java the entry is the bare name.
std::string cBrTypeWriter::EntryText(const cBrBase* base, const char* name) const {
  std::string n = name ? name : base->name.GetText();
  if (IsJava()) return n;
  std::string text;
  if (base->access >= 1 && base->access <= 5 && base->access != 4)
    text = std::string(BrAccessName(base->access)) + " ";
  if (base->virtualCode == 2) text += "virtual ";
  return text + n;
}

namespace brwriter {

std::vector<cBrBase*>& ListOf(cBrType* t, const cBrBase* b) { return b->isInterface ? t->interfaces : t->bases; }

int32_t End(const sExtent& e) { return e.start + e.length; }

// Where the entries written before a base end: its predecessor's entry, the last entry of the
// base list (for the first interface), or the class name.
int32_t EntryBefore(cBrType* t, const cBrBase* b, bool* hasPrevious) {
  // An entry with a negative start is in the model but not in the text yet, so the search skips
  // it. The base itself ends the walk, which means entries listed behind it play no part.
  std::vector<cBrBase*>& list = ListOf(t, b);
  *hasPrevious = false;
  cBrBase* prev = nullptr;
  for (cBrBase* e : list) {
    if (e == b) break;
    if (e->own.start >= 0) prev = e;
  }
  if (prev) {
    *hasPrevious = true;
    return End(prev->own);
  }
  if (b->isInterface) {
    cBrBase* last = nullptr;
    for (cBrBase* e : t->bases)
      if (e->own.start >= 0) last = e;
    if (last) return End(last->own);
  }
  return End(t->nameExtent);
}

// The separator in front of a base's entry: from the end of what comes before it to the entry.
sExtent SeparatorOf(cBrType* t, const cBrBase* b) {
  // Measured from the current extents. In "class A : public B" the name ends at 7 and the entry
  // starts at 10, so the separator is {7,3}. If the entry lies ahead of that end, the extents do
  // not give a gap and the stored clause is used.
  bool prev = false;
  int32_t from = EntryBefore(t, b, &prev);
  if (b->own.start < from) return b->clause;
  return sExtent{from, b->own.start - from};
}

}  // namespace brwriter

// With "class Shape" ending at 11 and the entry "public Base", the text " : public Base" is
// inserted at 11. The clause becomes {11,3} and the entry {14,11}. Behind an earlier entry the
// separator is a comma instead.
uint32_t cBrTypeWriter::AddBaseEntry(cBrBase* base, const char* name) {
  if (AttachClassText() != 0) return kBrwFailed;
  std::string entry = EntryText(base, name);
  bool hasPrevious = false;
  int32_t at = EntryBefore(m_type, base, &hasPrevious);
  std::string separator;
  if (hasPrevious)
    separator = ", ";
  else if (base->isInterface)
    separator = " implements ";
  else
    separator = IsJava() ? " extends " : " : ";
  if (at < 0 || !ReplaceAndShift(at, 0, separator + entry)) return kBrwFailed;
  base->clause = sExtent{at, static_cast<int32_t>(separator.size())};
  base->own = sExtent{at + static_cast<int32_t>(separator.size()), static_cast<int32_t>(entry.size())};
  return kBrwOk;
}

uint32_t cBrTypeWriter::RewriteBaseEntry(cBrBase* base, const char* name) {
  if (AttachClassText() != 0) return kBrwFailed;
  std::string entry = EntryText(base, name);
  // Read after attaching, since Attach may drop blank lines in front of the class and so move the
  // offsets. The separator stays in the text untouched.
  sExtent own = base->own;
  if (!ReplaceAndShift(own.start, own.length, entry)) return kBrwFailed;
  base->own = sExtent{own.start, static_cast<int32_t>(entry.size())};
  return kBrwOk;
}

uint32_t cBrTypeWriter::RemoveBaseEntry(cBrBase* base) {
  std::vector<cBrBase*>& list = ListOf(m_type, base);
  if (list.empty()) {
    BrAssert("Base list is empty", "brwriter");
    return kBrwFailed;
  }
  // Attached before any extent is measured, as attaching can shift them.
  if (AttachClassText() != 0) return kBrwFailed;
  size_t index = std::find(list.begin(), list.end(), base) - list.begin();
  cBrBase* next = nullptr;
  for (size_t i = index + 1; i < list.size(); i++)
    if (list[i]->own.start >= 0) {
      next = list[i];
      break;
    }
  sExtent separator = SeparatorOf(m_type, base);
  sExtent region;
  // In "class S : public A, public B", removing B takes {18,10}, the comma included. Removing A
  // takes {10,10}, up to where B starts, so that " : " stays and now leads B. A sole base goes
  // together with its " : ".
  if (!next) {
    region = sExtent{separator.start, End(base->own) - separator.start};
  } else {
    sExtent nextSeparator = SeparatorOf(m_type, next);
    region = sExtent{base->own.start, End(nextSeparator) - base->own.start};
  }
  if (!ReplaceAndShift(region.start, region.length, std::string())) return kBrwFailed;
  // The next entry now stands behind the removed one's separator, so it takes over that extent.
  if (next) next->clause = separator;
  // Marks the base as not in the text: EntryBefore skips it from here on, and Commit would add it
  // instead of rewriting it.
  base->own = sExtent{-1, 0};
  return kBrwOk;
}

// Loads the class text once; later calls return early, so edits already in the scratch are not
// lost. The member does not matter, since one text serves them all.
uint32_t cBrClassWriter::Attach(cBrSymbol*) {
  if (m_fileSplice.Buffer() && m_fileSplice.extentStart >= 0) return kBrwOk;
  if (!m_type->file || m_type->classExtent.start < 0) return kBrwFailed;
  m_file = m_type->file;
  if (!m_fileSplice.Open(m_file->name.GetText(), false)) {
    BrAssert("Can't attach to file", "brwriter");
    return kBrwFailed;
  }
  m_fileSplice.extentStart = m_type->classExtent.start;
  m_fileSplice.extentLength = m_type->classExtent.length;
  std::string text;
  if (!m_fileSplice.CopyExtent(&text)) {
    // Closed again so that the early return above does not take a half attached file for a loaded
    // one.
    m_fileSplice.Close();
    return kBrwFailed;
  }
  // A class read by the parser starts behind the text before it; the blank lines in front of the
  // class head are not its text, so that what is written between two classes stays outside both.
  size_t lead = 0;
  while (lead < text.size() && isspace(static_cast<unsigned char>(text[lead]))) lead++;
  // Skipped when the text is blank throughout, or when the class name does not lie behind the
  // blank part.
  if (lead > 0 && lead < text.size() && m_type->nameExtent.start >= static_cast<int32_t>(lead)) {
    const int32_t n = static_cast<int32_t>(lead);
    cBrUndoLog* log = m_index->log && m_index->log->IsOpen() ? m_index->log : nullptr;
    // The whole class is recorded first, because its start and length change below, and the fixup
    // record covers just the offsets inside it. For {40,200} with two leading line breaks the
    // extent becomes {42,198}, and a name at 8 moves to 6. No text in the file changes, so no
    // splice is recorded.
    if (log) BrWriteTypeUndo(*log, *m_type, nullptr);
    m_type->AdjustOffsets(sExtent{0, n}, -n, false);
    if (log) BrWriteClassFixup(*log, *m_type, sExtent{0, 0}, -n);
    m_type->classExtent.start += n;
    m_type->classExtent.length -= n;
    m_fileSplice.extentStart = m_type->classExtent.start;
    m_fileSplice.extentLength = m_type->classExtent.length;
    // The scratch has to begin where the class now does, or the shifted offsets would point two
    // places too far in the example above.
    text.erase(0, lead);
  }
  m_scratch.Load(text);
  m_scratch.readOnly = m_fileSplice.IsBufferReadOnly();
  return kBrwOk;
}

uint32_t cBrClassWriter::CanCreateInFile(const sBrLocation& location) {
  return m_index->CheckMoveWritable(m_type->name.GetText(), m_type->file, location.file);
}

// Binds the class to a file, adding the file to the dictionary if it is new, and then writes an
// empty class into it. m_type->file is set first because WriteSkeleton opens that file.
uint32_t cBrClassWriter::CreateInFile(const sBrLocation& location) {
  uint32_t r = CanCreateInFile(location);
  if (r != 0) return r;
  cBrDictionary& dict = *m_index->dict;
  cBrFileData* f = dict.FindFile(location.file.GetText());
  if (!f) f = dict.AddFile(location.file, 0);
  cBrFileData* previous = m_type->file;
  m_type->file = f;
  f->names.insert(m_type->name.GetText());
  if (m_index->projectFileAdded) m_index->projectFileAdded(f->name.GetText(), IsJava() ? 0 : 1);
  f->status = kBrFileCurrent;
  // When the class stays in the same file its name has to remain: erasing it would undo the insert
  // above.
  if (previous && previous != f) previous->names.erase(m_type->name.GetText());
  WriteSkeleton(0x7FFFFFFF);
  return kBrwOk;
}

void cBrClassWriter::WriteSkeleton(int32_t position) {
  // A class with an extent already has text, and a second skeleton would leave two.
  if (m_type->classExtent.start >= 0) {
    BrAssert("Class already has an extent", "brwriter");
    return;
  }
  m_file = m_type->file;
  if (!m_fileSplice.Open(m_file->name.GetText(), true) || m_fileSplice.IsBufferReadOnly()) {
    m_fileSplice.Close();
    return;
  }
  // An empty extent at the wanted place: the flush replaces nothing there and so inserts the text.
  m_type->classExtent = sExtent{position, 0};
  m_fileSplice.extentStart = position;
  m_fileSplice.extentLength = 0;
  m_scratch.Load(std::string());
  m_scratch.readOnly = false;
  std::string text = "class ";
  const int32_t nameAt = static_cast<int32_t>(text.size());
  text += m_type->name.GetText();
  text += "\n    {\n";
  const int32_t body = static_cast<int32_t>(text.size());
  text += IsJava() ? "    }\n\n" : "    };\n\n";
  m_scratch.start = 0;
  m_scratch.length = 0;
  if (!m_scratch.Replace(text)) return;
  // The offsets count from the start of the class text. For "Shape" the name is {6,5} and the body
  // starts at 18, which gives AddDeclaration its first insertion point.
  m_type->nameExtent = sExtent{nameAt, m_type->name.GetLength()};
  m_type->sections[0] = body;
}

// Without a file there is nothing to write to; that is reported whatever `report` says. The member
// is not looked at, since a class's declarations share one file.
uint32_t cBrClassWriter::CanWrite(cBrSymbol*, int report) {
  if (!m_type->file) {
    m_index->ReportMessage(3408, m_type->name.GetText());
    return kBrwFailed;
  }
  if (m_index->IsWritable(m_type->file->name)) return kBrwOk;
  if (report) m_index->ReportMessage(3206, m_type->name.GetText(), m_type->file->name.GetText());
  return kBrwReadOnly;
}

// Kinds 2 and 3 are the ones that take members and bases through this writer.
uint32_t cBrClassWriter::CanNewMember() { return m_type->kind == 2 || m_type->kind == 3 ? kBrwOk : kBrwRefused; }

uint32_t cBrClassWriter::NewMember(cBrSymbol** out) {
  *out = nullptr;
  uint32_t r = CanNewMember();
  if (r != 0) return r;
  *out = m_type->AddMember(cStr(), -1, 0);
  return kBrwOk;
}

uint32_t cBrClassWriter::CanNewBase() { return m_type->kind == 2 || m_type->kind == 3 ? kBrwOk : kBrwRefused; }

uint32_t cBrClassWriter::AddBaseTo(bool implements, cBrBase** out) {
  *out = nullptr;
  uint32_t r = CanNewBase();
  if (r != 0) return r;
  // The class's list holds the new base from here on. It has no name yet and nothing is written:
  // Rename gives the name and marks it pending, and Commit writes the entry.
  auto* b = new cBrBase;
  b->owner = m_type;
  b->isInterface = implements;
  (implements ? m_type->interfaces : m_type->bases).push_back(b);
  m_type->membersChanged = true;
  *out = b;
  return kBrwOk;
}

uint32_t cBrClassWriter::NewBase(cBrBase** out) { return AddBaseTo(false, out); }
uint32_t cBrClassWriter::NewImplementedInterface(cBrBase** out) { return AddBaseTo(true, out); }

// A name held by another class is refused with a message. A class that already has a name is not
// renamed here: only an unnamed one can be given a name.
uint32_t cBrClassWriter::CanRename(const char* name) {
  cBrType* other = m_index->dict->FindType(name);
  if (other && other != m_type) {
    m_index->ReportMessage(4028, name);
    return kBrwRefused;
  }
  if (!m_type->name.IsEmpty()) return kBrwNotImplemented;
  return kBrwOk;
}

uint32_t cBrClassWriter::Rename(const char* name) {
  // A name starts with a character of class 1 and goes on with classes 1 and 2. Null and empty
  // names fail on this line, and the loop below is then not entered.
  bool ok = name && *name && BrCharClass(static_cast<unsigned char>(name[0])) == 1;
  for (const char* p = name; ok && *p; p++) {
    int c = BrCharClass(static_cast<unsigned char>(*p));
    ok = c == 1 || c == 2;
  }
  if (!ok) {
    m_index->ReportMessage(4031, name ? name : "");
    return kBrwRefused;
  }
  if (strcmp(m_type->name.GetText(), name) == 0) return kBrwOk;
  uint32_t r = CanRename(name);
  if (r != 0) return r;
  cBrDictionary& dict = *m_index->dict;
  // Done before the model changes, so that no hierarchy built on the old name stays in use.
  if (dict.hierarchy) dict.hierarchy->Invalidate();
  // The record carries the new name, by which the undo finds the class to unname.
  if (m_index->log && m_index->log->IsOpen()) BrWriteTypeUndo(*m_index->log, *m_type, name);
  dict.RenameType(m_type, cStr(name));
  m_index->TypeChanged(m_type);
  return kBrwOk;
}

uint32_t cBrClassWriter::Remove() {
  if (!m_scratch.Replace(std::string())) return kBrwFailed;
  return kBrwNotImplemented;
}

// The global scope: one declaration at a time, offsets from the start of its file.

cBrGlobalScopeWriter::~cBrGlobalScopeWriter() {
  // The flush needs m_type and the attached declaration, so it comes before both the cache entry
  // and the pointer are cleared.
  Flush();
  m_index->SetCachedWriter(m_type, nullptr);
  m_type = nullptr;
}

// Moving them here as well would shift them twice: Flush calls ShiftFile with the whole difference
// in length.
void cBrGlobalScopeWriter::ShiftOffsets(int32_t, int32_t, int32_t) {
  // The file's offsets move when the declaration is written back.
}

uint32_t cBrGlobalScopeWriter::CanNewMember() { return kBrwOk; }

uint32_t cBrGlobalScopeWriter::NewMember(cBrSymbol** out) {
  *out = m_type->AddMember(cStr(), -1, 0);
  return kBrwOk;
}

uint32_t cBrGlobalScopeWriter::CanWrite(cBrSymbol* member, int report) {
  // The first declaration that has a file decides. A null member, or one with no such declaration,
  // is not held back.
  for (cBrSymbolDecl* d : member ? member->declarations : std::vector<cBrSymbolDecl*>())
    if (d->file) {
      if (m_index->IsWritable(d->file->name)) return kBrwOk;
      if (report) m_index->ReportMessage(3206, member->GetName().GetText(), d->file->name.GetText());
      return kBrwReadOnly;
    }
  return kBrwOk;
}

void cBrGlobalScopeWriter::ForgetSymbol(cBrSymbol* member) {
  // Pending text is written before the splice closes, as the scratch is cleared next. The pointer
  // is dropped because the caller is about to delete the declaration.
  if (m_decl && m_decl->owner == member) {
    Flush();
    m_fileSplice.Close();
    m_scratch.Clear();
    m_decl = nullptr;
  }
}

uint32_t cBrGlobalScopeWriter::Attach(cBrSymbol* member) {
  cBrSymbolDecl* d = member ? FirstDeclaration(member) : nullptr;
  if (!d) return kBrwFailed;
  if (m_decl == d) return kBrwOk;
  if (m_decl) {
    // The declaration attached before is written back first. This may move offsets in the file,
    // the new declaration's among them, which is why its extent is read after this point.
    Flush();
    m_fileSplice.Close();
    m_decl = nullptr;
  }
  if (!d->file || d->extent.start < 0) return kBrwFailed;
  m_file = d->file;
  if (!m_fileSplice.Open(m_file->name.GetText(), false)) {
    BrAssert("Can't attach to file", "brwriter");
    return kBrwFailed;
  }
  m_fileSplice.extentStart = d->extent.start;
  m_fileSplice.extentLength = d->extent.length;
  std::string text;
  if (!m_fileSplice.CopyExtent(&text)) return kBrwFailed;
  m_scratch.Load(text);
  // Extents count from the start of the file while the scratch holds just the declaration: for one
  // at 100 the bias is -100, which makes offset 100 index 0.
  m_scratch.bias = -d->extent.start;
  m_scratch.readOnly = m_fileSplice.IsBufferReadOnly();
  // Set at the end, so that a failed attach leaves no declaration marked as loaded.
  m_decl = d;
  return kBrwOk;
}

// The member writer.

cBrSymbolWriter::cBrSymbolWriter(cBrWriterIndex* index, cBrSymbol* member)
    : m_index(index), m_member(member), m_writtenName(member->GetName()) {}

// Pending changes are written when the last holder lets go. After Remove the member is null and
// nothing is left to do.
cBrSymbolWriter::~cBrSymbolWriter() {
  if (m_member) {
    Commit();
    m_index->SetCachedWriter(m_member, nullptr);
  }
}

cBrTypeWriter* cBrSymbolWriter::ClassWriter() { return m_index->GetTypeWriter(m_member->owner); }

void cBrSymbolWriter::ClearPending() {
  m_storageChanged = m_inlineChanged = m_accessChanged = false;
  m_declState = 0;
  m_pendingText.clear();
}

// Folds the class writer's answer into three results: writable, read-only or failed.
uint32_t cBrSymbolWriter::CheckClassWritable(int report) {
  cBrHold<cBrTypeWriter> tw(ClassWriter());
  uint32_t r = tw->CanWrite(m_member, report);
  return r == 0 || r == kBrwReadOnly ? r : kBrwFailed;
}

uint32_t cBrSymbolWriter::CanSetStorage(int value, int report) {
  if (!m_member) return kBrwFailed;
  // A member of the global scope can have no storage word or be static (4); the other codes make
  // sense inside a class only.
  if (m_member->owner->IsGlobalScope() && value != 0 && value != 1 && value != 4) {
    if (report) m_index->ReportMessage(3405, m_member->GetName().GetText());
    return kBrwRefused;
  }
  // Asking for the present value succeeds even in a read-only file, since nothing would be
  // written.
  if (value != StorageOf(m_member)) return CheckClassWritable(report);
  return kBrwOk;
}

uint32_t cBrSymbolWriter::SetStorage(int value) {
  if (value < 1 || value > 5) return kBrwRefused;
  uint32_t r = CanSetStorage(value, 1);
  if (r != 0 || value == StorageOf(m_member)) return r;
  // Recorded before the model changes, so the record holds the old storage. The text is not
  // touched here; the flag below makes Commit do that. SetAccess follows the same order.
  if (m_index->log && m_index->log->IsOpen()) BrWriteSymbolUndo(*m_index->log, *m_member, nullptr);
  m_index->TypeChanged(m_member->owner);
  m_member->storage = ModelCode(value);
  m_member->owner->membersChanged = true;
  m_storageChanged = true;
  return kBrwOk;
}

uint32_t cBrSymbolWriter::CanSetAccess(int value, int report) {
  if (!m_member) return kBrwFailed;
  if (m_member->owner->IsGlobalScope() && value != 0) {
    if (report) m_index->ReportMessage(3406, m_member->GetName().GetText());
    return kBrwRefused;
  }
  // As with storage, the class's file is checked only for a real change.
  if (value != m_member->access) return CheckClassWritable(report);
  return kBrwOk;
}

uint32_t cBrSymbolWriter::SetAccess(int value) {
  uint32_t r = CanSetAccess(value, 1);
  if (r != 0 || value == m_member->access) return r;
  if (value < 0 || value > 5) return kBrwRefused;
  if (m_index->log && m_index->log->IsOpen()) BrWriteSymbolUndo(*m_index->log, *m_member, nullptr);
  m_index->TypeChanged(m_member->owner);
  m_member->access = static_cast<uint8_t>(value);
  m_member->owner->membersChanged = true;
  m_accessChanged = true;
  return kBrwOk;
}

uint32_t cBrSymbolWriter::CanSetInline(int value, int report) {
  if (!m_member) return kBrwFailed;
  // Kinds 4 to 6 are the ones that can be inline. Values outside 1 to 3 are refused as well.
  if (value < 1 || value > 3 || m_member->kind < 4 || m_member->kind > 6) {
    if (report) m_index->ReportMessage(3409, m_member->GetName().GetText());
    return kBrwRefused;
  }
  // The keyword stands in the definition too and SetInline writes it there at once, so that file
  // has to be writable.
  if (value != InlineOf(m_member) && m_member->file && CheckDefinitionWritable(false, report) != 0)
    return kBrwReadOnly;
  return kBrwOk;
}

uint32_t cBrSymbolWriter::SetInline(int value) {
  uint32_t r = CanSetInline(value, 1);
  if (r != 0 || value == InlineOf(m_member)) return r;
  const size_t mark = RecordCount(m_index->log);
  if (m_index->log && m_index->log->IsOpen()) BrWriteSymbolUndo(*m_index->log, *m_member, nullptr);
  m_index->TypeChanged(m_member->owner);
  m_member->inlineCode = ModelCode(value);
  m_member->owner->membersChanged = true;
  m_inlineChanged = true;
  // With no definition in a file, the declaration is all there is to change, and that waits for
  // Commit.
  if (!m_member->file) return kBrwOk;
  // The definition's inline keyword is written at once.
  uint32_t result = AttachDefinition(false, 1);
  std::string text;
  if (result == 0 && !m_splice.CopyExtent(&text)) result = kBrwFailed;
  std::vector<cBrExtentRecord> recs;
  if (result == 0 && !ReadOne(*m_index->dict, text, cStr(), &recs)) result = kBrwFailed;
  if (result == 0 && recs.empty()) result = kBrwBadDeclaration;
  if (result == 0) {
    // For value 2, "int f()" becomes "inline int f()"; for value 1 the keyword is taken away with
    // the blanks behind it.
    sExtent kw = KeywordRegion(text, recs[0].inlineKw);
    text.replace(static_cast<size_t>(kw.start), static_cast<size_t>(kw.length), BrInlinePrefix(value));
    result = WriteDefinition(text, false);
  }
  if (result != 0) {
    // Brings back the old code in the model along with any text already spliced. Clearing the flag
    // keeps Commit from writing the refused value into the declaration.
    RollBack(m_index->log, mark);
    m_inlineChanged = false;
  }
  return result;
}

uint32_t cBrSymbolWriter::CanRemove(int report) {
  if (!m_member || m_member->text.IsEmpty()) return kBrwRefused;
  if (m_member->file && CheckDefinitionWritable(false, report) != 0) return kBrwReadOnly;
  return CheckClassWritable(report);
}

uint32_t cBrSymbolWriter::SetDeclaration(const char* text) {
  if (!m_member) return kBrwFailed;
  if (!text || !*text) {
    m_index->ReportMessage(3403, nullptr);
    return kBrwRefused;
  }
  // The parser is given a whole declaration, so the semicolon is added here; ApplyDeclaration
  // strips it again before the text is kept.
  return ApplyDeclaration(std::string(text) + ";", 0);
}

// Takes a text as the member's new declaration: checks it, updates the model and leaves the
// writing to Commit. Mode 0 is a declaration given as text, 1 the head of a saved definition, 2 a
// whole saved declaration buffer with its layout. Nothing in the model changes before the checks
// have passed.
uint32_t cBrSymbolWriter::ApplyDeclaration(const std::string& text, int mode) {
  cBrType* owner = m_member->owner;
  cBrHold<cBrTypeWriter> tw(ClassWriter());
  std::vector<cBrExtentRecord> recs;
  if (!ReadOne(*m_index->dict, text, owner->IsGlobalScope() ? cStr() : owner->name, &recs)) return kBrwBadDeclaration;
  if (recs.size() != 1) {
    m_index->ReportMessage(recs.empty() ? 3401 : 3402, nullptr);
    return kBrwBadDeclaration;
  }
  const cBrExtentRecord& rec = recs[0];
  // A kind of 0 means that the member is still new and takes the kind of its first declaration.
  // After that the kind is fixed.
  if (m_member->kind != 0 && m_member->kind != rec.kind) {
    m_index->ReportMessage(3410, nullptr);
    return kBrwBadDeclaration;
  }
  const cStr newName = RecordName(rec);
  // How far the new text is from the written one: 2 for another name or no declaration yet, 1 for
  // the same name with a different symbol text, 0 for the same symbol. At 0 nothing is rewritten,
  // except in mode 2, where comments or layout may have changed.
  int level = 2;
  if (cBrSymbolDecl* d = FirstDeclaration(m_member)) {
    cBrExtentRecord old;
    if (!tw->ParseDeclaration(d, m_writtenName, &old)) return kBrwFailed;
    if (strcmp(RecordName(old).GetText(), newName.GetText()) != 0)
      level = 2;
    else
      level = strcmp(old.symbolText.GetText(), rec.symbolText.GetText()) != 0 ? 1 : 0;
  }
  // Names are compared without parameters, so a second member called "Area" is refused whatever
  // its arguments are.
  for (cBrSymbol* s : owner->GetMembers())
    if (s != m_member && strcmp(s->GetName().GetText(), newName.GetText()) == 0) {
      m_index->ReportMessage(4026, newName.GetText());
      return kBrwRefused;
    }
  bool rewrite = level != 0 || mode == 2;
  // Saving a definition does not create a declaration for a member that has none.
  if (mode == 1 && m_member->declarations.empty()) rewrite = false;
  if (rewrite) {
    uint32_t r = CheckClassWritable(1);
    if (r != 0) return r;
  }
  cBrUndoLog* log = m_index->log && m_index->log->IsOpen() ? m_index->log : nullptr;
  if (strcmp(newName.GetText(), m_member->GetName().GetText()) == 0) {
    m_index->DeclarationsModified(owner);
    if (log) BrWriteSymbolUndo(*log, *m_member, nullptr);
  } else {
    m_index->TypeChanged(owner);
    // The record also carries the new text, by which the undo finds the member after the change.
    if (log) BrWriteSymbolUndo(*log, *m_member, rec.symbolText.GetText());
    owner->ReplaceMemberText(m_member, rec.symbolText);
    m_member->nameOffset = static_cast<int16_t>(rec.nameOffset);
    m_member->nameLength = static_cast<int16_t>(rec.nameLength);
    m_member->kind = static_cast<uint8_t>(rec.kind);
  }
  if (tw->IsJava()) {
    int access = rec.accessCode ? rec.accessCode : 3;
    if (access != m_member->access) {
      m_member->access = static_cast<uint8_t>(access);
      m_index->TypeChanged(owner);
    }
  }
  if (rewrite) {
    if (mode == 2) {
      SetWholeDeclaration(text);
    } else {
      m_declState = 1;
      // Of a definition only its head is the declaration.
      sExtent head = rec.declaration;
      if (rec.body.start > head.start && rec.body.start < head.start + head.length)
        head.length = rec.body.start - head.start;
      sExtent own = WithoutSemicolon(text, head);
      std::string t = text.substr(static_cast<size_t>(own.start), static_cast<size_t>(own.length));
      // A definition's head names its class, a declaration does not. In "int Shape::Area(int
      // scale)" the name is at 11 and the qualifier at 4, so 7 characters go and "int Area(int
      // scale)" remains.
      int32_t nameAt = rec.name.start - own.start;
      int32_t qual = QualifierStart(t, nameAt);
      if (qual < nameAt) t.erase(static_cast<size_t>(qual), static_cast<size_t>(nameAt - qual));
      const int parsed = rec.storageCode ? rec.storageCode : 1;
      // A definition outside its class does not show "virtual" or "static", so the model's storage
      // counts: a virtual member's head becomes "virtual int Area(int scale)". A different storage
      // word in the text is dropped first. It stands ahead of the qualifier, so the erase above
      // has not moved it.
      if (StorageOf(m_member) != parsed) {
        sExtent kw = KeywordRegion(text, rec.storage);
        if (kw.length > 0 && kw.start >= own.start)
          t.erase(static_cast<size_t>(kw.start - own.start), static_cast<size_t>(kw.length));
        t = std::string(BrStoragePrefix(StorageOf(m_member))) + t;
      }
      m_pendingText = t;
    }
  }
  return kBrwOk;
}

// Writes the pending changes into the class text. Declaration, access, storage and inline go in
// that order, and the later steps read the text again, so they see what the earlier ones wrote.
uint32_t cBrSymbolWriter::Commit() {
  if (!m_member) return kBrwOk;
  if (m_declState == 0 && !m_storageChanged && !m_inlineChanged && !m_accessChanged) return kBrwOk;
  const bool declaration = m_declState != 0 || m_member->declarations.empty();
  uint32_t r = CheckClassWritable(1);
  if (r != 0) {
    // A refused commit drops the pending changes, so the destructor does not try and report them a
    // second time.
    ClearPending();
    return r;
  }
  cBrHold<cBrTypeWriter> tw(ClassWriter());
  const size_t mark = RecordCount(m_index->log);
  // The class's extents and sections change along with the text, and this record is what brings
  // them back.
  if (m_index->log && m_index->log->IsOpen()) BrWriteTypeUndo(*m_index->log, *m_member->owner, nullptr);
  uint32_t result = kBrwOk;
  bool added = false;
  if (declaration && !m_member->text.IsEmpty()) {
    // With no pending text, a new declaration consists of the member's name alone.
    std::string text = m_pendingText.empty() ? Str(m_member->GetName()) : m_pendingText;
    added = !FirstDeclaration(m_member);
    result = added ? tw->AddDeclaration(m_member, text, false)
                   : tw->ReplaceDeclaration(m_writtenName, m_member, text, m_declState == 2);
  }
  // A declaration just added stands in its access section already.
  if (result == 0 && m_accessChanged && !added && FirstDeclaration(m_member)) result = tw->MoveToAccess(m_member);
  if (result == 0 && m_storageChanged && FirstDeclaration(m_member)) result = tw->RewriteStorage(m_member);
  if (result == 0 && m_inlineChanged && FirstDeclaration(m_member)) result = tw->RewriteInline(m_member);
  if (result != 0) {
    // The text step failed: the group's records of this commit are undone.
    RollBack(m_index->log, mark);
    ClearPending();
    return result;
  }
  // From here on the text has the new name. Until now it was looked up by the old one, which is
  // why this is not updated when the model is.
  m_writtenName = m_member->GetName();
  ClearPending();
  return kBrwOk;
}

// Removes the declaration, then the definition, then the member itself. Both records are written
// before any of it, and a failure at either text step rolls back to the mark.
uint32_t cBrSymbolWriter::Remove() {
  if (!m_member) return kBrwFailed;
  if (m_member->text.IsEmpty()) BrAssert("Can't remove unnamed member", "brwriter");
  uint32_t r = CanRemove(1);
  if (r != 0) return r;
  cBrType* owner = m_member->owner;
  const size_t mark = RecordCount(m_index->log);
  if (m_index->log && m_index->log->IsOpen()) {
    BrWriteSymbolUndo(*m_index->log, *m_member, "");
    BrWriteTypeUndo(*m_index->log, *owner, nullptr);
  }
  cBrHold<cBrTypeWriter> tw(ClassWriter());
  if (tw->RemoveDeclaration(m_member, nullptr) != 0) {
    RollBack(m_index->log, mark);
    return kBrwFailed;
  }
  ClearPending();
  // The class writer must not keep hold of a declaration of a member that is going away.
  tw->ForgetSymbol(m_member);
  m_index->TypeChanged(owner);
  if (m_member->file && DeleteDefinition() != 0) {
    RollBack(m_index->log, mark);
    return kBrwFailed;
  }
  m_splice.Close();
  // The cache entry goes while the record's address is still valid. With m_member null, this
  // writer stays usable as an object but refuses further changes.
  m_index->SetCachedWriter(m_member, nullptr);
  owner->RemoveMember(m_member);
  m_member = nullptr;
  return kBrwOk;
}

// Definitions.

uint32_t cBrSymbolWriter::AttachDefinition(bool create, int report) {
  if (!m_member->file) {
    if (report) m_index->ReportMessage(3211, nullptr, m_member->GetName().GetText());
    return kBrwFailed;
  }
  if (m_member->extent.start < 0) {
    BrAssert("Symbol has no extent", "brwriter");
    return kBrwFailed;
  }
  if (!m_splice.Buffer() && !m_splice.Open(m_member->file->name.GetText(), create)) {
    BrAssert("Can't attach to file", "brwriter");
    return kBrwFailed;
  }
  m_splice.extentStart = m_member->extent.start;
  m_splice.extentLength = m_member->extent.length;
  // A definition read by the parser starts behind the text before it: blank lines and directives
  // (an #include) in front of it are not part of it.
  std::string text;
  if (m_member->extent.length > 0 && m_splice.CopyExtent(&text)) {
    size_t at = 0;
    // Steps over whole lines only, so the definition's own indentation stays. With "\n#include
    // \"a.h\"\nint g;" the first round moves to 1 and the second to 16, where "int" begins.
    for (;;) {
      size_t p = at;
      while (p < text.size() && IsBlank(text[p])) p++;
      if (p < text.size() && text[p] == '\n') {
        at = p + 1;
        continue;
      }
      if (p < text.size() && text[p] == '#') {
        size_t end = text.find('\n', p);
        if (end == std::string::npos) break;
        at = end + 1;
        continue;
      }
      break;
    }
    // Text made up of nothing but such lines is left alone, as the extent would otherwise become
    // empty.
    if (at > 0 && at < text.size()) {
      m_member->extent.start += static_cast<int32_t>(at);
      m_member->extent.length -= static_cast<int32_t>(at);
      m_splice.extentStart = m_member->extent.start;
      m_splice.extentLength = m_member->extent.length;
    }
  }
  return kBrwOk;
}

uint32_t cBrSymbolWriter::CheckDefinitionWritable(bool create, int report) {
  // Attaches as part of the check, so after a success the splice is open and set to the
  // definition.
  if (AttachDefinition(create, report) != 0) return kBrwFailed;
  if (m_splice.IsBufferReadOnly()) {
    if (report) m_index->ReportMessage(3205, m_member->GetName().GetText(), m_member->file->name.GetText());
    return kBrwReadOnly;
  }
  return kBrwOk;
}

uint32_t cBrSymbolWriter::CanSetDefinitionFile(const sBrLocation& location, int) {
  if (!m_member) return kBrwFailed;
  if (m_member->text.IsEmpty()) {
    BrAssert("Can't assign source file to unnamed symbol", "brwriter");
    return kBrwRefused;
  }
  // Staying in the same file is no move and needs no write access.
  if (m_member->file && strcmp(m_member->file->name.GetText(), location.file.GetText()) == 0) return kBrwOk;
  return m_index->CheckMoveWritable(m_member->GetName().GetText(), m_member->file, location.file);
}

uint32_t cBrSymbolWriter::SetDefinitionFile(const sBrLocation& location) {
  if (!m_member) return kBrwFailed;
  cBrHold<cBrTypeWriter> tw(ClassWriter());
  // A Java member has its definition in the class, so there is no other file to choose.
  if (tw->IsJava()) return kBrwOk;
  uint32_t r = CanSetDefinitionFile(location, 1);
  if (r != 0) return r;
  if (m_member->file && strcmp(m_member->file->name.GetText(), location.file.GetText()) == 0) return kBrwOk;
  const int32_t position = location.position >= 0 ? location.position : 0x7FFFFFFF;
  cBrDictionary& dict = *m_index->dict;
  cBrFileData* f = dict.FindFile(location.file.GetText());
  // Kept because the file is looked up by name and then added, after which it no longer shows that
  // it was new. A new file gets an #include of the class's header.
  const bool isNew = f == nullptr;
  if (!f) f = dict.AddFile(location.file, 0);
  if (m_index->projectFileAdded) m_index->projectFileAdded(f->name.GetText(), 0);
  f->status = kBrFileCurrent;
  f->names.insert(m_member->owner->name.GetText());
  const size_t mark = RecordCount(m_index->log);
  if (m_index->log && m_index->log->IsOpen()) BrWriteSymbolUndo(*m_index->log, *m_member, nullptr);
  uint32_t result;
  if (!m_member->file) {
    m_member->file = f;
    // CreateDefinition insists on a member without an extent.
    m_member->extent = sExtent{-1, 0};
    result = CreateDefinition(position);
  } else {
    result = MoveDefinition(f);
  }
  if (result == 0 && isNew) result = AddInclude();
  if (result != 0) {
    RollBack(m_index->log, mark);
    return kBrwFailed;
  }
  return kBrwOk;
}

// Turns a declaration's text into a definition's head: in "int Area(int scale)" the name starts at
// 4, giving "int Shape::Area(int scale)". Global names stay as they are.
uint32_t cBrSymbolWriter::QualifyDefinition(std::string* text) {
  std::vector<cBrExtentRecord> recs;
  ReadOne(*m_index->dict, *text, cStr(), &recs);
  if (recs.empty()) return kBrwBadDeclaration;
  if (m_member->owner->IsGlobalScope()) return kBrwOk;
  text->insert(static_cast<size_t>(recs[0].name.start), std::string(m_member->owner->name.GetText()) + "::");
  return kBrwOk;
}

uint32_t cBrSymbolWriter::CreateDefinition(int32_t position) {
  if (m_member->extent.start >= 0) {
    BrAssert("Member already has a definition", "brwriter");
    return kBrwFailed;
  }
  // A splice still open may belong to another file than the one just chosen.
  m_splice.Close();
  if (!m_splice.Open(m_member->file->name.GetText(), true)) {
    BrAssert("Can't attach to file", "brwriter");
    return kBrwFailed;
  }
  m_splice.extentStart = position;
  m_splice.extentLength = 0;
  std::string head = m_pendingText.empty() ? Str(m_member->GetName()) : m_pendingText;
  if (QualifyDefinition(&head) != 0) return kBrwFailed;
  // Kinds 2 and 3 end with a semicolon, the others get an empty body. The line break in front puts
  // the definition on a line of its own.
  std::string text = "\n" + head + (m_member->kind == 2 || m_member->kind == 3 ? ";\n" : "\n    {\n    }\n");
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_splice.ReplaceWithText(text, &old)) return kBrwFailed;
  m_index->RecordSplice(m_member->file, m_splice.extentStart, m_splice.extentLength, old);
  m_index->ShiftFile(m_member->file, position, 0, static_cast<int32_t>(text.size()));
  // Taken from the splice and not from `position`, which may be 0x7FFFFFFF and then names no real
  // offset.
  m_member->extent = sExtent{m_splice.extentStart, m_splice.extentLength};
  m_index->FileTextChanged(m_member->file);
  return kBrwOk;
}

uint32_t cBrSymbolWriter::AddInclude() {
  cBrType* owner = m_member->owner;
  // A class without a file has no header to include.
  if (!owner->file) return kBrwOk;
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  if (m_splice.IsBufferReadOnly()) return kBrwReadOnly;
  std::string header = owner->file->name.GetText();
  // Just the file name is written, so "/src/shape.h" gives the line #include "shape.h".
  size_t slash = header.find_last_of("/\\");
  if (slash != std::string::npos) header.erase(0, slash + 1);
  std::string text = "#include \"" + header + "\"\n";
  // The same splice is turned to the top of the file for a moment, so the definition's extent is
  // kept in case the insertion fails.
  const sExtent definition{m_splice.extentStart, m_splice.extentLength};
  m_splice.extentStart = 0;
  m_splice.extentLength = 0;
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_splice.ReplaceWithText(text, &old)) {
    m_splice.extentStart = definition.start;
    m_splice.extentLength = definition.length;
    return kBrwFailed;
  }
  m_index->RecordSplice(m_member->file, 0, static_cast<int32_t>(text.size()), old);
  m_index->ShiftFile(m_member->file, 0, 0, static_cast<int32_t>(text.size()));
  // The insertion at 0 has moved the definition, and ShiftFile updated the member. A definition at
  // 0 with the 19 characters of #include "shape.h" and its line break in front now starts at 19.
  m_splice.extentStart = m_member->extent.start;
  m_splice.extentLength = m_member->extent.length;
  return kBrwOk;
}

uint32_t cBrSymbolWriter::DeleteDefinition() {
  uint32_t r = CheckDefinitionWritable(false, 1);
  if (r != 0) return r;
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  // Kept from before the splice, which sets its own extent to the empty text. The record and the
  // shift need the old start and length.
  const sExtent e{m_splice.extentStart, m_splice.extentLength};
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_splice.ReplaceWithText(std::string(), &old)) return kBrwFailed;
  m_index->RecordSplice(m_member->file, e.start, 0, old);
  cBrFileData* f = m_member->file;
  m_index->ShiftFile(f, e.start, e.length, -e.length);
  m_index->FileTextChanged(f);
  // Cleared after the shift and the notice, which still need the file. A member with no file and a
  // negative start counts as having no definition.
  m_member->file = nullptr;
  m_member->extent = sExtent{-1, 0};
  m_splice.Close();
  return kBrwOk;
}

// Copies the text, removes it from the old file and writes it into the new one. The copy comes
// first, as the deletion closes the splice.
uint32_t cBrSymbolWriter::MoveDefinition(cBrFileData* file) {
  uint32_t r = CheckDefinitionWritable(false, 1);
  if (r != 0) return r;
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  std::string copy;
  if (!m_splice.CopyExtent(&copy)) return kBrwFailed;
  cBrType* owner = m_member->owner;
  int32_t position = 0x7FFFFFFF;
  if (file == owner->file) {
    if (owner->classExtent.start < 0) {
      BrAssert("Class has no extent", "brwriter");
      return kBrwFailed;
    }
    // In the class's own file the definition goes right behind the class.
    position = owner->classExtent.start + owner->classExtent.length;
  } else {
    // In another file it goes ahead of the first definition found there of a member of the classes
    // listed for that file. With none, the position stays at 0x7FFFFFFF.
    for (const std::string& n : file->names) {
      cBrType* t = m_index->dict->FindType(n.c_str());
      if (!t) continue;
      for (cBrSymbol* s : t->GetMembers())
        if (s != m_member && s->file == file && s->extent.start >= 0 &&
            (position == 0x7FFFFFFF || s->extent.start < position))
          position = s->extent.start;
    }
  }
  // The deletion happens in a different file, since a move within one file was answered earlier,
  // so `position` still holds afterwards.
  if (DeleteDefinition() != 0) return kBrwFailed;
  m_member->file = file;
  m_member->extent = sExtent{position, 0};
  // As a created definition, a moved one starts on a line of its own.
  if (copy.empty() || copy[0] != '\n') copy.insert(0, "\n");
  return WriteDefinition(copy, true);
}

// Member buffers.

bool cBrSymbolWriter::DefinedInClass() const { return InClass(m_member); }

bool cBrSymbolWriter::DefinitionIsDeclaration() const {
  // True for a body written in the class with no definition elsewhere. Opening and saving the
  // definition then work on the class text.
  return InClass(m_member) && !m_member->file && FirstDeclaration(m_member);
}

uint32_t cBrSymbolWriter::OpenDefinitionBuffer(int force) {
  // As for declarations, a buffer that is already open keeps its text unless `force` is set.
  const std::string name = m_index->MemberBufferName(m_member, true);
  if (m_index->FindMemberBuffer(name) && !force) return kBrwOk;
  if (DefinitionIsDeclaration()) {
    cBrHold<cBrTypeWriter> tw(ClassWriter());
    return tw->OpenDeclarationBuffer(m_member, force, true);
  }
  if (!m_member->file || m_member->extent.start < 0) return kBrwFailed;
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  std::string text;
  if (!m_splice.CopyExtent(&text)) return kBrwFailed;
  if (!DefinedInClass()) {
    std::vector<cBrExtentRecord> recs;
    if (!ReadOne(*m_index->dict, text, cStr(), &recs) || recs.empty()) return kBrwFailed;
    // Of a definition of several names only the declarator of this member is shown.
    if (recs.size() > 1) {
      std::string joined;
      std::vector<sExtent> pieces;
      if (!SplitDeclarators(text, recs, &joined, &pieces)) return kBrwFailed;
      // The size of recs serves as "not found"; a member that is none of the declarators cannot be
      // shown.
      size_t mine = recs.size();
      for (size_t i = 0; i < recs.size(); i++)
        if (strcmp(RecordName(recs[i]).GetText(), m_member->GetName().GetText()) == 0) mine = i;
      if (mine == recs.size()) return kBrwFailed;
      text = joined.substr(static_cast<size_t>(pieces[mine].start), static_cast<size_t>(pieces[mine].length));
    } else {
      // The defaults are added to the shown text alone, and the file is not changed by this.
      cBrHold<cBrTypeWriter> tw(ClassWriter());
      tw->CopyParameterTexts(m_member, recs[0], &text);
    }
  }
  return m_index->FillMemberBuffer(name, text, m_splice.IsBufferReadOnly(), m_member, kMemberDefinition) ? kBrwOk
                                                                                                      : kBrwFailed;
}

// Run before a definition is saved. If "int A::x, A::y;" serves two members, writing one of them
// back would overwrite the other, so the text is split first and each gets an extent of its own.
uint32_t cBrSymbolWriter::NormaliseDefinition() {
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  std::string text;
  if (!m_splice.CopyExtent(&text)) return kBrwFailed;
  std::vector<cBrExtentRecord> recs;
  if (!ReadOne(*m_index->dict, text, cStr(), &recs) || recs.empty()) return kBrwFailed;
  if (recs.size() == 1) return kBrwOk;
  // A definition of several names becomes one definition a name, each member's extent its own.
  // The members defined there share its end (a start may still take in the lines before it).
  std::string joined;
  std::vector<sExtent> pieces;
  if (!SplitDeclarators(text, recs, &joined, &pieces)) return kBrwFailed;
  cBrFileData* file = m_member->file;
  const sExtent e = m_member->extent;
  // Collected before the splice, because the shift afterwards changes the extents by which they
  // are recognised.
  std::vector<cBrSymbol*> sharing;
  for (cBrSymbol* s : m_member->owner->GetMembers())
    if (s->file == file && s->extent.start >= 0 && s->extent.start + s->extent.length == e.start + e.length)
      sharing.push_back(s);
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_splice.ReplaceWithText(joined, &old)) return kBrwFailed;
  m_index->RecordSplice(file, m_splice.extentStart, m_splice.extentLength, old);
  m_index->ShiftFile(file, e.start, e.length, m_splice.extentLength - e.length);
  for (size_t i = 0; i < recs.size(); i++) {
    const cStr name = RecordName(recs[i]);
    // This writer's member may already have its new name in the model while the file has the old
    // one, so it is also matched by m_writtenName.
    for (cBrSymbol* s : sharing)
      if (strcmp(s->GetName().GetText(), name.GetText()) == 0 ||
          (s == m_member && strcmp(m_writtenName.GetText(), name.GetText()) == 0))
        s->extent = sExtent{e.start + pieces[i].start, pieces[i].length};
  }
  m_index->FileTextChanged(file);
  // Points the splice at this member's own piece, so that the write that follows replaces just
  // that.
  return AttachDefinition(false, 0);
}

uint32_t cBrSymbolWriter::TakeDeclarationBuffer() {
  std::string text;
  if (!m_index->MemberBufferText(m_index->MemberBufferName(m_member, false), &text)) {
    BrAssert("Declaration not loaded", "brwriter");
    return kBrwFailed;
  }
  // Mode 2 keeps the text as the user laid it out. A member with its body in the class is taken
  // over as it is, without being parsed as a declaration.
  if (!DefinedInClass()) return ApplyDeclaration(text, 2) == 0 ? kBrwOk : kBrwFailed;
  SetWholeDeclaration(text);
  return kBrwOk;
}

void cBrSymbolWriter::SetWholeDeclaration(const std::string& text) {
  m_pendingText = text;
  // The region that Commit replaces reaches through the line break, so without one here the next
  // declaration would move up onto this line.
  if (m_pendingText.empty() || m_pendingText.back() != '\n') m_pendingText += '\n';
  m_declState = 2;
}

uint32_t cBrSymbolWriter::CanTakeDefinitionBuffer(int report) {
  if (!m_index->FindMemberBuffer(m_index->MemberBufferName(m_member, true))) {
    BrAssert("Definition not loaded", "brwriter");
    return kBrwFailed;
  }
  // A body in the class is written with the class text, so it is the class's file that counts.
  if (DefinitionIsDeclaration()) return CheckClassWritable(report);
  return CheckDefinitionWritable(false, report);
}

// Saves the text of the definition buffer. For a definition outside the class the head first
// updates the declaration, the default arguments are then cut out, a shared definition is split,
// and the text is written. The declaration itself waits for Commit.
uint32_t cBrSymbolWriter::TakeDefinitionBuffer(int inClass) {
  std::string text;
  if (!m_index->MemberBufferText(m_index->MemberBufferName(m_member, true), &text)) {
    BrAssert("Definition not loaded", "brwriter");
    return kBrwFailed;
  }
  if (DefinitionIsDeclaration()) {
    // Written with the class text when the writer commits, as a taken declaration buffer is.
    if (uint32_t r = CheckClassWritable(1)) return r;
    SetWholeDeclaration(text);
    return kBrwOk;
  }
  if (uint32_t r = CheckDefinitionWritable(false, 1)) return r;
  if (AttachDefinition(false, 0) != 0) return kBrwFailed;
  // Taken ahead of ApplyDeclaration, so a failure further down also takes back the change it made
  // to the model.
  const size_t mark = RecordCount(m_index->log);
  if (!inClass && !DefinedInClass()) {
    // The head of the definition is the member's declaration.
    if (ApplyDeclaration(text, 1) != 0) return kBrwFailed;
    // The default arguments stay in the declaration.
    std::vector<cBrExtentRecord> recs;
    if (!ReadOne(*m_index->dict, text, cStr(), &recs) || recs.size() != 1) {
      RollBack(m_index->log, mark);
      ClearPending();
      return kBrwFailed;
    }
    // From the last to the first, so that the offsets still to be used are not moved by an erase.
    for (size_t i = recs[0].defaults.size(); i-- > 0;) {
      const sExtent& e = recs[0].defaults[i];
      if (e.length > 0) text.erase(static_cast<size_t>(e.start), static_cast<size_t>(e.length));
    }
  }
  if ((!inClass && !DefinedInClass() && NormaliseDefinition() != 0) || WriteDefinition(text, false) != 0) {
    RollBack(m_index->log, mark);
    ClearPending();
    return kBrwFailed;
  }
  if (inClass && !DefinedInClass()) {
    // Recorded ahead of the change, as elsewhere. Code 3 makes the member count as defined in its
    // class from now on.
    if (m_index->log && m_index->log->IsOpen()) BrWriteSymbolUndo(*m_index->log, *m_member, nullptr);
    m_index->TypeChanged(m_member->owner);
    m_member->inlineCode = ModelCode(3);
  }
  return kBrwOk;
}

// The common end of creating by a move, saving and changing the inline word. With a zero length
// extent it inserts. For {50,30} and a text of 34 characters, what lies behind 80 moves by 4.
uint32_t cBrSymbolWriter::WriteDefinition(const std::string& text, bool create) {
  uint32_t r = CheckDefinitionWritable(create, 1);
  if (r != 0) return r;
  if (AttachDefinition(create, 0) != 0) return kBrwFailed;
  const sExtent e{m_splice.extentStart, m_splice.extentLength};
  std::string old;
  cWriterSplicing writing(m_index->dict);
  if (!m_splice.ReplaceWithText(text, &old)) return kBrwFailed;
  m_index->RecordSplice(m_member->file, m_splice.extentStart, m_splice.extentLength, old);
  m_index->ShiftFile(m_member->file, e.start, e.length, m_splice.extentLength - e.length);
  // Set from the splice, since the new text is the member's definition as a whole, whatever the
  // shift made of the old extent.
  m_member->extent = sExtent{m_splice.extentStart, m_splice.extentLength};
  m_index->FileTextChanged(m_member->file);
  return kBrwOk;
}

// The base-connection writer.

cBrBaseWriter::~cBrBaseWriter() {
  if (m_base) {
    Commit();
    m_index->SetCachedWriter(m_base, nullptr);
  }
}

// A base is part of the class head, so the class alone decides and no member is passed.
uint32_t cBrBaseWriter::ClassCheck(int report) {
  cBrHold<cBrTypeWriter> tw(m_index->GetTypeWriter(m_base->owner));
  uint32_t r = tw->CanWrite(nullptr, report);
  return r == 0 || r == kBrwReadOnly ? r : kBrwFailed;
}

uint32_t cBrBaseWriter::CanSetVirtual(int value, int report) {
  if (!m_base) return kBrwFailed;
  return value == m_base->virtualCode ? kBrwOk : ClassCheck(report);
}

uint32_t cBrBaseWriter::CanSetAccess(int value, int report) {
  if (!m_base) return kBrwFailed;
  return value == m_base->access ? kBrwOk : ClassCheck(report);
}

uint32_t cBrBaseWriter::CanRemove() {
  if (!m_base || m_base->name.IsEmpty()) return kBrwRefused;
  return ClassCheck(1);
}

// An empty name would stand for the global scope, which cannot be a base. Keeping the name needs
// no write access.
uint32_t cBrBaseWriter::CanRename(const char* name, int report) {
  if (!m_base) return kBrwFailed;
  if (!name || !*name) {
    if (report) m_index->ReportMessage(3407, m_base->owner->name.GetText());
    return kBrwRefused;
  }
  if (strcmp(name, m_base->name.GetText()) == 0) return kBrwOk;
  return ClassCheck(report);
}

uint32_t cBrBaseWriter::SetVirtual(int value) {
  if (value < 1 || value > 5) return kBrwRefused;
  uint32_t r = CanSetVirtual(value, 1);
  if (r != 0 || value == m_base->virtualCode) return r;
  // A base is either virtual (2) or not (1); the wider range tested at the top is that of the
  // storage codes.
  if (value != 1 && value != 2) return kBrwRefused;
  if (m_index->log && m_index->log->IsOpen()) BrWriteBaseUndo(*m_index->log, *m_base, nullptr);
  m_index->TypeChanged(m_base->owner);
  m_base->virtualCode = static_cast<uint8_t>(value);
  // The entry in the source is rewritten by Commit, so several changes to one base are written in
  // one go.
  m_pending = true;
  return kBrwOk;
}

uint32_t cBrBaseWriter::SetAccess(int value) {
  uint32_t r = CanSetAccess(value, 1);
  if (r != 0 || value == m_base->access) return r;
  if (value < 0 || value > 5) return kBrwRefused;
  m_index->TypeChanged(m_base->owner);
  if (m_index->log && m_index->log->IsOpen()) BrWriteBaseUndo(*m_index->log, *m_base, nullptr);
  m_base->access = static_cast<uint8_t>(value);
  m_pending = true;
  return kBrwOk;
}

uint32_t cBrBaseWriter::Rename(const char* name) {
  uint32_t r = CanRename(name, 1);
  if (r != 0 || strcmp(name, m_base->name.GetText()) == 0) return r;
  cBrDictionary& dict = *m_index->dict;
  if (dict.hierarchy) dict.hierarchy->Invalidate();
  // A base record names the base as it is found at the undo and gives the name it gets back.
  if (m_index->log && m_index->log->IsOpen()) {
    // The reverse of a member's record: the copy carries the new name and the second argument is
    // the old one. The base itself is renamed after the record is written.
    cBrBase renamed = *m_base;
    renamed.name = name;
    BrWriteBaseUndo(*m_index->log, renamed, m_base->name.GetText());
  }
  m_base->name = name;
  m_base->owner->membersChanged = true;
  dict.SetModified();
  // The class's place in the hierarchy changed: the views hear of it.
  m_index->TypeChanged(m_base->owner);
  m_pending = true;
  return kBrwOk;
}

uint32_t cBrBaseWriter::Commit() {
  if (!m_base || !m_pending) return kBrwOk;
  uint32_t r = ClassCheck(1);
  if (r != 0) {
    // Given up for good, so that the destructor does not report the same refusal again.
    m_pending = false;
    return r;
  }
  const size_t mark = RecordCount(m_index->log);
  if (m_index->log && m_index->log->IsOpen()) BrWriteTypeUndo(*m_index->log, *m_base->owner, nullptr);
  cBrHold<cBrTypeWriter> tw(m_index->GetTypeWriter(m_base->owner));
  // A negative start means that the base is not in the text yet. In both cases the entry is built
  // from the model, with access, virtual and name.
  uint32_t result = m_base->own.start >= 0 ? tw->RewriteBaseEntry(m_base, nullptr) : tw->AddBaseEntry(m_base, nullptr);
  m_pending = false;
  if (result != 0) RollBack(m_index->log, mark);
  return result;
}

uint32_t cBrBaseWriter::Remove() {
  if (!m_base) return kBrwFailed;
  if (m_base->name.IsEmpty()) {
    BrAssert("Can't remove unnamed base", "brwriter");
    return kBrwFailed;
  }
  uint32_t r = CanRemove();
  if (r != 0) return r;
  cBrType* owner = m_base->owner;
  const size_t mark = RecordCount(m_index->log);
  if (m_index->log && m_index->log->IsOpen()) {
    // A record with no name of its own, and the real one as its second, makes the base anew when
    // it is undone, with the extents and codes copied here.
    cBrBase removed = *m_base;
    removed.name = cStr();
    BrWriteBaseUndo(*m_index->log, removed, m_base->name.GetText());
    BrWriteTypeUndo(*m_index->log, *owner, nullptr);
  }
  m_index->TypeChanged(owner);
  cBrHold<cBrTypeWriter> tw(m_index->GetTypeWriter(owner));
  if (tw->RemoveBaseEntry(m_base) != 0) {
    RollBack(m_index->log, mark);
    return kBrwFailed;
  }
  m_pending = false;
  cBrDictionary& dict = *m_index->dict;
  if (dict.hierarchy) dict.hierarchy->Invalidate();
  // The cache entry and the list entry go before the delete, since both hold the base's address.
  m_index->SetCachedWriter(m_base, nullptr);
  std::vector<cBrBase*>& list = m_base->isInterface ? owner->interfaces : owner->bases;
  list.erase(std::remove(list.begin(), list.end(), m_base), list.end());
  owner->membersChanged = true;
  dict.SetModified();
  // The class was saved in `owner` beforehand, as it cannot be asked of the base any more.
  delete m_base;
  m_base = nullptr;
  return kBrwOk;
}

// The member symbol of member buffers.

cBrMemberSymbol::cBrMemberSymbol(cBrWriterIndex* index, cBrSymbol* member)
    : m_index(index),
      m_owner(member->owner ? member->owner->name.GetText() : "::"),
      m_text(member->text.GetText()),
      m_name(member->GetName().GetText()) {}

// The member is looked up by class name and text on each call instead of being held by pointer, so
// a member that was removed gives null and not a dangling pointer. A text changed elsewhere makes
// it unfindable; WriteBack updates the stored text after its own changes.
cBrSymbol* cBrMemberSymbol::Find() const {
  cBrType* type = m_index->dict ? m_index->dict->FindType(m_owner.c_str()) : nullptr;
  return type ? type->FindMember(m_text.c_str()) : nullptr;
}

std::string cBrMemberSymbol::Name() {
  // The last name seen is kept, so there is still something to show when the member is gone.
  if (cBrSymbol* m = Find()) m_name = m->GetName().GetText();
  return m_name;
}

std::string cBrMemberSymbol::DisplayName() {
  cBrSymbol* m = Find();
  if (!m) return m_name;
  cBrMemberEntity* entity = new cBrMemberEntity(m_index, m);
  entity->AddRef();
  cStr name;
  entity->GetPlainName(&name, 1);
  entity->Release();
  return name.GetText();
}

void cBrMemberSymbol::GetLocation(std::string* file, int32_t* line) {
  file->clear();
  *line = 0;
  cBrSymbol* m = Find();
  if (!m) return;
  cBrMemberEntity* entity = new cBrMemberEntity(m_index, m);
  entity->AddRef();
  cSrcLocation where;
  const bool found = entity->GetDeclarationLocation(&where) != 0;
  entity->Release();
  if (!found || !where.HasFile()) return;
  *file = where.GetPath();
  // In this case the location already carries a line number and no reading is needed.
  if (where.GetMode() != cSrcLocation::kModeExtentLine) {
    *line = static_cast<int32_t>(where.GetLine());
    return;
  }
  // The location is an offset into the file, where the declaration's leading gap starts (blank
  // lines, comments, directive lines): its line is the line of the declaration's first word.
  std::string text;
  {
    // Opened in binary mode, so that no line ends are converted and offsets match the bytes on
    // disk.
    FILE* in = pf_fopen(file->c_str(), "rb");
    if (!in) return;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    fclose(in);
  }
  // A negative offset becomes 0 and one beyond the end becomes the end, so that the scan starts
  // inside the text.
  size_t at = std::min(text.size(), static_cast<size_t>(std::max<long>(where.GetLine(), 0)));
  auto lineStart = [&](size_t p) {
    while (p > 0 && IsBlank(text[p - 1])) p--;
    return p == 0 || text[p - 1] == '\n';
  };
  // Skips what may stand ahead of a declaration, then counts line breaks. In "\n// w\nint w;" from
  // offset 0 the scan passes the empty line and the comment and stops at 6. Two line breaks lie
  // before that, so the line is 3.
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      at++;
    } else if (text.compare(at, 2, "//") == 0 || (c == '#' && lineStart(at))) {
      // To the line's end; a directive goes on over escaped line ends.
      while (at < text.size() && text[at] != '\n') at += text[at] == '\\' && at + 1 < text.size() ? 2 : 1;
    } else if (text.compare(at, 2, "/*") == 0) {
      const size_t end = text.find("*/", at + 2);
      // A comment that is not closed runs to the end of the text.
      at = end == std::string::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  *line = 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<long>(std::min(at, text.size())), '\n'));
}

std::string cBrMemberSymbol::MemberSpec(int32_t detail) {
  cBrSymbol* m = Find();
  return m ? m_index->MemberBufferName(m, detail == kMemberDefinition) : std::string();
}

// Fills the member's own buffer again, with force, and copies it when the caller wants the text in
// another buffer.
bool cBrMemberSymbol::LoadText(int32_t detail, cEditBuffer& into) {
  cBrSymbol* m = Find();
  if (!m || (detail != kMemberDeclaration && detail != kMemberDefinition)) return false;
  const bool definition = detail == kMemberDefinition;
  const std::string name = m_index->MemberBufferName(m, definition);
  if ((definition ? m_index->OpenDefinitionBuffer(m, 1) : m_index->OpenDeclarationBuffer(m, 1)) != 0) return false;
  cEditBuffer* own = m_index->FindMemberBuffer(name);
  // The refill above has already put the text into this very buffer.
  if (own == &into) return true;
  // A buffer of the editor's own takes a copy of the member's text.
  std::string text;
  if (!m_index->MemberBufferText(name, &text)) return false;
  cBufferSplice splice;
  splice.allowReadOnly = true;
  const bool ok = splice.OpenOn(&into) && splice.ReplaceWithText(text);
  splice.Close();
  into.SetModified(false);
  return ok;
}

// Saves an edited text: it is put into the member buffer, taken over by the member's writer and
// committed, as one undo group. The result is a writer code, and the last message stays in
// m_lastMessage.
int32_t cBrMemberSymbol::WriteBack(int32_t detail, const std::string& text, bool) {
  m_lastMessage.clear();
  cBrSymbol* m = Find();
  if (!m || (detail != kMemberDeclaration && detail != kMemberDefinition)) {
    m_lastMessage = "The member is no longer in the database";
    return static_cast<int32_t>(kBrwFailed);
  }
  const bool definition = detail == kMemberDefinition;
  const std::string name = m_index->MemberBufferName(m, definition);
  // The writers take the text from the member buffer of that name.
  std::string held;
  if (!m_index->MemberBufferText(name, &held)) {
    if (!m_index->FillMemberBuffer(name, text, false, m, detail)) return static_cast<int32_t>(kBrwFailed);
  } else if (held != text) {
    // An edit of the whole text and not a fill, so the buffer's modified state and protection are
    // treated as for a user's change. Equal texts are left alone.
    if (!m_index->EditMemberBuffer(name, 0, static_cast<int32_t>(held.size()), text))
      return static_cast<int32_t>(kBrwFailed);
  }
  // The writers' messages reach their usual place and are kept for the editor's report.
  auto shown = m_index->messages;
  // The function holds a reference to the local `shown`, so it must be taken out of the index
  // before this method returns, which happens right behind the block.
  m_index->messages = [this, &shown](int id, const std::string& message) {
    m_lastMessage = message;
    if (shown) shown(id, message);
  };
  const bool grouped = m_index->log && m_index->log->IsOpen();
  if (grouped) m_index->log->BeginGroup("Save Changes");
  uint32_t result;
  {
    // Held in a block of its own, so that the writer is let go while messages are still being
    // caught.
    cBrHold<cBrSymbolWriter> writer(m_index->GetSymbolWriter(m));
    result = definition ? writer->TakeDefinitionBuffer(0) : writer->TakeDeclarationBuffer();
    if (result == kBrwOk) result = writer->Commit();
  }
  m_index->messages = shown;
  // A refused save leaves no empty group behind.
  if (grouped && result != kBrwOk) m_index->log->PopMarkAt(m_index->log->RecordCount());
  if (result == kBrwOk) {
    // The save may have renamed the member. This object finds it by text, and the buffer is kept
    // under a name made from it, so both have to follow.
    m_text = m->text.GetText();
    m_name = m->GetName().GetText();
    m_index->RenameMemberBuffer(name, m_index->MemberBufferName(m, definition));
  }
  return static_cast<int32_t>(result);
}
