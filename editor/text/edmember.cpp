// Member buffers: an edit buffer holding one member of a class (see edmember.h).
#include "edmember.h"

#include <windows.h>

#include <cstring>

#include "dbgutil.h"
#include "edbuffer.h"
#include "editprompt.h"

// Ties an edit buffer to a class member's symbol and passes text between the two. SetSymbol takes
// a counted reference, which a later SetSymbol, OnMemberGone or the destructor gives back,
// dropping the edit lock first while the symbol can still be called. SaveSymbol joins the lines
// for the symbol to write, and ReloadFromSymbol has the symbol fill the buffer again. After
// OnMemberGone m_isMember stays set although the symbol is gone, which is how saving and reloading
// tell a removed member from a plain buffer.
cMemberRecord::~cMemberRecord() {
  if (m_symbol) {
    LockSymbol(false);
    m_symbol->Release();
  }
}

void cMemberRecord::SetSymbol(iMemberSymbol* symbol, int32_t detail) {
  if (m_symbol) {
    LockSymbol(false);
    m_symbol->Release();
    m_symbol = nullptr;
  }
  if (symbol && detail == 0) {
    AssertionFailed("Missing symbol detail parameter", "bufsym", __LINE__);
    symbol = nullptr;
  }
  m_symbol = symbol;
  if (m_symbol) {
    m_symbol->AddRef();
    m_detail = detail;
    m_memberName = m_symbol->Name();
    m_ownerName = m_symbol->OwnerName();
  }
  // Untying with null makes the buffer a plain one again, yet the names are kept, so Title can
  // still answer with the last member name.
  m_isMember = m_symbol != nullptr;
  m_removed = false;
}

void cMemberRecord::LockSymbol(bool on) {
  if (!m_symbol || m_locked == on) return;
  if (!m_symbol->Lock(on)) AssertionFailed("member lock refused", "bufsym", __LINE__);
  m_locked = on;
}

bool cMemberRecord::RefusesEdits() const {
  if (m_removed) return true;
  return m_symbol && m_symbol->IsGone();
}

bool cMemberRecord::SaveSymbol(std::string* spec) {
  if (!m_isMember) {
    AssertionFailed("SaveSymbol on non-symbol buffer.", "bufsym", __LINE__);
    return false;
  }
  if (!m_symbol) {
    GetEditPrompts()->Message("Cannot save removed member", MB_ICONINFORMATION);
    return false;
  }
  if (m_symbol->IsGone()) return false;
  const char* eol = m_buffer->LineEndMode() == kLineEndLF ? "\n" : "\r\n";
  if (m_buffer->RemoveTrailingSpaces()) m_buffer->TrimAllLines(static_cast<uint32_t>(strlen(eol)));
  std::string text;
  // Line ends go between lines and not after the last one: two lines "a" and "b" in a CRLF buffer
  // become "a\r\nb".
  for (sLineRec* l = m_buffer->Lines().First(); l; l = l->next) {
    text.append(l->text ? l->text : "", l->used);
    if (l->next) text += eol;
  }
  // OnMemberGone returns at once while this flag is set, so a notice arriving during the write
  // cannot release the symbol that is still in use here.
  m_buffer->SetFlag(kBufSaving, true);
  int32_t result = m_symbol->WriteBack(m_detail, text, false);
  if (result != 0) {
    std::string message = m_symbol->LastMessage();
    // The forced second write needs a definition, a writer that can force, a message to show and
    // the user's consent. Without consent the result keeps its error code and the save fails.
    if (m_detail == kMemberDefinition && m_symbol->CanForce() && !message.empty()) {
      if (GetEditPrompts()->AskYesNo("Error: " + message + ". Save anyway?"))
        result = m_symbol->WriteBack(m_detail, text, true);
    } else if (message.empty()) {
      GetEditPrompts()->Message("An unknown error has occured. Cannot save member.", MB_ICONSTOP);
    } else {
      GetEditPrompts()->Message("Error: " + message + ". Cannot save member.", MB_ICONINFORMATION);
    }
  }
  m_buffer->SetFlag(kBufSaving, false);
  // Only the writer's plain success completes the save: a buffer whose text did not reach the
  // source stays modified.
  if (result != 0) return false;
  if (spec) *spec = m_symbol->MemberSpec(m_detail);
  m_memberName = m_symbol->Name();
  m_buffer->SetModified(false);
  m_buffer->SetChangeCount(0);
  LockSymbol(false);
  return true;
}

bool cMemberRecord::ReloadFromSymbol() {
  if (!m_isMember) return false;
  if (!m_symbol) {
    m_removed = true;
    return true;
  }
  if (m_symbol->IsGone()) {
    SetSymbol(nullptr, 0);
    m_buffer->SetPath("");
    return true;
  }
  if (m_detail != kMemberDeclaration && m_detail != kMemberDefinition) {
    AssertionFailed("Invalid symbol detail flag", "bufsym", __LINE__);
    return false;
  }
  if (!m_symbol->LoadText(m_detail, *m_buffer)) return false;
  m_removed = false;
  return true;
}

void cMemberRecord::OnMemberGone() {
  if (!m_symbol || m_buffer->Has(kBufSaving)) return;
  m_removed = true;
  LockSymbol(false);
  m_symbol->Release();
  m_symbol = nullptr;
  // Unsaved text stays in the buffer for the user to copy; m_removed makes RefusesEdits answer
  // true from now on.
  if (!m_buffer->IsModified()) m_buffer->EmptyContents();
}

std::string cMemberRecord::Title() const {
  std::string title = m_symbol ? m_symbol->DisplayName() : m_memberName;
  if (!m_symbol) return title;
  std::string file;
  int32_t line = 0;
  m_symbol->GetLocation(&file, &line);
  if (!file.empty()) {
    // Cuts after the last separator; the colon covers a drive without a backslash, so both
    // "c:\src\view.cpp" and "c:view.cpp" show as "view.cpp".
    std::size_t cut = file.find_last_of("\\/:");
    title += "  (" + (cut == std::string::npos ? file : file.substr(cut + 1));
    if (line > 0) title += ", Line " + std::to_string(line);
    title += ")";
  }
  return title;
}
