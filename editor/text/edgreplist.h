// The find-in-files result rows in the search view's outline list: an outline level over a
// cSearchResultsLevel. A row added from the second on repaints the list; clearing deletes the
// list's rows (at most 32767, the list's row counts being 16-bit). A row's text is its file's
// full path, or "?invalid row".
#pragma once

#include "edgrep.h"
#include "outline.h"

class cSearchResultsOutline : public cOutlineLevel {
 public:
  explicit cSearchResultsOutline(cSearchResultsLevel* rows);
  ~cSearchResultsOutline() override;
  void GetDisplayText(const sOutlineRowPos* pos, int width, cStr* text) override;
  cSearchResultsLevel* Rows() const { return m_rows; }

 private:
  cSearchResultsLevel* m_rows;
};
