// Pluggable views: the base of every document view of the editor library (an agent with a small
// view interface, a four-word creation record, a status accessory and a window of its own or a
// popup frame), their descriptors (one per view kind, in one global list), and the agent messages
// through which commands find their target view (queries with priorities and ties) and views are
// shown by kind.
#pragma once

#include <windows.h>

#include <cstdint>

#include "agent.h"
#include "str.h"

class cFileSpec;
class cStatusAccessory;
class PlugViewDesc;

enum : uint16_t {
  kIidViewInterface = 12,
  kIidDropTarget = 10,
  kIidWindowContext = 45,
};

// View kinds of the window sets and the show-view messages.
enum eViewKind : uint32_t {
  kViewErrors = 1,
  kViewMembers = 2,
  kViewSource = 6,
  kViewClassEditor = 7,
  kViewHierarchy = 8,
  kViewProject = 9,
  kViewImplementors = 10,
  kViewSearch = 11,
  kViewText = 12,
};

// The creation record of a view, four 32-bit words.
struct sViewRecord {
  uint32_t reserved;
  uint32_t floating;  // 1: the window is made inside a popup frame
  uint32_t kind;      // eViewKind
  uint32_t placement;
};
static_assert(sizeof(sViewRecord) == 16, "four 32-bit words");

// ---- agent messages ----

// Sent down a view once it is linked under its source or host.
class cConnectMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cConnectMsg)
 public:
  uint32_t refresh = 1;
};

// Asks the views whether they may close; a handler that refuses clears the word.
class cQueryCloseMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cQueryCloseMsg)
 public:
  uint32_t mayClose = 1;
};

// The base of the command messages.
class cCommandMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cCommandMsg)
 public:
  uint32_t word = 0;
};

// Asks up a view's agent chain for the object the view shows: the agent that has it stores it,
// with a reference added, and answers 1.
class cSubjectRequestMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cSubjectRequestMsg)
 public:
  iUnknown* subject = nullptr;
};

// A query that finds the agent to carry out a command: every agent able to serve it offers itself
// with a priority; the highest wins when it is alone at that priority.
class cQueryMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cQueryMsg)
 public:
  void Offer(cAgent* agent, int32_t priority);
  // The answer when exactly one agent offered the best priority, else null.
  cAgent* GetAnswer() const { return ties == 1 ? answer : nullptr; }
  // Sends this message down from the answer; answers the agent or null.
  cAgent* SendToAnswer();

  cAgent* answer = nullptr;
  int32_t ties = 0;
  int32_t best = 0;
};

class PlugView;

// The seven request words of a show-view message.
struct sShowViewRequest {
  uint32_t createNew;
  uint32_t existingOnly;
  uint32_t mode;   // 0 show and activate, 1 show without activating, 2 do not show
  uint32_t flags;  // bit 0: rectangle for a new window; bit 1: an existing window moves there
  RECT* rect;      // screen coordinates; right and bottom both 0: a position only
  PlugView* answer;
  uint32_t status;  // 0 nothing done, 1 created, 2 an existing view answered
};

class cShowViewMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cShowViewMsg)
 public:
  void SetRequest(const sShowViewRequest& r) {
    createNew = r.createNew;
    existingOnly = r.existingOnly;
    mode = r.mode;
    flags = r.flags;
    rect = r.rect;
    answer = r.answer;
    status = r.status;
  }
  uint32_t createNew = 0;
  uint32_t existingOnly = 0;
  uint32_t mode = 0;
  uint32_t flags = 0;
  RECT* rect = nullptr;
  PlugView* answer = nullptr;
  uint32_t status = 0;
  uint16_t kind = 0;
};

// A show-view message for the text view of a file.
class cShowSourceMsg : public cShowViewMsg {
  QUILL_DECLARE_MSG_CLASS(cShowSourceMsg)
 public:
  cShowSourceMsg() { kind = kViewText; }
  const cFileSpec* file = nullptr;
};

// ---- views ----

// The view interface (id 12), the second base of a view.
struct iViewInterface : iUnknown {
  virtual void GetViewRecord(sViewRecord* out) = 0;
  virtual int32_t SetHostFrame(iUnknown* host) = 0;
};

// The module-wide activation counter (incremented before each activation).
uint32_t PlugViewActivationCounter();

class PlugView : public cAgent {
 public:
  PlugView();
  ~PlugView() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }

  virtual void GetViewRecord(sViewRecord* out);                // 5
  virtual int32_t SetHostFrame(iUnknown* host);                 // 6
  virtual void Refresh(int) {}                                  // 7
  virtual void SetStatusAccessory(cStatusAccessory* accessory) { m_accessory = accessory; }  // 8
  virtual uint32_t GetMenuId();                                 // 9
  virtual uint32_t GetToolbarId();                              // 10
  virtual int WantsDeferredActivation() { return 0; }           // 11
  virtual int CursorOperation() { return 0; }                   // 12
  virtual int QueryActivate();                                  // 13
  virtual void BeforeActivation() {}                            // 14
  virtual void VisibilityChanged(int) {}                        // 15
  virtual int CreateNormal(HWND parent);                        // 16: the concrete view's window
  virtual int CreateFloating(HWND parent);                      // 17
  virtual void OnFirstConnect() {}                              // 18

  // Answers non-zero on failure.
  int Init(HWND parent, const sViewRecord* record);
  void AttachWindow(HWND window);
  void DetachWindow();
  void UnregisterWindow();
  void Show(int activate);
  BOOL MoveTo(const RECT& r, int repaint);
  int IsVisible() const;
  void BringToFront();
  void TrackContextMenu(POINT screen, const RECT* exclude);
  void OnActivateView(int active);
  // A command message of the view's frame, handed to the executor's command slot with its extra
  // data and handler information whole (a cCmdUI for the state query).
  uint32_t ExecuteVerb(uint32_t id, int code, void* extra, void* handlerInfo);
  void CreateWindowContext(HWND window);
  // The object the view shows (a cSubjectRequestMsg sent up its agent chain), with a reference
  // added, or null.
  iUnknown* RequestSubject();
  void SetStatusField(const char* text, int index);
  void SetTitle(const char* text);
  void SetStatusText(const char* text);

  int OnConnect(cAgentMessage* msg);
  int OnShowView(cAgentMessage* msg);
  int OnVerbRequest(cAgentMessage*) { return 0; }

  HWND GetWindow() const { return m_window; }
  // The plug-in window manager (interface 44) the view registers its window with and drags through.
  struct iPlugInWindows* WindowManager() const { return m_windowManager; }
  cStatusAccessory* Accessory() const { return m_accessory; }
  HWND GetFirstWindow() const { return m_firstWindow; }
  HWND GetRegisteredWindow() const { return m_registered; }
  PlugViewDesc* GetDescriptor() const { return m_descriptor; }
  void SetDescriptor(PlugViewDesc* d) { m_descriptor = d; }
  const sViewRecord& Record() const { return m_record; }
  uint32_t ActivationStamp() const { return m_activation; }
  int IsConnected() const { return m_connected; }
  struct iWindowContext* WindowContext() const { return m_context; }
  iViewInterface* ViewInterface() { return &m_iface; }
  // Whether the view destroys its window when it is destroyed.
  void SetOwnsWindow(int owns) { m_ownsWindow = owns; }
  // The menu resource of the context menu (0: none).
  void SetMenuId(uint32_t id) { m_menuId = id; }

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  class cInterface final : public iViewInterface {
   public:
    explicit cInterface(PlugView* view) : m_view(view) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return m_view->QueryInterface(id, out); }
    uint32_t AddRef() override { return m_view->AddRef(); }
    uint32_t Release() override { return m_view->Release(); }
    void GetViewRecord(sViewRecord* out) override { m_view->GetViewRecord(out); }
    int32_t SetHostFrame(iUnknown* host) override { return m_view->SetHostFrame(host); }

   private:
    PlugView* m_view;
  };

  cInterface m_iface{this};
  cStatusAccessory* m_accessory = nullptr;
  iExecutor* m_executor = nullptr;
  iKeyStates* m_keyStates = nullptr;
  int m_connected = 0;
  PlugViewDesc* m_descriptor = nullptr;
  struct iPlugInWindows* m_windowManager = nullptr;
  struct iWindowContext* m_context = nullptr;
  iUnknown* m_host = nullptr;
  HWND m_window = nullptr;
  HWND m_firstWindow = nullptr;
  sViewRecord m_record{};
  uint32_t m_menuId = 0;
  uint32_t m_activation = 0;
  int m_ownsWindow = 1;
  HWND m_registered = nullptr;
};

// Makes the popup frame that holds a floating view (the popup frames set it; without one,
// floating creation fails). Answers the frame window.
using tPopupFrameFactory = HWND (*)(PlugView* view, HWND parent);
// Finishes the frame once the view's window exists inside it (takes the window, lays the frame
// out, subclasses the windows inside it); without one the frame is only told to lay out.
using tPopupFrameFinish = void (*)(HWND frame, HWND viewWindow);
void SetPopupFrameFactory(tPopupFrameFactory factory, tPopupFrameFinish finish = nullptr);

// A view descriptor: one per view kind, linked at the front of the global list when constructed.
class PlugViewDesc {
 public:
  PlugViewDesc(const char* name, uint32_t menuId, uint32_t iconId, uint32_t toolbarId, const char* keyContext,
               uint32_t helpContext);
  virtual ~PlugViewDesc();
  PlugViewDesc(const PlugViewDesc&) = delete;
  PlugViewDesc& operator=(const PlugViewDesc&) = delete;

  // With check non-zero and a precondition failing, reports the failure and answers null;
  // otherwise a new view of the kind with this descriptor attached.
  virtual PlugView* Create(int check) = 0;
  virtual int CheckPrecondition() { return 0; }
  virtual void ReportCreateFailure(int reason);

  static PlugViewDesc* First();
  PlugViewDesc* Next() const { return m_next; }
  static PlugViewDesc* Find(const char* name);
  PlugView* CreateView(HWND parent, const sViewRecord* record);
  PlugView* CreateLinked(cAgent* source);
  void AttachTo(PlugView* view) { view->SetDescriptor(this); }
  // The text ReportCreateFailure shows (empty for reason 0).
  cStr FailureText(int reason) const;

  const cStr& Name() const { return m_name; }
  const cStr& KeyContext() const { return m_keyContext; }
  uint32_t IconId() const { return m_iconId; }
  uint32_t MenuId() const { return m_menuId; }
  uint32_t ToolbarId() const { return m_toolbarId; }
  uint32_t HelpContext() const { return m_helpContext; }

 private:
  cStr m_name;
  cStr m_keyContext;
  uint32_t m_iconId;
  uint32_t m_menuId;
  uint32_t m_toolbarId;
  uint32_t m_helpContext;
  PlugViewDesc* m_next;
};

// A descriptor whose views are made by a function (the views of other subsystems register theirs
// this way).
class cPlugViewDescOf : public PlugViewDesc {
 public:
  using tMaker = PlugView* (*)();
  cPlugViewDescOf(const char* name, uint32_t menuId, uint32_t iconId, uint32_t toolbarId, const char* keyContext,
                  uint32_t helpContext, tMaker maker)
      : PlugViewDesc(name, menuId, iconId, toolbarId, keyContext, helpContext), m_maker(maker) {}
  PlugView* Create(int check) override;

 private:
  tMaker m_maker;
};
