// The property window, its pages and tab container, the ID field and the page dialog, in this
// test program's own windows (pages from its resources, the ID manager's texts from the library).
#include <gtest/gtest.h>

#include <appfw/appfw.h>

#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../../tools/benchdoc.h"
#include "pftest.h"
#include "tagbook/propwnd.h"
#include "tagbook/tagbook.h"
#include "testitem.h"

namespace {

std::string WtRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An item whose ID the tests watch; SetResourceID takes the ID as editors do (a reference and a
// use), and the calls are counted.
class TestObject : public tbtest::Item {
 public:
  TestObject() { caption = "Edit A"; }
  ~TestObject() { Take(nullptr); }
  void Take(RE_IResourceID* next) {
    if (next == id) return;
    if (id != nullptr) {
      id->RemoveUser(this);
      id->Release();
    }
    id = next;
    if (id != nullptr) {
      id->AddRef();
      id->AddUser(this);
    }
  }
  HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* next) override {
    ++m_nSets;
    Take(next);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override {
    ++m_nReturns;
    return S_OK;
  }

  int m_nSets = 0;
  int m_nReturns = 0;
};

// A page counting its saves and destructions; `refuse` fails its data exchange when saving.
class CountingPage : public RE_CStdPropertyPage {
 public:
  CountingPage(UINT templateID, UINT captionID) : RE_CStdPropertyPage(templateID, captionID) {}
  void DestroyPage() override {
    if (m_hWnd != nullptr) ++destroyed;
    RE_CStdPropertyPage::DestroyPage();
  }
  int destroyed = 0;
  int saved = 0;
  bool refuse = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    if (!pDX->m_bSaveAndValidate) return;
    ++saved;
    if (refuse) pDX->Fail();
  }
};

// The owner, a property window beside it, a dictionary with IDC_EDIT1 (the last Control value
// handed out) and an object using it.
struct Fixture {
  CWnd owner;
  CPropertyWindow* window = nullptr;
  RE_CBenchDocument doc;
  TestObject object;
  std::string boxes;
  pftest::TempDir dir;

  Fixture() {
    RE_InitIDManager();
    boxes = dir.host("boxes.log");
    setenv("PF_MSGBOX_LOG", boxes.c_str(), 1);
    EXPECT_TRUE(owner.CreateEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 50, 300, 250, nullptr, nullptr));
    window = new CPropertyWindow(&owner);
    RE_CreateResourceIDDictionary(TRUE, &doc.m_pDictionary);
    object.Take(doc.m_pDictionary->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr));
  }
  ~Fixture() {
    delete window;
    object.Take(nullptr);
    doc.m_pDictionary->Release();
    owner.DestroyWindow();
    unsetenv("PF_MSGBOX_LOG");
  }
  std::string Boxes() { return WtRead(boxes); }
  std::string IDName() {
    if (object.id == nullptr) return "(none)";
    char* name = nullptr;
    object.id->GetName(&name);
    std::string s = name;
    CoTaskMemFree(name);
    return s;
  }
};

std::string WtText(HWND w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

TEST(PropertyWindow, OpensBesideItsOwnerAndClearsItsPagesOncePerState) {
  CountingPage page(900, 910);  // pages outlive the window that shows them
  Fixture f;
  CRect owner, window;
  f.owner.GetWindowRect(&owner);
  f.window->GetWindowRect(&window);
  EXPECT_EQ(window.left, owner.right + 5);
  EXPECT_EQ(window.top, owner.top);
  EXPECT_EQ(f.window->GetState(), CPropertyWindow::kNoSelection);
  EXPECT_EQ(std::string(f.window->GetCaption()), "No selection");
  EXPECT_FALSE(f.window->IsVisible());

  f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, 0);
  f.window->AddPage(page.GetPageInterface());
  EXPECT_EQ(std::string(f.window->GetCaption()), "Properties: Edit A");
  EXPECT_TRUE(f.window->IsVisible());  // the first page shows it
  EXPECT_TRUE(f.window->HasPage(page.GetPageInterface()));
  ASSERT_NE(f.window->GetIDField(), nullptr);
  EXPECT_EQ(WtText(GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID)), "IDC_EDIT1");

  f.window->SetMultipleSelection();
  f.window->SetMultipleSelection();
  EXPECT_EQ(page.destroyed, 1);
  EXPECT_EQ(std::string(f.window->GetCaption()), "Multiple selection");
  EXPECT_EQ(f.window->GetIDField(), nullptr);
  EXPECT_EQ(f.window->GetPropertyObject(), nullptr);
  f.window->SetNoSelection();
  EXPECT_EQ(std::string(f.window->GetCaption()), "No selection");
  EXPECT_EQ(f.window->GetState(), CPropertyWindow::kNoSelection);
}

TEST(PropertyWindow, TheIDFieldTurnsTypedTextIntoTheObjectsID) {
  struct Case {
    const char* text;
    DWORD flags;
    const char* box;   // the stop message, or "" when the text is taken
    const char* name;  // the object's ID afterwards
  } cases[] = {
      {"  IDC_OK  ", 0, "", "IDC_OK"},
      {"", 0, "You cannot leave the resource ID field empty.", "IDC_EDIT1"},
      {"[none]", 0, "You cannot enter the [None] resource ID for this resource.", "IDC_EDIT1"},
      {"[NONE]", RE_PROP_NONEALLOWED, "", "(none)"},
      {"a-b", 0, "Symbol name contains illegal characters.", "IDC_EDIT1"},
      {"IDC_NEW", 0, "", "IDC_NEW"},
  };
  for (const Case& c : cases) {
    CountingPage page(900, 910);
    Fixture f;
    f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, c.flags);
    f.window->AddPage(page.GetPageInterface());
    HWND combo = GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID);
    SetWindowTextA(combo, c.text);
    SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(RE_IDC_RESOURCEID, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
    const BOOL ok = f.window->ValidateIDField();
    EXPECT_EQ(ok, *c.box == '\0') << c.text;
    EXPECT_EQ(f.IDName(), c.name) << c.text;
    if (*c.box != '\0') {
      EXPECT_NE(f.Boxes().find(c.box), std::string::npos) << c.text << ": " << f.Boxes();
      EXPECT_NE(f.Boxes().find("|10"), std::string::npos) << "a stop box: " << f.Boxes();  // MB_ICONSTOP
      // A rejected text is checked again when the field is next applied.
      EXPECT_TRUE(f.window->GetIDField()->IsChanged()) << c.text;
    } else {
      EXPECT_EQ(f.Boxes(), "") << c.text;
      EXPECT_EQ(f.doc.IsModified(), S_OK) << c.text;
    }
  }
  // IDC_NEW, typed for an object whose ID was the last Control value handed out, keeps the value.
  CountingPage page(900, 910);
  Fixture f;
  const LONG value = f.object.id->GetValue();
  f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, 0);
  f.window->AddPage(page.GetPageInterface());
  HWND combo = GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID);
  SetWindowTextA(combo, "IDC_NEW");
  SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(RE_IDC_RESOURCEID, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
  ASSERT_TRUE(f.window->ValidateIDField());
  EXPECT_EQ(f.object.id->GetValue(), value);
  EXPECT_EQ(WtText(combo), "IDC_NEW");
}

TEST(PropertyWindow, NoIDAppliesShowsNAAndValidatesNothing) {
  CountingPage page(900, 910);
  Fixture f;
  f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, RE_PROP_NOID);
  f.window->AddPage(page.GetPageInterface());
  HWND combo = GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID);
  EXPECT_EQ(WtText(combo), "N/A");
  EXPECT_FALSE(IsWindowEnabled(combo));
  EXPECT_TRUE(f.window->ValidateIDField());
  EXPECT_EQ(f.object.m_nSets, 0);
  // Show-only: the ID, disabled.
  f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, RE_PROP_IDREADONLY);
  f.window->AddPage(page.GetPageInterface());
  combo = GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID);
  EXPECT_EQ(WtText(combo), "IDC_EDIT1");
  EXPECT_FALSE(IsWindowEnabled(combo));
}

TEST(PropertyWindow, EnterAppliesThePageUnlessRepeatingLockedOrHeldBack) {
  CountingPage page(900, 910);
  Fixture f;
  f.window->SetObject(&f.doc, &f.object, 901, RE_IDC_RESOURCEID, 0);
  f.window->AddPage(page.GetPageInterface());
  HWND edit = GetDlgItem(page.m_hWnd, 901);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  auto enter = [&](LPARAM lParam) {
    MSG msg{edit, WM_KEYDOWN, VK_RETURN, lParam, 0, {0, 0}};
    return f.window->PreTranslateMessage(&msg);
  };
  EXPECT_TRUE(enter(1));
  EXPECT_EQ(page.saved, 1);
  EXPECT_EQ(f.object.m_nReturns, 1);
  EXPECT_FALSE(enter(1 | 0x40000000));  // held down: a repeat
  EXPECT_EQ(page.saved, 1);
  ASSERT_TRUE(f.window->Lock());
  EXPECT_FALSE(f.window->Lock());
  EXPECT_FALSE(enter(1));
  EXPECT_EQ(f.window->ConfirmActivation(f.owner.m_hWnd), MA_NOACTIVATEANDEAT);
  f.window->Unlock();
  EXPECT_FALSE(f.window->EnableUpdates(FALSE));
  EXPECT_FALSE(enter(1));
  EXPECT_TRUE(f.window->EnableUpdates(TRUE));
  // A page that refuses keeps the user: no focus returned, the click elsewhere eaten.
  page.refuse = true;
  EXPECT_TRUE(enter(1));
  EXPECT_EQ(f.object.m_nReturns, 1);
  SetFocus(edit);
  EXPECT_EQ(f.window->ConfirmActivation(f.owner.m_hWnd), MA_NOACTIVATEANDEAT);
  page.refuse = false;
  SetFocus(edit);
  EXPECT_EQ(f.window->ConfirmActivation(f.owner.m_hWnd), 0);
}

TEST(PropertyWindow, TypingGoesToTheFirstPageWithTheFocusControl) {
  CountingPage first(900, 910), second(901, 911);
  Fixture f;
  f.window->SetObject(&f.doc, &f.object, 902, RE_IDC_RESOURCEID, 0);
  f.window->AddPage(first.GetPageInterface());
  f.window->AddPage(second.GetPageInterface());
  HWND edit = GetDlgItem(second.m_hWnd, 902);
  SetWindowTextA(edit, "old");
  f.window->TypeIntoFocusField('x');
  EXPECT_EQ(f.window->GetCurrentPage(), second.GetPageInterface());
  EXPECT_EQ(WtText(edit), "x");
  // No page has the control: nothing happens.
  f.window->SetObject(&f.doc, &f.object, 999, RE_IDC_RESOURCEID, 0);
  f.window->AddPage(first.GetPageInterface());
  f.window->TypeIntoFocusField('y');
  EXPECT_EQ(f.window->GetCurrentPage(), first.GetPageInterface());
  f.window->SelectPageByCaption("&General");
  EXPECT_EQ(f.window->GetCurrentPage(), first.GetPageInterface());
}

TEST(Rolodex, TabsAreEquallyWideAndTheCurrentOneOverlapsItsNeighbours) {
  CountingPage a(900, 910), b(901, 911), c(901, 912);
  Fixture f;
  f.window->SetObject(&f.doc, &f.object, 0, 0, 0);
  for (CountingPage* p : {&a, &b, &c}) f.window->AddPage(p->GetPageInterface());
  CRolodex* tabs = f.window->GetRolodex();
  ASSERT_EQ(tabs->GetPageCount(), 3);
  const int w = 10 * LOWORD(GetDialogBaseUnits());
  const CRect first = tabs->GetTabRect(0), second = tabs->GetTabRect(1), third = tabs->GetTabRect(2);
  EXPECT_EQ(first.Width(), w + 4);  // the current tab: 2 pixels wider on each side
  EXPECT_EQ(first.top, tabs->GetTabStrip().top);
  EXPECT_EQ(second.Width(), w);
  EXPECT_EQ(third.Width(), w);
  EXPECT_EQ(second.left, tabs->GetTabStrip().left + w + 2);
  EXPECT_EQ(first.right - second.left, 2);
  EXPECT_EQ(second.top, tabs->GetTabStrip().top + 2);
  // The pages fill the framed area below the strip.
  CRect area = tabs->GetPageArea();
  CRect page;
  GetWindowRect(a.m_hWnd, &page);
  tabs->ScreenToClient(&page);
  EXPECT_EQ(page, area);

  // A click on a disabled page's tab keeps the current page; on an enabled one it selects it.
  b.EnablePage(FALSE);
  CPoint mid = second.CenterPoint();
  tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mid.x, mid.y));
  EXPECT_EQ(tabs->GetCurrentPage(), a.GetPageInterface());
  mid = third.CenterPoint();
  tabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mid.x, mid.y));
  EXPECT_EQ(tabs->GetCurrentPage(), c.GetPageInterface());
  EXPECT_EQ(a.saved, 1);  // left through the window's apply
  // A page that does not save keeps its place.
  c.refuse = true;
  EXPECT_FALSE(tabs->SelectPage(a.GetPageInterface(), FALSE));
  EXPECT_EQ(tabs->GetCurrentPage(), c.GetPageInterface());
}

TEST(Rolodex, AComboBoxIsAsTallAsItsDroppedDownList) {
  CountingPage page(900, 910);
  Fixture f;
  f.window->SetObject(&f.doc, &f.object, 0, 0, 0);
  f.window->AddPage(page.GetPageInterface());
  HWND combo = GetDlgItem(page.m_hWnd, RE_IDC_RESOURCEID);
  CRect dropped;
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The same template as a plain dialog: the list drops as far.
  HWND plain = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(900), f.owner.m_hWnd, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  CRect expected;
  SendMessageA(GetDlgItem(plain, RE_IDC_RESOURCEID), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&expected));
  DestroyWindow(plain);
  EXPECT_EQ(dropped.Height(), expected.Height());
  EXPECT_GT(dropped.Height(), 100);
  char caption[16] = {};
  page.GetPageInterface()->GetCaption(caption, 5);
  EXPECT_EQ(std::string(caption), "&Gen");  // cut to the length less one
  EXPECT_EQ(page.GetPageInterface()->GetHelpID(), 900u);
}

// The page dialog's keys, on a dialog made without its loop.
class TestPageDialog : public CPropertyPageDialog {
 public:
  TestPageDialog() : CPropertyPageDialog(902, nullptr) {}
  BOOL Filter(MSG* msg) { return FilterMessage(msg); }
};

TEST(PageDialog, AltAndTheMarkedLetterSelectsAPageFromAnywhere) {
  RE_InitIDManager();
  CountingPage general(900, 910), second(901, 911);
  TestPageDialog dialog;
  ASSERT_TRUE(dialog.Create(902, nullptr));
  dialog.AddPage(general.GetPageInterface());
  dialog.AddPage(second.GetPageInterface());
  CRolodex* tabs = dialog.GetRolodex();
  ASSERT_NE(tabs, nullptr);
  HWND inGeneral = GetDlgItem(general.m_hWnd, 901);
  MSG altS{inGeneral, WM_SYSKEYDOWN, 'S', 0, 0, {0, 0}};
  EXPECT_TRUE(dialog.Filter(&altS));
  EXPECT_EQ(tabs->GetCurrentPage(), second.GetPageInterface());
  MSG altG{GetDlgItem(second.m_hWnd, 902), WM_SYSKEYDOWN, 'G', 0, 0, {0, 0}};
  EXPECT_TRUE(dialog.Filter(&altG));
  EXPECT_EQ(tabs->GetCurrentPage(), general.GetPageInterface());
  EXPECT_TRUE(dialog.Filter(&altG));  // the current page's letter is only taken
  EXPECT_EQ(tabs->GetCurrentPage(), general.GetPageInterface());
  // Enter clicks the page's default button.
  MSG enter{inGeneral, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(dialog.Filter(&enter));
  MSG posted{};
  bool clicked = false;
  while (PeekMessageA(&posted, general.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    clicked = clicked || LOWORD(posted.wParam) == 905;
  EXPECT_TRUE(clicked);
  dialog.DestroyWindow();
  EXPECT_EQ(general.m_hWnd, nullptr);  // the pages go with the dialog
}

TEST(SourceFileList, OneFileIsChosenWithoutTheDialog) {
  RE_ISourceFileList* list = nullptr;
  ASSERT_EQ(RE_CreateSourceFileList(&list), S_OK);
  RE_ISourceFile* chosen = reinterpret_cast<RE_ISourceFile*>(1);
  EXPECT_EQ(list->ChooseFile(&chosen, 0), S_OK);
  EXPECT_EQ(chosen, nullptr);
  RE_ISourceFile* file = nullptr;
  RE_CreateSourceFile(list, "res.h", FALSE, FALSE, &file);
  EXPECT_EQ(list->ChooseFile(&chosen, 0), S_OK);
  EXPECT_EQ(chosen, file);
  list->ReleaseAll();
  list->Release();
}


// ---- The library's resources compiled by another resource compiler ----

// The entries of a 32-bit .RES file: (type, name) numbers to data, for entries named by number.
std::map<std::pair<int, int>, std::string> WtResEntries(const std::string& bytes) {
  std::map<std::pair<int, int>, std::string> entries;
  size_t at = 0;
  auto u32 = [&](size_t p) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[p])) |
                                    static_cast<uint32_t>(static_cast<unsigned char>(bytes[p + 1])) << 8 |
                                    static_cast<uint32_t>(static_cast<unsigned char>(bytes[p + 2])) << 16 |
                                    static_cast<uint32_t>(static_cast<unsigned char>(bytes[p + 3])) << 24; };
  while (at + 32 <= bytes.size()) {
    const uint32_t dataSize = u32(at), headerSize = u32(at + 4);
    if (headerSize < 24 || at + headerSize + dataSize > bytes.size()) break;
    const uint32_t type = u32(at + 8), name = u32(at + 12);
    // Numbered type and name: 0xFFFF and the number each.
    if ((type & 0xFFFF) == 0xFFFF && (name & 0xFFFF) == 0xFFFF)
      entries[{static_cast<int>(type >> 16), static_cast<int>(name >> 16)}] = bytes.substr(at + headerSize, dataSize);
    at += headerSize + dataSize;
    at = (at + 3) & ~static_cast<size_t>(3);
  }
  return entries;
}

TEST(TagbookResources, DialogsAndStringsCompileAsTheOtherCompilerCompilesThem) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  // "--" ends the options: a path that begins with "/c" would read as one.
  pftest::RunResult rc = pftest::Run({"llvm-rc-14", "/I", TAGBOOK_PLATFORM_INCLUDE, "/FO", dir.host("other.res"), "--", TAGBOOK_RC});
  ASSERT_TRUE(rc.ok()) << rc.out;
  auto ours = WtResEntries(WtRead(TAGBOOK_RES));
  auto theirs = WtResEntries(WtRead(dir.host("other.res")));
  int dialogs = 0, strings = 0;
  for (const auto& [key, data] : theirs) {
    if (key.first != 5 && key.first != 6) continue;
    (key.first == 5 ? dialogs : strings)++;
    ASSERT_TRUE(ours.count(key)) << "type " << key.first << " name " << key.second;
    EXPECT_EQ(ours[key], data) << "type " << key.first << " name " << key.second;
  }
  EXPECT_EQ(dialogs, 6);  // 2800, 2805, 2809-2812
  EXPECT_GE(strings, 2);
}

}  // namespace
