// The source writers: objects that change one class, member or base connection of the browser
// model and put the change into the source text through editor buffers, with undo records and
// change notices, so that text and database stay in step without a reparse.
//   cBrClassWriter         a class: skeleton, name, base entries, member declarations
//   cBrGlobalScopeWriter   the pseudo class "::": one global declaration at a time
//   cBrSymbolWriter        one member: declaration, storage, access, inline, definition
//   cBrBaseWriter          one base connection: its entry in the class head
// Writers are counted objects handed out (and cached per record) by cBrWriterIndex, the source
// index through which the entities reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "brdelta.h"
#include "brentity.h"
#include "brextent.h"
#include "brmodel.h"
#include "brundo.h"
#include "bufsplc.h"
#include "edmember.h"

// Result codes of every writer operation and check.
constexpr uint32_t kBrwOk = 0;
constexpr uint32_t kBrwNotImplemented = 0x80000001u;
constexpr uint32_t kBrwRefused = 0x80000003u;
constexpr uint32_t kBrwFailed = 0x80000008u;
constexpr uint32_t kBrwReadOnly = 0x80000009u;
constexpr uint32_t kBrwBadDeclaration = 0x80040000u;

// The message texts the writers show (the editor DLL's string resources of those ids).
const char* BrWriterMessageText(int id);
// The texts of the value codes: access names, storage prefixes and suffixes, inline prefixes.
const char* BrAccessName(int access);
const char* BrStoragePrefix(int storage);
const char* BrStorageSuffix(int storage);
const char* BrInlinePrefix(int inlineCode);

// A place in a source file: the file's name and, optionally, a position in it (-1: none).
struct sBrLocation {
  cStr file;
  int32_t position = -1;
};

class cBrWriterIndex;

// The counted-object base of the writers: interface 1 answers the object itself. A writer starts
// with no reference; its holders add theirs, and the last one to go deletes it.
class cBrWriterObject : public cCountedObject {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;

 protected:
  cBrWriterObject() = default;
};

// A holder of one reference, added when it takes the object.
template <class T>
class cBrHold {
 public:
  cBrHold() = default;
  explicit cBrHold(T* p) { Reset(p); }
  ~cBrHold() { Reset(); }
  cBrHold(const cBrHold&) = delete;
  cBrHold& operator=(const cBrHold&) = delete;
  void Reset(T* p = nullptr) {
    if (p) p->AddRef();
    if (m_p) m_p->Release();
    m_p = p;
  }
  T* operator->() const { return m_p; }
  T* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// A copy of a piece of text to edit: the extent, a bias added to every offset given to it, and
// a flag that every replacement sets.
class cBrScratch {
 public:
  void Load(const std::string& text) {
    m_text = text;
    start = 0;
    length = 0;
    modified = false;
  }
  void Clear() { Load(std::string()); bias = 0; }
  // Replaces the extent (start + bias, length) with `text`; the extent then covers it.
  bool Replace(const std::string& text, std::string* old = nullptr);
  std::string Copy(int32_t at, int32_t count) const;
  const std::string& Text() const { return m_text; }
  int32_t start = 0;
  int32_t length = 0;
  int32_t bias = 0;
  bool modified = false;
  bool readOnly = false;

 private:
  std::string m_text;
};

class cBrSymbolWriter;
class cBrBaseWriter;

// The writers of one class (and of the global scope).
class cBrTypeWriter : public cBrWriterObject {
 public:
  ~cBrTypeWriter() override;
  virtual uint32_t CreateInFile(const sBrLocation& location) = 0;  // 4
  virtual uint32_t NewMember(cBrSymbol** out) = 0;                 // 5
  virtual uint32_t NewBase(cBrBase** out) = 0;                     // 6
  virtual uint32_t NewImplementedInterface(cBrBase** out) = 0;     // 7
  virtual uint32_t Rename(const char* name) = 0;                   // 8
  virtual uint32_t Remove() = 0;                                   // 9
  virtual uint32_t Flush();                                        // 10
  virtual uint32_t CanCreateInFile(const sBrLocation& location) = 0;
  virtual uint32_t CanNewMember() = 0;
  virtual uint32_t CanNewBase() = 0;
  virtual uint32_t CanRename(const char* name) = 0;
  virtual uint32_t CanRemove() { return kBrwNotImplemented; }
  // Hands out the class's entity, with one reference for the caller.
  virtual uint32_t GetEntity(iBrowserEntity** out);
  virtual uint32_t CanWrite(cBrSymbol* member, int report) = 0;
  virtual void ForgetSymbol(cBrSymbol*) {}
  virtual uint32_t Attach(cBrSymbol* member) = 0;
  virtual uint32_t AttachClassText() { return Attach(nullptr); }

  // Edits of one declaration or base entry inside the class text.
  bool ParseDeclaration(cBrSymbolDecl* decl, const cStr& name, cBrExtentRecord* out);
  // Attaches the class text of `member` and reads its first declaration: the declaration, its
  // extent record and its own text; kBrwOk, or the failure (a read-only text, no such record).
  uint32_t ReadDeclaration(cBrSymbol* member, cBrSymbolDecl** decl, cBrExtentRecord* rec, std::string* own);
  uint32_t AddDeclaration(cBrSymbol* member, const std::string& text, bool preformatted);
  uint32_t RemoveDeclaration(cBrSymbol* member, std::string* capture);
  uint32_t ReplaceDeclaration(const cStr& oldName, cBrSymbol* member, const std::string& text, bool whole);
  uint32_t RewriteStorage(cBrSymbol* member);
  uint32_t MoveToAccess(cBrSymbol* member);
  uint32_t RewriteInline(cBrSymbol* member);
  uint32_t AddBaseEntry(cBrBase* base, const char* name);
  uint32_t RewriteBaseEntry(cBrBase* base, const char* name);
  uint32_t RemoveBaseEntry(cBrBase* base);

  cBrType* Type() const { return m_type; }
  bool IsJava() const;
  const cBrScratch& Scratch() const { return m_scratch; }
  // Fills (or, with `force`, refills) the member buffer of `member`'s first declaration with
  // that declaration's text; a buffer already there is left alone without `force`. A member
  // defined inside its class has its definition there: `definition` fills its definition buffer.
  uint32_t OpenDeclarationBuffer(cBrSymbol* member, int force, bool definition = false);
  // Copies the default arguments of `member`'s first declaration into the parameters of its
  // definition text `text` (read as `rec`) that have none; nothing without a declaration.
  void CopyParameterTexts(cBrSymbol* member, const cBrExtentRecord& rec, std::string* text);

 protected:
  cBrTypeWriter(cBrWriterIndex* index, cBrType* type) : m_index(index), m_type(type) {}
  // Replaces the scratch extent and shifts the class's offsets by the rules of the writers.
  bool ReplaceAndShift(int32_t at, int32_t length, const std::string& text, std::string* old = nullptr);
  // The offsets of the scratch text are the class's (or the declaration's in its file).
  virtual void ShiftOffsets(int32_t at, int32_t length, int32_t delta);
  virtual sExtent* HeldExtent() = 0;
  std::string EntryText(const cBrBase* base, const char* name) const;
  bool SplitDeclaration(cBrSymbolDecl* decl, const std::string& text, const std::vector<cBrExtentRecord>& recs,
                        const cStr& name);

  cBrWriterIndex* m_index;
  cBrType* m_type;
  cBrFileData* m_file = nullptr;
  cBrScratch m_scratch;
  cBufferSplice m_fileSplice;
};

class cBrClassWriter final : public cBrTypeWriter {
 public:
  cBrClassWriter(cBrWriterIndex* index, cBrType* type) : cBrTypeWriter(index, type) {}
  ~cBrClassWriter() override;
  uint32_t CreateInFile(const sBrLocation& location) override;
  uint32_t NewMember(cBrSymbol** out) override;
  uint32_t NewBase(cBrBase** out) override;
  uint32_t NewImplementedInterface(cBrBase** out) override;
  uint32_t Rename(const char* name) override;
  uint32_t Remove() override;
  uint32_t CanCreateInFile(const sBrLocation& location) override;
  uint32_t CanNewMember() override;
  uint32_t CanNewBase() override;
  uint32_t CanRename(const char* name) override;
  uint32_t CanWrite(cBrSymbol* member, int report) override;
  uint32_t Attach(cBrSymbol* member) override;

 private:
  sExtent* HeldExtent() override { return &m_type->classExtent; }
  void WriteSkeleton(int32_t position);
  uint32_t AddBaseTo(bool implements, cBrBase** out);
};

class cBrGlobalScopeWriter final : public cBrTypeWriter {
 public:
  cBrGlobalScopeWriter(cBrWriterIndex* index, cBrType* type) : cBrTypeWriter(index, type) {}
  ~cBrGlobalScopeWriter() override;
  uint32_t CreateInFile(const sBrLocation&) override { return kBrwNotImplemented; }
  uint32_t NewMember(cBrSymbol** out) override;
  uint32_t NewBase(cBrBase**) override { return kBrwNotImplemented; }
  uint32_t NewImplementedInterface(cBrBase**) override { return kBrwNotImplemented; }
  uint32_t Rename(const char*) override { return kBrwNotImplemented; }
  uint32_t Remove() override { return kBrwNotImplemented; }
  uint32_t CanCreateInFile(const sBrLocation&) override { return kBrwOk; }
  uint32_t CanNewMember() override;
  uint32_t CanNewBase() override { return kBrwNotImplemented; }
  uint32_t CanRename(const char*) override { return kBrwNotImplemented; }
  uint32_t CanWrite(cBrSymbol* member, int report) override;
  void ForgetSymbol(cBrSymbol* member) override;
  uint32_t Attach(cBrSymbol* member) override;
  uint32_t AttachClassText() override { return kBrwFailed; }

 private:
  sExtent* HeldExtent() override { return m_decl ? &m_decl->extent : nullptr; }
  void ShiftOffsets(int32_t at, int32_t length, int32_t delta) override;
  cBrSymbolDecl* m_decl = nullptr;
};

// The writers of one member or base connection, slots in table order.
class cBrEntityWriter : public cBrWriterObject {
 public:
  virtual uint32_t Commit() { return kBrwOk; }                                        // 4
  virtual uint32_t SetDefinitionFile(const sBrLocation&) { return kBrwNotImplemented; }  // 5
  virtual uint32_t SetStorage(int) { return kBrwNotImplemented; }                      // 6 (virtualness)
  virtual uint32_t SetAccess(int) { return kBrwNotImplemented; }                       // 7
  virtual uint32_t SetInline(int) { return kBrwNotImplemented; }                       // 8
  virtual uint32_t Remove() { return kBrwNotImplemented; }                             // 9
  virtual uint32_t TakeDeclarationBuffer() { return kBrwNotImplemented; }              // 10
  virtual uint32_t SetDeclaration(const char*) { return kBrwNotImplemented; }          // 11 (name)
  virtual uint32_t TakeDefinitionBuffer(int) { return kBrwNotImplemented; }            // 12
  virtual uint32_t CanSetDefinitionFile(const sBrLocation&, int) { return kBrwOk; }    // 13
  virtual uint32_t CanSetStorage(int, int) { return kBrwOk; }                          // 14
  virtual uint32_t CanSetAccess(int, int) { return kBrwOk; }                           // 15
  virtual uint32_t CanSetInline(int, int) { return kBrwOk; }                           // 16
  virtual uint32_t CanRemove(int) { return kBrwOk; }                                   // 17
  virtual uint32_t CanSetDeclaration(int) { return kBrwOk; }                           // 18
  virtual uint32_t CanTakeDefinitionBuffer(int) { return kBrwOk; }                     // 19
};

class cBrSymbolWriter final : public cBrEntityWriter {
 public:
  cBrSymbolWriter(cBrWriterIndex* index, cBrSymbol* member);
  ~cBrSymbolWriter() override;
  uint32_t Commit() override;
  uint32_t SetDefinitionFile(const sBrLocation& location) override;
  uint32_t SetStorage(int value) override;
  uint32_t SetAccess(int value) override;
  uint32_t SetInline(int value) override;
  uint32_t Remove() override;
  uint32_t SetDeclaration(const char* text) override;
  uint32_t CanSetDefinitionFile(const sBrLocation& location, int report) override;
  uint32_t CanSetStorage(int value, int report) override;
  uint32_t CanSetAccess(int value, int report) override;
  uint32_t CanSetInline(int value, int report) override;
  uint32_t CanRemove(int report) override;

  uint32_t TakeDeclarationBuffer() override;
  uint32_t TakeDefinitionBuffer(int inClass) override;
  uint32_t CanTakeDefinitionBuffer(int report) override;
  // Fills (or, with `force`, refills) the member's definition buffer with its definition.
  uint32_t OpenDefinitionBuffer(int force);

  // Applies a declaration text: mode 0 a new declaration, 1 a definition text, 2 the whole text
  // of the declaration buffer.
  uint32_t ApplyDeclaration(const std::string& text, int mode);
  cBrSymbol* Member() const { return m_member; }

 private:
  uint32_t CheckClassWritable(int report);
  uint32_t AttachDefinition(bool create, int report);
  uint32_t CheckDefinitionWritable(bool create, int report);
  uint32_t CreateDefinition(int32_t position);
  uint32_t QualifyDefinition(std::string* text);
  uint32_t AddInclude();
  uint32_t DeleteDefinition();
  uint32_t MoveDefinition(cBrFileData* file);
  uint32_t WriteDefinition(const std::string& text, bool create);
  // Splits a definition of several names into one definition a name (nothing for one name).
  uint32_t NormaliseDefinition();
  bool DefinedInClass() const;
  // Defined inside the class: the definition is the declaration in the class text.
  bool DefinitionIsDeclaration() const;
  // The pending declaration becomes this whole text (ending with a line break).
  void SetWholeDeclaration(const std::string& text);
  cBrTypeWriter* ClassWriter();
  void ClearPending();

  cBrWriterIndex* m_index;
  cBrSymbol* m_member;
  bool m_storageChanged = false;
  bool m_inlineChanged = false;
  bool m_accessChanged = false;
  int m_declState = 0;
  std::string m_pendingText;
  cStr m_writtenName;
  cBufferSplice m_splice;
};

class cBrBaseWriter final : public cBrEntityWriter {
 public:
  cBrBaseWriter(cBrWriterIndex* index, cBrBase* base) : m_index(index), m_base(base) {}
  ~cBrBaseWriter() override;
  uint32_t Commit() override;
  uint32_t SetStorage(int value) override { return SetVirtual(value); }
  uint32_t SetAccess(int value) override;
  uint32_t Remove() override;
  uint32_t SetDeclaration(const char* name) override { return Rename(name); }
  uint32_t CanSetStorage(int value, int report) override { return CanSetVirtual(value, report); }
  uint32_t CanSetAccess(int value, int report) override;
  virtual uint32_t CanRemove();                              // 20
  virtual uint32_t CanRename(const char* name, int report);  // 21
  uint32_t SetVirtual(int value);
  uint32_t CanSetVirtual(int value, int report);
  uint32_t Rename(const char* name);

 private:
  uint32_t ClassCheck(int report);
  cBrWriterIndex* m_index;
  cBrBase* m_base;
  bool m_pending = false;
};

// The writers' side of the source index: the dictionary, its undo log and change notifier, the
// message report and the writer cache. The entities and lists made over it reach the writers here.
class cBrWriterIndex : public cBrEntityIndex {
 public:
  cBrWriterIndex(cBrDictionary* dict, cBrUndoLog* log, cBrDelta* delta);
  ~cBrWriterIndex() override;
  cBrWriterIndex(const cBrWriterIndex&) = delete;
  cBrWriterIndex& operator=(const cBrWriterIndex&) = delete;

  // Each answers the record's cached writer, made on first use; the cache keeps no reference,
  // the caller holds the writer (cBrHold) while it works with it.
  cBrTypeWriter* GetTypeWriter(cBrType* type) override;
  cBrSymbolWriter* GetSymbolWriter(cBrSymbol* member) override;
  cBrBaseWriter* GetBaseWriter(cBrBase* base) override;
  cBrWriterObject* FindCachedWriter(const void* record) const;
  void SetCachedWriter(const void* record, cBrWriterObject* writer);

  // Shows message `id` with %0 and %1 filled.
  void ReportMessage(int id, const char* first, const char* second = nullptr);
  // Where the messages go (the editor's message box in the environment).
  std::function<void(int id, const std::string& text)> messages;
  // The application's interface 46, told of a file that joins the project (path, 1 for a C++
  // class header); none when the application does not answer it.
  std::function<void(const std::string& path, int cpp)> projectFileAdded;

  // Whether a file may be changed: its buffer exists and is not read-only, or, with no buffer
  // of it, the file on disk is not read-only.
  bool IsWritable(const cStr& path) const;
  // Whether what is named `name` may go from the file `current` (none: it has no file yet) to
  // `target`: a file left must be writable (message 3209), the target too (3208, or 3210 for a
  // first file); kBrwReadOnly after the message, else kBrwOk.
  uint32_t CheckMoveWritable(const char* name, const cBrFileData* current, const cStr& target);
  // Writes a splice undo record of a text replaced in a file: the new text covers
  // (start, newLength), `old` is what stood there.
  void RecordSplice(cBrFileData* file, int32_t start, int32_t newLength, const std::string& old);
  // Shifts one file's stored offsets after a replacement, with an undo record.
  void ShiftFile(cBrFileData* file, int32_t at, int32_t length, int32_t delta, const cBrType* replaced = nullptr);
  void ShiftClass(cBrType* type, int32_t at, int32_t length, int32_t delta);
  void TypeChanged(cBrType* type);
  void FileTextChanged(cBrFileData* file);
  void DeclarationsModified(cBrType* type);

  // Member buffers: editor buffers that are not files, each named after its member and side
  // (see cBrMemberEntity::GetDeclarationSpec). The index keeps them for the editor's buffer list.
  int32_t OpenDeclarationBuffer(cBrSymbol* member, int32_t force) override;
  int32_t OpenDefinitionBuffer(cBrSymbol* member, int32_t force) override;
  // The member buffer of a name, or null.
  cEditBuffer* FindMemberBuffer(const std::string& name) const;
  // The buffer's name for a member's declaration (definition false) or definition.
  std::string MemberBufferName(cBrSymbol* member, bool definition);
  // Puts `text` into the member buffer `name` (made when missing) and marks it read-only or not.
  // Given the member and the side (kMemberDeclaration or kMemberDefinition), a buffer new to
  // the member gets the member's symbol in its member record (cBrMemberSymbol).
  bool FillMemberBuffer(const std::string& name, const std::string& text, bool readOnly,
                        cBrSymbol* member = nullptr, int32_t detail = 0);
  // The whole text of a member buffer, LF line ends; false when there is no such buffer.
  bool MemberBufferText(const std::string& name, std::string* out) const;
  // Replaces (start, length) of a member buffer's text with `text`, as a user's edit would.
  bool EditMemberBuffer(const std::string& name, int32_t start, int32_t length, const std::string& text);

  // A member buffer's name follows its member's text: after a save changed the text, the
  // buffer is kept under the new name. False when the new name is taken by another buffer.
  bool RenameMemberBuffer(const std::string& from, const std::string& to);

  cBrDictionary* dict;
  cBrUndoLog* log;
  cBrDelta* delta;

 private:
  std::unordered_map<const void*, cBrWriterObject*> m_cache;
  std::map<std::string, std::unique_ptr<cEditBuffer>> m_memberBuffers;
};

// The member symbol of a member buffer's member record (the editor's cMemberRecord): the member
// it edits, found again by its class's name and its declaration text, so that a member parsed
// anew is followed and one that went away is seen as gone; the buffer's text goes back into the
// sources through the member's writer, as one undo group "Save Changes". Counted: the member
// record holds it. The database has no edit locks of members, so every lock is granted, and its
// writers have no forced write, so CanForce is false.
class cBrMemberSymbol final : public iMemberSymbol {
 public:
  cBrMemberSymbol(cBrWriterIndex* index, cBrSymbol* member);
  void AddRef() override { ++m_refs; }
  void Release() override {
    if (--m_refs == 0) delete this;
  }
  std::string Name() override;
  std::string DisplayName() override;
  std::string OwnerName() override { return m_owner; }
  void GetLocation(std::string* file, int32_t* line) override;
  bool IsGone() override { return Find() == nullptr; }
  bool Lock(bool) override { return true; }
  bool LoadText(int32_t detail, cEditBuffer& into) override;
  std::string MemberSpec(int32_t detail) override;
  int32_t WriteBack(int32_t detail, const std::string& text, bool forced) override;
  bool CanForce() override { return false; }
  std::string LastMessage() override { return m_lastMessage; }
  // The member, or null once it is no longer in the database.
  cBrSymbol* Find() const;

 private:
  ~cBrMemberSymbol() = default;
  cBrWriterIndex* m_index;
  std::string m_owner;
  std::string m_text;
  std::string m_name;
  std::string m_lastMessage;
  int m_refs = 0;
};

// Replays a splice record: the text (start, newLength) of the file becomes `old` again.
bool BrReplaySplice(const cStr& path, int32_t start, int32_t newLength, const cStr& old);
