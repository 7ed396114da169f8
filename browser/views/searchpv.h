// The search view ("Search"): the result list of the global search, one row per file that holds
// the text. The `GlobalSearch` command makes the view (without showing it) and sends it a
// cGlobalSearchMsg; the view runs the search (editor/text/edgrepview.h: the Global Find dialog,
// the search over the project, the listed files or a directory tree with its progress window)
// and shows itself, behind the search's "SearchProgress" view (progpv.h), when the first file is
// found. Opening a row (double click or Return) opens the
// file in a text window with the search text as the editor's find pattern.
#pragma once

#include "edgreplist.h"
#include "edgrepview.h"
#include "outlnpv.h"

class ProgPV;

class SearchPV final : public OutlinePV {
 public:
  SearchPV();
  ~SearchPV() override;

  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int CreateNormal(HWND parent) override;
  void OnEnterKey() override;
  void GetViewText(WORD, cStr* out) override { *out = "Search"; }

  int OnGlobalSearch(cAgentMessage* msg);
  // The view's verbs (table 208): Refine asks again over the listed files, ShowFile opens the
  // selected rows' files, AddSelected and AddAll add the selected or all listed files to the
  // application's current project (while its database is open).
  int OnVerbRequest(cAgentMessage* msg);
  // Opens the row's file (nothing for a row without one).
  void OpenRow(int row);
  cGlobalSearch& Search() { return m_search; }
  // Whether the view showed itself for results.
  bool ResultsShown() const { return m_shown; }
  // The progress view of the search that runs (none between searches).
  ProgPV* ProgressView() const { return m_progress; }

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  class cRows final : public cSearchResultsOutline {
   public:
    cRows(SearchPV* view, cSearchResultsLevel* rows) : cSearchResultsOutline(rows), m_view(view) {}
    void RowDoubleClicked(const sOutlineRowPos* pos, WORD, POINT*) override {
      if (pos) m_view->OpenRow(pos->row);
    }

   private:
    SearchPV* m_view;
  };
  // The "SearchProgress" view of a search: made when it starts, deleted when it ends.
  cSearchProgress* StartProgress(HWND owner);
  void EndProgress();

  cGlobalSearch m_search;
  ProgPV* m_progress = nullptr;
  struct iModalState* m_modal = nullptr;
  cRows m_rows{this, &m_search.Results()};
  bool m_shown = false;
};

// Makes sure the "Search" descriptor is part of the program (it registers itself).
void LinkSearchView();
