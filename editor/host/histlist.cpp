// History lists: the most recent texts entered in a combo box (see histlist.h).
#include "histlist.h"

#include <cctype>
#include <cstring>
#include <string>

#include "dbgutil.h"
#include "optman.h"

namespace {
constexpr char kHistModule[] = "histlist";
}

// At least one slot must exist, because GetAtChecked falls back to m_entries[0].
cHistoryList::cHistoryList(uint32_t capacity, bool caseSensitive) : m_capacity(capacity), m_caseSensitive(caseSensitive) {
  if (m_capacity < 1) {
    AssertionFailed("History list without room", kHistModule, 18);
    m_capacity = 1;
  }
  m_entries = new cStr[m_capacity];
}

cHistoryList::~cHistoryList() { delete[] m_entries; }

// The limit is the capacity, not the count, so empty slots can be reached too. The array is never
// reallocated, and a returned pointer stays valid as long as the list.
cStr* cHistoryList::GetAt(int i) {
  if (i < 0 || static_cast<uint32_t>(i) >= m_capacity) {
    AssertionFailed("History index out of range", kHistModule, 32);
    return nullptr;
  }
  return &m_entries[i];
}

cStr& cHistoryList::GetAtChecked(int i) {
  cStr* e = GetAt(i);
  if (!e) {
    AssertionFailed("History index out of range", kHistModule, 44);
    return m_entries[0];
  }
  return *e;
}

// Unlike GetAt, an index out of range is no assertion here; it just gives an empty text.
void cHistoryList::GetText(cStr& out, int i) {
  out = "";
  if (i >= 0 && static_cast<uint32_t>(i) < m_capacity) out = m_entries[i];
}

// No count is stored: the first empty slot ends the list. An empty slot in the middle would hide
// all entries after it, so Add and RemoveAt keep the filled ones together.
int cHistoryList::GetCount() const {
  uint32_t n = 0;
  while (n < m_capacity && !m_entries[n].IsEmpty()) ++n;
  return static_cast<int>(n);
}

void cHistoryList::Add(const cStr& text, int pos) {
  if (text.IsEmpty() || pos < 0 || static_cast<uint32_t>(pos) >= m_capacity) return;
  // `text` may be one of this list's own entries, which the removal and the shift below would
  // overwrite.
  cStr copy(text);
  for (int i = 0; i < GetCount(); ++i) {
    bool same = m_caseSensitive ? strcmp(m_entries[i], copy) == 0 : _stricmp(m_entries[i], copy) == 0;
    if (same) {
      RemoveAt(i);
      break;
    }
  }
  // Filled entries stay a prefix: a position beyond the filled ones puts the text after them.
  int count = GetCount();
  if (pos > count) pos = count;
  // Shifts from the end so that no entry is overwritten before it is copied; in a full list the
  // last one drops out. Without case, adding "C" at 0 to {a, b, c} first removes c and then gives
  // {C, a, b}.
  for (int j = static_cast<int>(m_capacity) - 1; j > pos; --j) m_entries[j] = m_entries[j - 1];
  m_entries[pos] = copy;
}

void cHistoryList::AddText(const char* text, int pos) { Add(cStr(text ? text : ""), pos); }

void cHistoryList::RemoveAt(int i) {
  int count = GetCount();
  if (i < 0 || i >= count || static_cast<uint32_t>(i) >= m_capacity) return;
  for (int j = i; j + 1 < count; ++j) m_entries[j] = m_entries[j + 1];
  // After the shift the last entry is there twice; clearing it shortens the list by one.
  m_entries[count - 1] = "";
}

// Appends the texts as stored, without emptying the combo box first.
void cHistoryList::FillList(HWND comboBox) {
  for (int i = 0; i < GetCount(); ++i) SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(m_entries[i])));
}

void cHistoryList::FillComboBox(HWND comboBox) {
  for (int i = 0; i < GetCount(); ++i) {
    std::string text(static_cast<const char*>(m_entries[i]));
    // A list that ignores case shows its texts in lower case; the stored entries keep their
    // spelling. The cast to unsigned char is needed because tolower is undefined for negative
    // values other than EOF.
    if (!m_caseSensitive)
      for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void cHistoryList::FillDlgItem(HWND dialog, int controlId, bool isListBox) {
  for (int i = 0; i < GetCount(); ++i)
    SendDlgItemMessageA(dialog, controlId, isListBox ? LB_ADDSTRING : CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(static_cast<const char*>(m_entries[i])));
}

bool cHistoryList::AddFromWindow(HWND comboBox, int pos) {
  // Longer texts are cut to 1023 characters plus the final zero.
  char text[1024] = {};
  GetWindowTextA(comboBox, text, sizeof text);
  if (!*text) return false;
  AddText(text, pos);
  return true;
}

// Answers true on every path, so the result does not tell whether a text was stored.
bool cHistoryList::AddFromDlgItem(HWND dialog, int controlId, bool isListBox, int pos) {
  if (isListBox) {
    AssertionFailed("Cannot Add History from ListBox", kHistModule, 215);
    return true;
  }
  HWND item = GetDlgItem(dialog, controlId);
  if (!item) {
    AssertionFailed("No such dialog item", kHistModule, 209);
    return true;
  }
  AddFromWindow(item, pos);
  return true;
}

std::vector<std::string> cHistoryList::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < GetCount(); ++i) items.emplace_back(static_cast<const char*>(m_entries[i]));
  return items;
}

// Empty items are skipped and surplus old ones drop out: with room for two, {x, y, z} is added as
// z, y, x and leaves {x, y}.
void cHistoryList::Assign(const std::vector<std::string>& items) {
  for (uint32_t i = 0; i < m_capacity; ++i) m_entries[i] = "";
  // The oldest first at the end, so that the newest ends up in front and a repeat keeps its
  // newest place.
  for (auto it = items.rbegin(); it != items.rend(); ++it) AddText(it->c_str(), 0);
}

// Each list is made at first use and never deleted, so slot addresses given to the option manager
// stay valid. A value out of range gets list 0.
cHistoryList& EditorHistory(eEditorHistory list) {
  static cHistoryList* lists[kEditorHistoryCount] = {};
  int n = list >= 0 && list < kEditorHistoryCount ? list : 0;
  if (!lists[n]) lists[n] = new cHistoryList(10, false);
  return *lists[n];
}

namespace {
void RegisterHistory(iOptionManager* options, eEditorHistory list) {
  if (!options) return;
  cHistoryList& h = EditorHistory(list);
  // The 10 must match the capacity in EditorHistory: a higher index makes GetAt assert and return
  // null. Empty slots are registered too, so every position has its option.
  for (int i = 0; i < 10; ++i) options->RegisterStringOption(HistoryOptionId(list, i), h.GetAt(i));
}
}  // namespace

void RegisterTextHistories(iOptionManager* options) {
  for (eEditorHistory list : {kHistoryTextFiles, kHistorySearchPatterns, kHistoryReplaceStrings, kHistoryCompareFiles})
    RegisterHistory(options, list);
}

void RegisterFindHistories(iOptionManager* options) {
  RegisterHistory(options, kHistoryFindFileNames);
  RegisterHistory(options, kHistoryFindDirectories);
}

void RegisterProjectHistories(iOptionManager* options) {
  RegisterHistory(options, kHistoryProjectAddFiles);
  RegisterHistory(options, kHistoryProjects);
}
