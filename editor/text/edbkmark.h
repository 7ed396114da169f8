// Bookmarks: ten numbered bookmarks for the whole editor, each a line marker (kind 1, its column
// as identifier) in its file's marked file, so that it follows the text as lines are inserted and removed above it; dropping,
// validating, listing, clearing and jumping to them, and the Bookmarks dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class cEditBuffer;
class cEditPane;
struct iLineMarker;

struct sBookmark {
  iLineMarker* mark = nullptr;
  // The file spec has kind 2 or 3: valid only while that buffer is loaded.
  bool needsOpenBuffer = false;
};

class cBookmarkManager {
 public:
  static constexpr int kCount = 10;
  // Bookmark marks carry this tag.
  static constexpr int kBookmarkTag = 1;

  cBookmarkManager();
  ~cBookmarkManager();
  cBookmarkManager(const cBookmarkManager&) = delete;
  cBookmarkManager& operator=(const cBookmarkManager&) = delete;

  bool IsBookmarkValid(int slot, bool mustBeOpen) const;
  static bool IsMarkValid(iLineMarker* mark, bool mustBeOpen);
  // Moves the user to the mark: the buffer is loaded and shown when needed.
  bool GotoMark(iLineMarker* mark, bool keepBlock);
  // Frees the slot's record; with a mark, stores a mark of its own at that mark's current line and
  // column.
  void SetBookmark(int slot, iLineMarker* mark, bool release);
  // Sets the slot at the cursor of the current edit pane (asking "Overwrite existing bookmark?"
  // over an occupied slot).
  void DropBookmark(int slot, bool release);
  // A live current edit pane whose buffer has a file spec of a kind other than 0.
  bool CanDrop() const;
  bool GotoBookmark(int slot);
  bool ClearBookmark(int slot, bool release);
  // The slot's mark with a reference for the caller, or null.
  iLineMarker* GetMark(int slot) const;
  int GetCount() const { return kCount; }
  // The Bookmarks dialog (template 20009); true when it ended with Goto.
  bool ShowBookmarksDialog();

  // The dialog's row for a slot: "N:" or "N: <path> -- Line L, Col C" (a slot whose mark is no
  // longer valid is cleared on the way).
  std::string RowText(int slot);

  // Opening a view on a disk file's buffer when no pane shows it (the source view's part);
  // answers the new pane or null.
  using ViewOpener = std::function<cEditPane*(cEditBuffer*)>;
  static void SetViewOpener(ViewOpener opener);

 private:
  void Free(int slot, bool release);
  std::unique_ptr<sBookmark> m_slots[kCount];
};

// The editor's bookmark manager (one for the editor's life).
cBookmarkManager& Bookmarks();
