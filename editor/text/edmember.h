// Member buffers: an edit buffer that holds one member of a class (its declaration or its
// definition) as a text of its own. The member record ties the buffer to the member's symbol in
// the browser database; saving hands the text to the symbol, which writes it back into the class's
// source; titles name the member and where it stands.
#pragma once

#include <cstdint>
#include <string>

class cEditBuffer;

// Which side of the member a buffer holds.
constexpr int32_t kMemberDeclaration = 1;
constexpr int32_t kMemberDefinition = 2;

// What the editor needs of a member's symbol (the browser database's member symbol answers it).
struct iMemberSymbol {
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual std::string Name() = 0;
  virtual std::string DisplayName() = 0;
  virtual std::string OwnerName() = 0;
  // The member's source location: file (empty when none) and line (0 when none).
  virtual void GetLocation(std::string* file, int32_t* line) = 0;
  // True once the symbol no longer stands for a member.
  virtual bool IsGone() = 0;
  // Takes or gives up the member's edit lock; false when refused.
  virtual bool Lock(bool on) = 0;
  // Loads the declaration or definition text into the buffer; false on failure.
  virtual bool LoadText(int32_t detail, cEditBuffer& into) = 0;
  // The name of the member's buffer for a side.
  virtual std::string MemberSpec(int32_t detail) = 0;
  // Writes the text back into the source: 0 done, a positive code after a message, negative on
  // failure; LastMessage gives the writer's message text.
  virtual int32_t WriteBack(int32_t detail, const std::string& text, bool forced) = 0;
  virtual bool CanForce() = 0;
  virtual std::string LastMessage() = 0;

 protected:
  ~iMemberSymbol() = default;
};

class cMemberRecord {
 public:
  explicit cMemberRecord(cEditBuffer* buffer) : m_buffer(buffer) {}
  ~cMemberRecord();
  cMemberRecord(const cMemberRecord&) = delete;
  cMemberRecord& operator=(const cMemberRecord&) = delete;

  // Ties the buffer to a symbol (null: unties it); a symbol needs a detail.
  void SetSymbol(iMemberSymbol* symbol, int32_t detail);
  bool IsMember() const { return m_isMember; }
  bool Removed() const { return m_removed; }
  iMemberSymbol* Symbol() const { return m_symbol; }
  int32_t Detail() const { return m_detail; }
  // Writes the buffer's text back through the symbol; true when the save completed (the
  // writer answered 0), with *spec the member's buffer name.
  bool SaveSymbol(std::string* spec);
  // Loads the member's text again; false when that failed.
  bool ReloadFromSymbol();
  // The member went away: the record drops its symbol, and a buffer without unsaved text is emptied.
  void OnMemberGone();
  // True when the member was removed or its symbol no longer stands for one.
  bool RefusesEdits() const;
  void LockSymbol(bool on);
  // The panes' title: "Draw  (view.cpp, Line 120)".
  std::string Title() const;

 private:
  cEditBuffer* m_buffer;
  iMemberSymbol* m_symbol = nullptr;
  int32_t m_detail = 0;
  bool m_locked = false;
  bool m_removed = false;
  bool m_isMember = false;
  std::string m_ownerName;
  std::string m_memberName;
};
