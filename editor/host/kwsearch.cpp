// Keyword search in the keyword index of help files (see kwsearch.h).
#include "kwsearch.h"

#include <cstring>

#include "pf/uiservices.h"
#include "resblock.h"

namespace {

// Looks a keyword up in one or more help files and opens the help viewer at it. HelpFileHasKeyword
// loads a whole file, walks its internal directory to find where the keyword index starts, then
// walks that index with the same tree reader. A callback drives each walk by returning the size of
// the entry it was shown, or 0 to stop. cKeywordLookup::Lookup runs this over a list of files and
// acts on the number of matches: a message, the viewer at once, or the chooser dialog.
constexpr uint32_t kKwFileHeader = 9;
constexpr uint32_t kKwTreeHeader = 38;
constexpr uint32_t kKwLeafHeader = 8;   // unused, entry count, previous page, next page
constexpr uint32_t kKwIndexHeader = 6;  // reserved, entry count, first child page
constexpr uint16_t kKwNoPage = 0xFFFF;
constexpr int kKwListBox = 1001;

// The whole file in memory; help files are read once per search.
bool KwReadFile(const char* path, std::vector<uint8_t>* out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(f, nullptr);
  bool ok = size != INVALID_FILE_SIZE;
  if (ok) {
    out->resize(size);
    DWORD got = 0;
    // An empty file counts as read, so HelpFileHasKeyword reports it as not a help file, while one
    // that cannot be opened or read in full is simply no match.
    ok = size == 0 || (ReadFile(f, out->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

uint32_t KwU16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened first: a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t KwU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The length is compared first, so the prefix "Alp" does not match "Alpha". Only a-z are folded,
// whatever the locale; other bytes must be equal.
bool KwSameKeyword(const char* a, size_t aLength, const char* b) {
  if (std::strlen(b) != aLength) return false;
  for (size_t i = 0; i < aLength; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// One B-tree internal file of a help file: its pages and where it ends.
struct sKwTree {
  const std::vector<uint8_t>* file = nullptr;
  size_t pages = 0;  // file offset of page 0
  size_t end = 0;    // end of the internal file (bounded by the file)
  uint32_t pageSize = 0;
  uint32_t root = 0;
  uint32_t levels = 0;

  // Keeps a pointer to f, so f must outlive the tree and not be resized. The two headers take 9 +
  // 38 = 47 bytes: a tree at offset 16 has page 0 at 63.
  bool Open(const std::vector<uint8_t>& f, size_t offset) {
    file = &f;
    if (offset > f.size() || f.size() - offset < kKwFileHeader + kKwTreeHeader) return false;
    const uint8_t* h = f.data() + offset;
    const uint32_t used = KwU32(h + 4);
    end = offset + kKwFileHeader + static_cast<size_t>(used);
    // A used size that overruns the file, or is too small for the tree header, gives way to the
    // file's end, so the pages that do exist stay readable.
    if (end > f.size() || used < kKwTreeHeader) end = f.size();
    const uint8_t* t = h + kKwFileHeader;
    pageSize = KwU16(t + 4);
    root = KwU16(t + 26);
    levels = KwU16(t + 32);
    pages = offset + kKwFileHeader + kKwTreeHeader;
    // A page size of zero would make WalkLeaves divide by zero, and a page must at least hold its
    // own header.
    return pageSize >= kKwLeafHeader && levels >= 1;
  }
  // The page's bytes, or null when it does not lie wholly inside the internal file.
  const uint8_t* Page(uint32_t n) const {
    const size_t at = pages + static_cast<size_t>(n) * pageSize;
    // The first test catches a sum that wrapped around where size_t has 32 bits.
    if (at < pages || at + pageSize > end) return nullptr;
    return file->data() + at;
  }
  // Calls visit(entry, bytes left in the page) for each leaf entry from the leftmost leaf on;
  // visit answers the entry's size (0 stops the walk).
  template <class Visit>
  void WalkLeaves(Visit visit) const {
    uint32_t page = root;
    // The leaf level is counted too: with 1 level the root is itself the leaf, with 3 the walk
    // passes two index pages by their first child.
    for (uint32_t level = 1; level < levels; ++level) {
      const uint8_t* p = Page(page);
      if (!p) return;
      page = KwU16(p + 4);
    }
    // A damaged chain that loops ends after as many pages as the file can hold.
    for (size_t guard = (end - pages) / pageSize + 1; page != kKwNoPage && guard; --guard) {
      const uint8_t* p = Page(page);
      if (!p) return;
      const uint32_t count = KwU16(p + 2);
      size_t at = kKwLeafHeader;
      for (uint32_t i = 0; i < count && at < pageSize; ++i) {
        const size_t size = visit(p + at, pageSize - at);
        if (!size) return;
        at += size;
      }
      page = KwU16(p + 6);
    }
  }
};

// Size of a leaf entry "name, zero, fixed bytes" inside `left` bytes, or 0 when it does not fit.
size_t KwEntrySize(const uint8_t* e, size_t left, size_t fixed, size_t* nameLength) {
  const void* zero = std::memchr(e, 0, left);
  if (!zero) return 0;
  *nameLength = static_cast<size_t>(static_cast<const uint8_t*>(zero) - e);
  // "|KWBTREE" with 4 fixed bytes takes 8 + 1 + 4 = 13 bytes; with 12 left it is refused. A size
  // other than 0 thus tells the caller that the fixed bytes can be read.
  const size_t size = *nameLength + 1 + fixed;
  return size <= left ? size : 0;
}

}  // namespace

int HelpFileHasKeyword(const char* path, const char* keyword, bool* notHelpFile) {
  if (notHelpFile) *notHelpFile = false;
  std::vector<uint8_t> file;
  if (!path || !keyword || !KwReadFile(path, &file)) return 0;
  if (file.size() < 16 || KwU32(file.data()) != kHelpFileMagic) {
    if (notHelpFile) *notHelpFile = true;
    return 0;
  }
  sKwTree directory;
  if (!directory.Open(file, KwU32(file.data() + 4))) return 0;
  size_t keywords = 0;
  bool found = false;
  directory.WalkLeaves([&](const uint8_t* e, size_t left) -> size_t {
    size_t length = 0;
    const size_t size = KwEntrySize(e, left, 4, &length);
    // The length test keeps memcmp within the name and rejects longer names that merely start the
    // same.
    if (size && length == 8 && std::memcmp(e, "|KWBTREE", 8) == 0) {
      keywords = KwU32(e + length + 1);
      found = true;
      return 0;
    }
    return size;
  });
  // A help file without a keyword index is a plain no match; *notHelpFile stays false.
  if (!found) return 0;
  sKwTree index;
  if (!index.Open(file, keywords)) return 0;
  int answer = 0;
  index.WalkLeaves([&](const uint8_t* e, size_t left) -> size_t {
    size_t length = 0;
    const size_t size = KwEntrySize(e, left, 6, &length);
    if (size && KwSameKeyword(reinterpret_cast<const char*>(e), length, keyword)) {
      answer = 1;
      return 0;
    }
    return size;
  });
  return answer;
}

std::vector<std::string> SplitHelpFileList(const char* list) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = list ? list : ""; ; ++p) {
    // The closing zero is a separator too, so the last name is stored before the loop ends. Runs
    // of separators add nothing: "a.hlp,,b.hlp" gives two names.
    if (*p == 0 || *p == ' ' || *p == ';' || *p == ',' || *p == '\t') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*p == 0) break;
    } else {
      name += *p;
    }
  }
  return names;
}

cKeywordLookup::cKeywordLookup(const char* fileList, tLocate locate)
    : m_files(fileList ? fileList : ""), m_locate(std::move(locate)) {}

int cKeywordLookup::Lookup(HWND owner, const char* keyword) {
  m_matches.clear();
  for (const std::string& name : SplitHelpFileList(m_files.c_str())) {
    std::string path = m_locate ? m_locate(name) : name;
    if (path.empty()) path = name;
    bool notHelp = false;
    if (HelpFileHasKeyword(path.c_str(), keyword, &notHelp)) m_matches.push_back(path);
    if (notHelp) MessageBoxA(owner, ("Not a Windows Help File: " + path).c_str(), nullptr, MB_OK);
  }
  if (m_matches.empty()) {
    MessageBoxA(owner, (std::string("Help Unavailable for Keyword: ") + keyword).c_str(), nullptr, MB_OK);
    return 0;
  }
  if (m_matches.size() == 1) {
    WinHelpA(owner, m_matches[0].c_str(), HELP_KEY, reinterpret_cast<ULONG_PTR>(keyword));
    return 1;
  }
  // The modal chooser calls WinHelpA itself; the answer is 1 even when the user cancels.
  cKeywordMatchDialog(keyword, m_matches, owner).DoModal();
  return 1;
}

cKeywordMatchDialog::cKeywordMatchDialog(const char* keyword, const std::vector<std::string>& matches, HWND owner)
    : cPane(102, owner ? CWnd::FromHandle(owner) : nullptr, nullptr), m_keyword(keyword), m_matches(matches), m_owner(owner) {}

BOOL cKeywordMatchDialog::OnInitDialog() {
  cPane::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, kKwListBox);
  ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // OnOK uses the selected row as an index into m_matches, so the list box must keep this order; a
  // sorting style would open the wrong file.
  for (const std::string& m : m_matches) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.c_str()));
  ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SetWindowTextA(m_hWnd, ("Find Keyword: " + m_keyword).c_str());
  return TRUE;
}

void cKeywordMatchDialog::OnOK() {
  const LRESULT sel = ::SendDlgItemMessageA(m_hWnd, kKwListBox, LB_GETCURSEL, 0, 0);
  // With nothing selected LB_GETCURSEL answers LB_ERR, which is negative; the dialog then closes
  // without opening help.
  if (sel >= 0 && static_cast<size_t>(sel) < m_matches.size())
    ::WinHelpA(m_owner, m_matches[static_cast<size_t>(sel)].c_str(), HELP_KEY, reinterpret_cast<ULONG_PTR>(m_keyword.c_str()));
  cPane::OnOK();
}

BOOL cKeywordMatchDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kKwListBox && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return cPane::OnCommand(wParam, lParam);
}
