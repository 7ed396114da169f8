// The class list ("Class") and the member list ("Member") of a class frame: the classes of the
// document's browser database alphabetically, as a tree under their bases or by package, and the
// members of the class selected there grouped by access or by kind. Selecting a class tells the
// frame's other views (cSelectObjectRequestMsg, relayed down as cSelectObjectMsg); a double click
// on a member (or Return) asks the frame to show the member's line (cLocationRequestMsg), which
// the frame's source view takes. The list order is chosen from the view's context menu.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bmpbox.h"
#include "brcmd.h"
#include "brentities.h"
#include "brhier.h"
#include "brwatch.h"
#include "dragdata.h"
#include "optset.h"
#include "plugview.h"
#include "winman.h"

class cFont;

// Turns a class list into the list of the classes that may become a base of `classes`: the
// classes the hierarchy query with `options` reaches from them, alphabetically, without the order
// menu. Both are the sender's and are copied.
class cListBaseCandidatesMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cListBaseCandidatesMsg)
 public:
  const std::vector<tEntityHolder>* classes = nullptr;
  const sBrTypeQueryOptions* options = nullptr;
};

// One row of a browser list: its text, its indentation level and its entity (a reference held;
// none for a label row); in a list that draws its rows, the row's picture (-1: none) and whether
// it is drawn in red.
struct sBrListRow {
  std::string text;
  int depth = 0;
  iBrowserEntity* entity = nullptr;
  int picture = -1;
  bool red = false;
  // An outline's group row (a label with the rows of its group under it) and whether the group
  // is open (its rows shown) or closed.
  bool group = false;
  bool open = true;
  // A group's key (its label and those of the groups above it) and whether it is a file group.
  std::string key;
  bool fileGroup = false;
};

// A browser list view: a list box filling the view's window, its rows rebuilt from the database
// with the selected row kept by its text.
class cBrowserListPV : public PlugView {
 public:
  ~cBrowserListPV() override;
  int CreateNormal(HWND parent) override;
  int QueryActivate() override { return 1; }
  void Refresh(int) override { Rebuild(); }

  // Rebuilds the rows, selecting the row of the same text again.
  void Rebuild();
  const std::vector<sBrListRow>& Rows() const { return m_rows; }
  // The selected row (-1: none).
  int Selected() const;
  void Select(int row);
  HWND List() const { return m_list; }

 protected:
  // Fills `rows` (entities with a reference for the rows).
  virtual void BuildRows(std::vector<sBrListRow>* rows) = 0;
  virtual void RowSelected(int) {}
  virtual void RowChosen(int) {}
  // A press on a row (before the list selects it) and a key pressed in the list: whether the
  // view took it (the list then does nothing more with it).
  virtual bool RowPressed(int) { return false; }
  virtual bool KeyPressed(int /*virtualKey*/) { return false; }
  // The drag data of a row (full: its place in the sources, else its name as text), or null when
  // the row gives none.
  virtual std::unique_ptr<cDragData> MakeDragData(int, bool /*full*/) { return nullptr; }
  // The drag cursor of a drag (full or text only).
  virtual int DragCursor(bool /*full*/) const { return 0; }
  // The context menu's entries (id from 1, text) and the checked one.
  virtual std::vector<std::string> OrderNames() const = 0;
  // Whether a right click offers the order menu.
  virtual bool OffersOrderMenu() const { return true; }
  // Whether the context menu starts with the commands of the view's menu (its descriptor's
  // first popup), which go to the view's frame.
  virtual bool OffersViewMenu() const { return false; }
  // Whether the view draws its rows itself (a picture before the text, red rows); the list box's
  // texts stay what they are either way.
  virtual bool DrawsRows() const { return false; }
  // The picture of that number (none: null).
  virtual const cMaskedBitmapBox* RowPicture(int) const { return nullptr; }
  virtual int Order() const = 0;
  virtual void SetOrder(int order) = 0;
  // The database of the view's document, with a reference added (null without one).
  struct iSourceIndex* SourceIndex();
  // The database was parsed again: the rows are built anew (the selected row kept by its text).
  virtual void Reparsed() { Rebuild(); }
  // Drops onto the list: whether the view takes the data of a drag from elsewhere, and what it
  // does with it. A drag that started in this view is shown as taken and changes nothing.
  virtual bool AcceptsDrop(iDragData*) { return false; }
  virtual void TakeDrop(iDragData*) {}

 private:
  // The list's drop target in the window manager's drag loop.
  class cListDropTarget final : public iViewDropTarget {
   public:
    explicit cListDropTarget(cBrowserListPV* view) : m_view(view) {}
    int32_t QueryInterface(uint16_t, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) override;
    int32_t DragOver(POINT point, uint32_t* effect) override;
    int32_t DragLeave() override;
    int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) override;

   private:
    cBrowserListPV* m_view;
    bool m_accepting = false;
  };
  cListDropTarget m_dropTarget{this};
  bool m_dragFromHere = false;
  bool m_dropRegistered = false;
  void ForgetDropTarget();

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Draws one row of a list that draws its rows.
  void DrawRow(const DRAWITEMSTRUCT& item);
  // The list box's own procedure in front of the control's: a right click asks for the order menu.
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void ClearRows();
  void ShowOrderMenu(int x, int y);
  // A press on a row that moved past the drag distance drags the row through the window
  // manager's drag loop.
  void Pressed(HWND list, POINT at);
  bool DragMoved(HWND list, POINT at);
  // Drags the pressed row (full: its place in the sources, else its name as text).
  bool StartDrag(HWND list, POINT at, bool full);
  int m_pressRow = -1;
  POINT m_pressAt{};
  std::vector<sBrListRow> m_rows;
  HWND m_own = nullptr;
  HWND m_list = nullptr;
  WNDPROC m_listProc = nullptr;
  cBrReparseWatch m_watch{[this] { Reparsed(); }};
};

// The class list. Orders: 0 alphabetically, 1 hierarchically (a class under each of its bases),
// 2 by package ("Default Package" for classes without one, names without their package).
class ClassPV final : public cBrowserListPV {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  std::vector<std::string> OrderNames() const override { return {"&Alphabetically", "&Hierarchically", "By &Package"}; }
  int Order() const override { return m_order; }
  void SetOrder(int order) override;
  // A class command's target: the selected class.
  int OnFindTarget(cAgentMessage* msg);
  // A class a command made: its row selected.
  int OnShowClass(cAgentMessage* msg);
  // The view lists the base candidates of the message's classes from now on.
  int OnListBaseCandidates(cAgentMessage* msg);
  bool CandidateMode() const { return m_candidates; }

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 protected:
  void BuildRows(std::vector<sBrListRow>* rows) override;
  void RowSelected(int row) override;
  // A class row: its place, its file or its name; as text its name (cursors 690 and 691).
  std::unique_ptr<cDragData> MakeDragData(int row, bool full) override;
  int DragCursor(bool full) const override { return full ? 690 : 691; }
  // A dragged name (format 0): the class of that name is selected, as if its row were chosen.
  bool AcceptsDrop(iDragData* data) override;
  void TakeDrop(iDragData* data) override;
  bool OffersOrderMenu() const override { return !m_candidates; }

 private:
  int m_order = 0;
  bool m_candidates = false;
  std::vector<tEntityHolder> m_candidateClasses;
  sBrTypeQueryOptions m_candidateOptions;
};

// The member list's row pictures: the closed and the open folder, the public, protected and
// private member pictures and the open and the closed picture of the public, protected and
// private groups.
enum eMemberPicture {
  kPictureFolder, kPictureFolderOpen, kPicturePublic, kPictureProtected, kPicturePrivate,
  kPicturePublicOpen, kPicturePublicClosed, kPictureProtectedOpen, kPictureProtectedClosed,
  kPicturePrivateOpen, kPicturePrivateClosed, kMemberPictureCount
};
// The bitmap resource of each picture, in that order.
inline constexpr int kMemberPictureResources[kMemberPictureCount] = {106, 107, 105, 104, 103, 112, 113, 111, 110, 109, 108};

// The pictures of a member list's rows: a group row (no member) under `order` with the group's
// access (order 0) or kind (order 1) shows its group picture, open or closed as the group is;
// a member row shows the picture of its access (1 to 3) only when the list neither groups by
// access nor shows the global scope. -1: no picture.
int MemberRowPicture(bool member, int order, bool global, int access, bool open = true);

// One member as the member list groups it: its access code, kind code, name (for the
// alphabetical order) and the file groups (indexes into the list's files) that hold it.
struct sMemberOutlineItem {
  int access = 0;
  int kind = 0;
  std::string name;
  std::vector<int> files;
};

// One row of the member outline: a member row (`item`, an index into the items) or a group row
// (`item` -1) of `group` 1 (access; `code` the access code), 2 (kind; `code` 0 functions, 1 data,
// 2 typedefs) or 3 (file; `code` the file's index), with its label and its key (the labels of
// the groups above it and its own, which tells the same label in two groups apart).
struct sMemberOutlineRow {
  int item = -1;
  int depth = 0;
  int group = 0;
  int code = 0;
  std::string label;
  std::string key;
};

// The outline of `items` under `options`: grouped by access (never for the global scope), then
// by file, then by kind, each only when its option is set, groups without members left out, the
// members of a group in the order defined (the items' order) or alphabetically; a member that
// fits no group of a level follows that level's groups. `files` name the file groups; `java`
// names the kind groups "Methods:" and "Data:".
std::vector<sMemberOutlineRow> MemberOutline(const std::vector<sMemberOutlineItem>& items,
                                             const std::vector<std::string>& files, const sMemberViewOptions& options,
                                             bool global, bool java);

// The member list ("Member") and the implementors of a name ("Implementors": the members of
// every class that bear the name, each shown with its class, in one plain list): an outline of a
// class's members under their groups as the member options say (see MemberOutline): the shared member options of the
// application, or the view's own copy of them when the options sheet set them for this view
// alone ("Apply Here Only"); a change of either rebuilds the list at once. The context menu's
// "By &Access" and "By &Kind" group this view alone by access or by kind. Each group row shows
// its folder (the public, protected and private groups their own pictures), open while its
// members are shown under it and closed when the group is closed; a press on a group row, or
// Return, "+" / "-" (also on the number pad) and the Right and Left arrows on the selected group
// row open and close it, and Left on a member row goes to its group's row. A closed group stays
// closed while the list is built again (another class shown, a parse, a change of grouping keeps
// closed the groups of the same labels); file groups start closed and stay open once opened. Unless the list groups by access or
// shows the global scope, each member row shows the picture of its access; a member whose
// declaration did not parse is drawn in red.
class MemberPV final : public cBrowserListPV {
 public:
  MemberPV();
  ~MemberPV() override;
  // Interface 36 answers the view's own member options.
  int32_t QueryInterface(uint16_t id, void** out) override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The members and their places come from the parse information: when a source changed since
  // its last parse, the activation of the list's own window waits for a parse of what is out of
  // date (a list inside the class frame is parsed for by the frame).
  int WantsDeferredActivation() override;
  int QueryActivate() override;
  std::vector<std::string> OrderNames() const override { return {"By &Access", "By &Kind"}; }
  // 0 while the list groups by access, else 1.
  int Order() const override { return m_options.Record().groupByAccess ? 0 : 1; }
  // Groups this view alone by access (0) or by kind (1).
  void SetOrder(int order) override;
  // The view's own member options.
  const sMemberViewOptions& Options() const { return m_options.Record(); }
  iOptionSet* OptionSet() { return &m_options; }
  // The class whose members are shown (none: no rows).
  void ShowClass(iBrowserEntity* cls);
  int OnSelectObject(cAgentMessage* msg);
  // A member command's target: the selected member (flag 1 leaves out a member marked 1).
  int OnFindMemberTarget(cAgentMessage* msg);
  // A class command on the shown class (member flag 1): priority 2 while the view has the focus,
  // the access of the selected member as the common value.
  int OnFindTarget(cAgentMessage* msg);
  // Lists the implementors of the message's name (the view shows no class from then on).
  int OnQueryImplementors(cAgentMessage* msg);
  // The name whose implementors are listed (empty: the view shows a class or nothing).
  const std::string& Token() const { return m_token; }

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 protected:
  void BuildRows(std::vector<sBrListRow>* rows) override;
  // A member row opens its place: in a class frame in the frame's source view, as an implementor
  // in a text window.
  void RowChosen(int row) override;
  // A member row: the member itself; as text its name qualified by its class.
  std::unique_ptr<cDragData> MakeDragData(int row, bool full) override;
  int DragCursor(bool full) const override { return full ? 690 : 691; }
  bool DrawsRows() const override { return true; }
  // The member commands and Settings... come before the grouping.
  bool OffersViewMenu() const override { return true; }
  const cMaskedBitmapBox* RowPicture(int picture) const override;
  // The class shown is found again by its name in the database parsed anew (none: no rows).
  void Reparsed() override;
  bool RowPressed(int row) override;
  bool KeyPressed(int virtualKey) override;

 public:
  // Opens or closes the group of a group row (-1: the selected row); false for a member row.
  bool ToggleGroup(int row, bool open);
  bool ToggleGroup(int row);
  // The keys of the closed groups.
  const std::set<std::string>& ClosedGroups() const { return m_closed; }

 private:
  // The view's copy of the shared member options: it follows the shared set, and either set's
  // change rebuilds the list.
  class cLocalMemberOptions final : public cMemberOptionSet {
   public:
    explicit cLocalMemberOptions(MemberPV* view) : cMemberOptionSet(nullptr), m_view(view) {}
    void OnChange(iOptionSet*, uint16_t, uint32_t) override { m_view->OptionsChanged(); }

   protected:
    void OnSinkChange(iOptionSet* source, uint16_t, uint32_t) override;

   private:
    MemberPV* m_view;
  };
  void OptionsChanged();
  // The list takes the font of the options (kept while the options name the same font).
  void ApplyFont();
  cLocalMemberOptions m_options{this};
  std::unique_ptr<cFont> m_font;
  // The order the rows were last built in.
  int32_t m_shownSortOrder = -1;
  // The file groups opened (file groups start closed).
  std::set<std::string> m_openFiles;
  iBrowserEntity* m_class = nullptr;
  // The class shown, by name (the entity's record may be gone after a reparse).
  std::string m_className;
  bool m_classGlobal = false;
  std::string m_token;
  // The row pictures, loaded on first use (see MemberRowPicture).
  mutable cMaskedBitmapBox m_pictures[kMemberPictureCount];
  mutable bool m_picturesLoaded = false;
  std::set<std::string> m_closed;
};

// The group label of a member by access (order 0) or kind (order 1); empty for a member without
// a group. `java` names functions "Methods".
std::string MemberGroupLabel(int order, int access, int kind, bool java);

// The line (from 1) of the first word at or after `offset` in the file; 0 when it cannot be read.
long BrLineOfOffset(const char* path, long offset);

// The members of every class in `index` (the global scope too) whose plain name is `name`, each
// with a reference for the caller; in the order of the alphabetical class list.
std::vector<iBrowserEntity*> BrMembersNamed(struct iSourceIndex* index, const std::string& name);

// The one class of `index` called `name` (its own name, without the scopes around it), with a
// reference for the caller; none when no class or more than one has that name.
iBrowserEntity* BrClassNamed(struct iSourceIndex* index, const std::string& name);

// Makes sure the "Class", "Member" and "Implementors" descriptors are part of the program (they register
// themselves).
void LinkClassViews();
