// The dialog editor's model: style names, control kinds, the binary forms with the appendix of
// initialisation records, the script statements, the editor's streams, the document's rules, the
// plug-in as the test host drives it, and the resource compilers as oracles.
#include <gtest/gtest.h>
#include <pffuzz.h>
#include <pftest.h>

#include <fstream>
#include <iterator>

#include "paneler/archive.h"
#include "pfi/hostkit.h"
#include "paneler/document.h"
#include "paneler/script.h"
#include "paneler/transfer.h"
#include "styledefines.h"

int PfFuzzPanelerDialog(const uint8_t* data, size_t size);

using namespace paneler;

namespace {

struct RecordingSite : RE_IResourceItemSite {
  std::string platform = "32";
  std::vector<std::string> boxes;
  int extendedRequests = 0;
  std::map<std::string, int> profile;
  bool Is32Bit() override { return platform != "16"; }
  bool IsExtendedFormat() override { return platform == "ext"; }
  void RequireExtendedFormat() override { ++extendedRequests; }
  std::string GetMemoryFlagsText() override { return ""; }
  std::string GetResourceName() override { return "IDD_TEST"; }
  void ShowMessage(unsigned id, const std::string& text) override {
    boxes.push_back(std::to_string(id) + ": " + text);
  }
  int GetProfileValue(const char* s, const char* k, int d) override {
    auto it = profile.find(std::string(s) + "." + k);
    return it == profile.end() ? d : it->second;
  }
  void WriteProfileValue(const char* s, const char* k, int v) override { profile[std::string(s) + "." + k] = v; }
};

using Bytes = std::vector<uint8_t>;

Bytes ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A control added to a document with the given style, text and rectangle.
CDialogItem* Add(CDialogDoc& doc, int tool, uint32_t style, const std::string& text, DlgRect rect,
                 std::optional<ResourceId> id = std::nullopt) {
  CDialogItem* item = doc.AddControl(tool);
  item->SetStyle(style);
  item->SetText(text);
  item->SetRect(rect);
  if (id) item->SetIDObject(*id);
  return item;
}

// The line of the first control in a script.
std::string ControlLine(const std::string& script) {
  size_t begin = script.find("BEGIN\r\n") + 7;
  return script.substr(begin, script.find("\r\n", begin) - begin);
}

// ---------------------------------------------------------------------------------------------
// Style names

TEST(StyleNames, TableRulesGiveTheScriptsFields) {
  struct Case {
    uint32_t style;
    const StyleTableEntry* table;
    bool common;
    const char* expected;
  } cases[] = {
      // WS_VISIBLE is implied; its absence prints NOT.
      {0x10010001, kPushButtonStyles, true, "BS_DEFPUSHBUTTON | WS_TABSTOP"},
      {0x00000001, kPushButtonStyles, true, "BS_DEFPUSHBUTTON | NOT WS_VISIBLE"},
      {0x10000000, kPushButtonStyles, true, "0"},
      // BS_OWNERDRAW (0xB) comes before BS_DEFPUSHBUTTON and takes its bit.
      {0x1000000B, kPushButtonStyles, true, "BS_OWNERDRAW"},
      // A group member named "0" is not printed; the others are.
      {0x10000000, kListBoxStyles, true, "0"},
      {0x10000018, kListBoxStyles, true, "LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL"},
      {0x10000003, kComboBoxStyles, true, "CBS_DROPDOWNLIST"},
      // Unknown bits end as one hexadecimal rest, never after a leading "0".
      {0x10000000 | 0x00004000, kUserStyles, true, "0x00004000"},
      {0x00004000, kUserStyles, true, "NOT WS_VISIBLE | 0x00004000"},
      // Names of value 0 outside a group are always printed.
      {0x10000000, kHScrollStyles, true, "SBS_HORZ"},
      {0x10000000, kListViewStyles, true, "0"},
      {0x10800000, kListViewStyles, true, "WS_BORDER | 0"},
      // A group value no member names stays as hexadecimal rather than vanishing.
      {0x10000030, kListBoxStyles, true, "0x00000030"},
      // The dialog table: no common table, WS_CAPTION before WS_BORDER, the window-kind group.
      {0x80C80080, kDialogStyles, false, "DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_POPUP"},
      {0x00800004, kDialogStyles, false, "0x0004 | WS_BORDER | WS_OVERLAPPED"},
      {0x40000000, kDialogStyles, false, "WS_CHILD"},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleNames(c.style, c.table, c.common), c.expected) << std::hex << c.style;
  EXPECT_EQ(ExStyleNames(0x00000209), "WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | 0x00000200");
}

TEST(StyleNames, GroupMasksComeFromTheMembers) {
  uint32_t mask;
  bool zero;
  const StyleTableEntry* header = kComboBoxStyles;
  while (header->kind != kStyleOptionGroup) ++header;
  EXPECT_EQ(GetGroupMask(header, mask, zero), 3);  // owner-draw: fixed, variable, none
  EXPECT_EQ(mask, 0x30u);
  EXPECT_TRUE(zero);
  EXPECT_EQ(header->bits >> 16, 12090u);
}

// ---------------------------------------------------------------------------------------------
// Control kinds

TEST(ControlKinds, RecordsAreRecognisedByClassAndType) {
  struct Case {
    uint8_t classByte;
    const char* className;
    uint32_t style;
    int tool;  // 0: unknown
  } cases[] = {
      {0x80, "", 0x0B, 13006}, {0x80, "", 0x07, 13005}, {0x80, "", 0x08, 0},     {0x80, "", 0x01, 13006},
      {0x80, "", 0x06, 13007}, {0x80, "", 0x09, 13008}, {0x82, "", 0x0D, 0},     {0x82, "", 0x03, 13002},
      {0x82, "", 0x09, 13002}, {0x82, "", 0x0C, 13003}, {0x81, "", 0x00, 13004}, {0x83, "", 0, 13009},
      {0x85, "", 0, 13010},    {0x84, "", 1, 13011},    {0x84, "", 2, 13012},    {0, "sysanimate32", 0, 13013},
      {0, "SYSTABCONTROL32", 0, 13014}, {0, "msctls_updown32", 0, 13020}, {0, "Button", 1, 13021},
      {0, "MyClass", 0, 13021},
  };
  for (const Case& c : cases) {
    ControlRecord r;
    r.classByte = c.classByte;
    r.className = c.className;
    r.style = c.style;
    const CControlTemplate* t = FindTemplate(r);
    EXPECT_EQ(t ? ToolOfTemplate(t) : 0, c.tool) << int(c.classByte) << " " << c.className << " " << c.style;
  }
  EXPECT_FALSE(DialogTemplate()->Matches(ControlRecord{}));
}

TEST(ControlKinds, DefaultsOfTheKinds) {
  std::string cls, text, symbol;
  uint32_t style;
  int value, cx, cy;
  bool pixels;
  const CControlTemplate* list = TemplateForTool(13009);
  list->GetCreateInfo(cls, text, style);
  list->GetDefaultID(symbol, value);
  list->GetDefaultSize(cx, cy, pixels);
  EXPECT_EQ(cls, "Listbox");
  EXPECT_EQ(style, 0x40A10103u);
  EXPECT_EQ(symbol, "IDC_LISTBOX");
  EXPECT_EQ(value, 0);
  EXPECT_EQ(cx * 100 + cy, 4840);
  EXPECT_FALSE(pixels);
  TemplateForTool(13002)->GetDefaultID(symbol, value);
  EXPECT_EQ(symbol, "IDC_STATIC");
  EXPECT_EQ(value, -1);
  TemplateForTool(13020)->GetDefaultSize(cx, cy, pixels);
  EXPECT_EQ(cx * 100 + cy, 1010);
  EXPECT_TRUE(pixels);
  EXPECT_EQ(TemplateForTool(13017)->GetKindName(), "Hotkey");
  EXPECT_EQ(TemplateForTool(13001), nullptr);
  // Past the standard tools come the custom-control templates a case of the program may have
  // installed (they stay for the program's life): the first of them, else nothing.
  const std::vector<CControlTemplate*> custom = CustomTemplates();
  EXPECT_EQ(TemplateForTool(13022), custom.empty() ? nullptr : custom.front());
}

// ---------------------------------------------------------------------------------------------
// Script statements

TEST(Script, ControlStatements) {
  struct Case {
    int tool;
    uint32_t style;
    const char* text;
    const char* expected;
  } cases[] = {
      {13006, 0x50010001, "OK", "    DEFPUSHBUTTON   \"OK\", IDOK, \t7,7,50,14, 0"},
      {13006, 0x50000001, "OK", "    CONTROL         \"OK\", IDOK, \"Button\", BS_DEFPUSHBUTTON, \t7,7,50,14"},
      {13006, 0x40010000, "Go", "    CONTROL         \"Go\", IDOK, \"Button\", NOT WS_VISIBLE | WS_TABSTOP, \t7,7,50,14"},
      {13003, 0x50020001, "Mid", "    CTEXT           \"Mid\", IDOK, \t7,7,50,14, SS_LEFT"},
      {13003, 0x50000001, "Mid", "    CONTROL         \"Mid\", IDOK, \"Static\", SS_CENTER, \t7,7,50,14"},
      {13004, 0x50010080, "", "    CONTROL         \"\", IDOK, \"Edit\", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, \t7,7,50,14"},
      {13004, 0x50810080, "", "    EDITTEXT        IDOK, \t7,7,50,14, ES_AUTOHSCROLL | ES_LEFT"},
      {13010, 0x50010003, "", "    COMBOBOX        IDOK, \t7,7,50,14, CBS_DROPDOWN | WS_TABSTOP"},
      {13010, 0x50010002, "", "    CONTROL         \"\", IDOK, \"Combobox\", CBS_DROPDOWN | WS_TABSTOP, \t7,7,50,14"},
      {13009, 0x50810001, "", "    LISTBOX         IDOK, \t7,7,50,14, WS_TABSTOP"},
      {13009, 0x50800001, "", "    LISTBOX         IDOK, \t7,7,50,14, 0"},
      {13005, 0x50000007, "G \"1\"", "    GROUPBOX        \"G \"\"1\"\"\", IDOK, \t7,7,50,14, 0"},
      {13007, 0x50010002, "C", "    CHECKBOX        \"C\", IDOK, \t7,7,50,14, 0"},
      {13008, 0x50010004, "R", "    RADIOBUTTON     \"R\", IDOK, \t7,7,50,14, 0"},
      {13012, 0x50000000, "", "    CONTROL         \"\", IDOK, \"ScrollBar\", SBS_HORZ, \t7,7,50,14"},
      {13021, 0x50004000, "U", "    CONTROL         \"U\", IDOK, \"ClassName\", 0x00004000, \t7,7,50,14"},
      {13003, 0x50020000, "a\tb\r\n\xe9\\", "    LTEXT           \"a\\tb\\n\\351\\\\\", IDOK, \t7,7,50,14, SS_LEFT"},
  };
  for (const Case& c : cases) {
    RecordingSite site;
    CDialogDoc doc(&site);
    doc.InitNewResource();
    Add(doc, c.tool, c.style, c.text, {7, 7, 57, 21}, ResourceId::Symbol("IDOK", 1));
    std::string script;
    doc.WriteScript(script);
    EXPECT_EQ(ControlLine(script), c.expected);
  }
}

TEST(Script, IconLayoutNamesTheImage) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* icon = Add(doc, 13002, 0x50000003, "", {1, 2, 21, 22});
  icon->SetImageIDObject(ResourceId::Symbol("IDI_APP", 300));
  CDialogItem* none = Add(doc, 13002, 0x50000003, "", {1, 2, 21, 22});
  none->SetImageIDObject(std::nullopt);
  std::string script;
  doc.WriteScript(script);
  EXPECT_NE(script.find("\r\n\tICON\tIDI_APP, IDC_STATIC, \t1,2,20,20\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\r\n\tICON\t\"\", IDC_STATIC, \t1,2,20,20\r\n"), std::string::npos) << script;
}

TEST(Script, DialogStatementAndCreationData) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* b = Add(doc, 13006, 0x50010001, "OK", {7, 7, 57, 21}, ResourceId::Symbol("IDOK", 1));
  b->CreationData().bytes() = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  b->SetHelpID(12);
  std::string script;
  doc.WriteScript(script);
  EXPECT_EQ(script,
            "IDD_TEST DIALOG \t10, 10, 186, 95\r\n"
            "STYLE DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_POPUP\r\n"
            "CAPTION \"Dialog\"\r\n"
            "FONT 8, \"MS Sans Serif\"\r\n"
            "BEGIN\r\n"
            "    DEFPUSHBUTTON   \"OK\", IDOK, \t7,7,50,14, 0\r\n"
            "    BEGIN\r\n"
            "        0x0201, 0x0403, 0x0605, 0x0807\r\n"
            "        \"\\x09\"\r\n"
            "    END\r\n"
            "END\r\n");

  // Extended: help IDs, the extended style field, the font's weight and italic state; no caption
  // without WS_DLGFRAME, a menu and a class.
  site.platform = "ext";
  doc.italic = true;
  doc.weight = 400;
  doc.use3D = false;
  doc.menuId = ResourceId::Symbol("IDR_MENU", 5);
  doc.dialogClass = "MyDlg";
  doc.items().GetDialogItem()->SetStyle(0x80880000);
  doc.items().GetDialogItem()->SetExStyle(0);
  b->CreationData().bytes().clear();
  b->SetExStyle(0x200);
  doc.WriteScript(script);
  EXPECT_EQ(script,
            "IDD_TEST DIALOGEX \t10, 10, 186, 95, 0\r\n"
            "STYLE WS_BORDER | WS_SYSMENU | WS_POPUP\r\n"
            "MENU IDR_MENU\r\n"
            "CLASS \"MyDlg\"\r\n"
            "FONT 8, \"MS Sans Serif\", 400, 1 /*TRUE*/, 0\r\n"
            "BEGIN\r\n"
            "    DEFPUSHBUTTON   \"OK\", IDOK, \t7,7,50,14, 0, 0x00000200, 12\r\n"
            "END\r\n");
  b->SetExStyle(0);
  doc.WriteScript(script);
  EXPECT_EQ(ControlLine(script), "    DEFPUSHBUTTON   \"OK\", IDOK, \t7,7,50,14, 0, 0, 12");
}

// ---------------------------------------------------------------------------------------------
// Initialisation data

CDialogItem* ComboWithChoices(CDialogDoc& doc) {
  CDialogItem* combo = Add(doc, 13010, 0x50210103, "", {5, 5, 53, 45}, ResourceId::Symbol("IDC_PICK", 1000));
  combo->InitData().AppendRecord(0x0403, "a", 2);
  combo->InitData().AppendRecord(0x0403, "b", 2);
  return combo;
}

TEST(InitData, AppendixTrailerAndStatement) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  ComboWithChoices(doc);
  Bytes data;
  doc.SaveToFile(data);
  Bytes dialogOnly;
  pf::ByteWriter w(dialogOnly);
  doc.WriteDialogTemplate(w, true, false, 0);
  const Bytes appendix = {0xE8, 0x03, 0x03, 0x04, 0x02, 0x00, 0x00, 0x00, 0x61, 0x00, 0xE8,
                          0x03, 0x03, 0x04, 0x02, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00};
  ASSERT_EQ(data.size(), dialogOnly.size() + appendix.size() + 12);
  EXPECT_TRUE(std::equal(dialogOnly.begin(), dialogOnly.end(), data.begin()));
  EXPECT_TRUE(std::equal(appendix.begin(), appendix.end(), data.begin() + dialogOnly.size()));
  pf::ByteReader trailer(data.data() + data.size() - 12, 12);
  EXPECT_EQ(trailer.U32(), dialogOnly.size());
  EXPECT_EQ(trailer.U32(), 0x16u);
  EXPECT_EQ(trailer.U32(), 0x73915461u);

  std::string script;
  doc.WriteScript(script);
  const char statement[] =
      "END\r\n\r\nIDD_TEST DLGINIT\r\nBEGIN\r\n\t// Control ID: IDC_PICK\r\n"
      "\t1000, 0x0403, 2, 0\r\n\t\t0x0061\r\n\t1000, 0x0403, 2, 0\r\n\t\t0x0062\r\n\t0\r\nEND\r\n";
  EXPECT_EQ(script.substr(script.size() - sizeof statement + 1), statement);

  // Loading the block separates the parts again.
  CDialogDoc back(&site);
  ASSERT_EQ(back.LoadFromFile(data, {}), 0);
  ASSERT_EQ(back.items().Controls().size(), 1u);
  uint32_t size;
  const uint8_t* first = back.items().Controls()[0]->GetInitDataEntry(0x0403, size);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), std::string("a", 2));
  Bytes again;
  back.SaveToFile(again);
  EXPECT_EQ(again, data);
  EXPECT_TRUE(site.boxes.empty());
}

TEST(InitData, WithoutChoicesNoAppendixAndNoTrailer) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  Add(doc, 13010, 0x50210103, "", {5, 5, 53, 45}, ResourceId::Number(1000));
  Bytes data, dialogOnly;
  doc.SaveToFile(data);
  pf::ByteWriter w(dialogOnly);
  doc.WriteDialogTemplate(w, true, false, 0);
  EXPECT_EQ(data, dialogOnly);
  std::string script;
  doc.WriteScript(script);
  EXPECT_EQ(script.find("DLGINIT"), std::string::npos);
}

TEST(InitData, BadAppendicesAreIgnoredWithOneMessage) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* combo = ComboWithChoices(doc);
  Bytes good;
  doc.SaveToFile(good);
  size_t dialogLength = good.size() - 12 - 22;

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool box;       // box 760 shown
    bool trailer;   // the trailer is recognised at all
  } cases[] = {
      {"record of 1025 bytes",
       [&](Bytes& b) {
         combo->InitData().bytes().clear();
         std::string big(1025, 'x');
         combo->InitData().AppendRecord(0x0403, big.data(), 1025);
         doc.SaveToFile(b);
         combo->InitData().bytes().clear();
       },
       true, true},
      {"unknown control", [&](Bytes& b) { b[dialogLength] = 0x99; }, true, true},
      {"terminator not 0", [&](Bytes& b) { b[dialogLength + 20] = 1; }, true, true},
      {"length past the appendix", [&](Bytes& b) { b[dialogLength + 4] = 0x40; }, true, true},
      {"wrong magic", [&](Bytes& b) { b[b.size() - 1] ^= 0xFF; }, false, false},
  };
  for (Case& c : cases) {
    Bytes data = good;
    c.damage(data);
    RecordingSite s2;
    CDialogDoc back(&s2);
    int hr = back.LoadFromFile(data, {});
    SCOPED_TRACE(c.name);
    if (!c.trailer) {
      // The block is read as a dialog only: it loads, with the appendix as unread tail bytes.
      EXPECT_EQ(hr, 0);
      EXPECT_TRUE(s2.boxes.empty());
      continue;
    }
    ASSERT_EQ(hr, 0);
    ASSERT_EQ(s2.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(s2.boxes[0].substr(0, 4), "760:");
    }
    ASSERT_EQ(back.items().Controls().size(), 1u);
    EXPECT_TRUE(back.items().Controls()[0]->InitData().empty());
  }
}

// ---------------------------------------------------------------------------------------------
// Binary forms

// A hand-built 16-bit dialog: a text, a default push button with 3 bytes of creation data and a
// user control (class byte below 0x80: the name's first character).
Bytes Dialog16() {
  Bytes b;
  pf::ByteWriter w(b);
  w.U32(0x80C00040);
  w.U8(3);
  for (int v : {1, 2, 100, 50}) w.U16(uint16_t(v));
  w.U8(0);
  w.U8(0);
  w.Bytes("Hi", 3);
  w.U16(8);
  w.Bytes("Helv", 5);
  for (int v : {5, 5, 40, 8, 0xFFFF}) w.U16(uint16_t(v));
  w.U32(0x50020000);
  w.U8(0x82);
  w.Bytes("Name", 5);
  w.U8(0);
  for (int v : {5, 20, 50, 14, 1}) w.U16(uint16_t(v));
  w.U32(0x50010001);
  w.U8(0x80);
  w.Bytes("OK", 3);
  w.U8(3);
  w.Bytes("\x01\x02\x03", 3);
  for (int v : {60, 20, 30, 10, 7}) w.U16(uint16_t(v));
  w.U32(0x50000000);
  w.Bytes("MyCls", 6);
  w.U8(0);
  w.U8(0);
  return b;
}

TEST(Binary, SixteenBitFormRoundTripsAndCutsCreationData) {
  RecordingSite site;
  site.platform = "16";
  CDialogDoc doc(&site);
  const Bytes original = Dialog16();
  ASSERT_EQ(doc.LoadFromFile(original, {}), 0);
  ASSERT_EQ(doc.items().Controls().size(), 3u);
  EXPECT_EQ(doc.items().Controls()[2]->GetClassName(), "MyCls");
  EXPECT_EQ(doc.weight, 700);
  Bytes saved;
  doc.SaveToFile(saved);
  EXPECT_EQ(saved, original);

  // 300 bytes of creation data: written as 255 and the first 255 bytes.
  CDialogItem* button = doc.items().Controls()[1];
  button->CreationData().bytes().resize(300);
  for (size_t i = 0; i < 300; ++i) button->CreationData().bytes()[i] = uint8_t(i);
  doc.SaveToFile(saved);
  CDialogDoc back(&site);
  ASSERT_EQ(back.LoadFromFile(saved, {}), 0);
  const Bytes& data = back.items().Controls()[1]->CreationData().bytes();
  ASSERT_EQ(data.size(), 255u);
  EXPECT_EQ(data[254], 254);
  EXPECT_EQ(saved.size(), original.size() + 252);
}

TEST(Binary, WhatTheFormCannotHoldIsRefused) {
  struct Case {
    const char* platform;
    int controls;
    size_t data;  // creation data of the first control
    bool saved;
  } cases[] = {{"16", 255, 300, true},  {"16", 256, 0, false}, {"32", 256, 65535, true},
               {"32", 1, 65536, false}, {"ext", 1, 65536, false}};
  for (const Case& c : cases) {
    RecordingSite site;
    site.platform = c.platform;
    CDialogDoc doc(&site);
    doc.InitNewResource();
    for (int i = 0; i < c.controls; ++i) Add(doc, 13006, 0x50010000, "B", {1, 1, 51, 15}, ResourceId::Number(i + 1));
    doc.items().Controls()[0]->CreationData().bytes().resize(c.data);
    Bytes data{1, 2, 3};
    int hr = doc.SaveToFile(data);
    SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.controls) + " " + std::to_string(c.data));
    EXPECT_EQ(hr == 0, c.saved);
    EXPECT_EQ(site.boxes.size(), c.saved ? 0u : 1u);
    if (!c.saved) {
      EXPECT_EQ(data, (Bytes{1, 2, 3}));  // nothing handed back
    }
  }
}

TEST(Binary, ExtendedFormFromAStandardDialog) {
  RecordingSite site;
  CDialogDoc doc(&site);
  ASSERT_EQ(doc.InitNewResource(), 0);
  CDialogItem* b = Add(doc, 13006, 0x50010001, "OK", {7, 7, 57, 21}, ResourceId::Number(1));
  b->SetExStyle(0x200);
  Bytes standard;
  doc.SaveToFile(standard);
  CDialogDoc loaded(&site);
  ASSERT_EQ(loaded.LoadFromFile(standard, {}), 0);
  site.platform = "ext";
  loaded.items().Controls()[0]->SetHelpID(55);  // the standard form has no help IDs
  Bytes ex;
  loaded.SaveToFile(ex);
  pf::ByteReader in(ex);
  EXPECT_EQ(in.U32(), 0xFFFF0001u);
  in.Seek(0);
  DialogHeaderRecord h;
  ASSERT_TRUE(ReadDialogHeader(in, true, h));
  EXPECT_TRUE(h.extended);
  EXPECT_EQ(h.weight, 700);
  EXPECT_EQ(h.italic, 0);
  EXPECT_EQ(h.style & kDsModalFrame, kDsModalFrame);
  EXPECT_EQ(h.style & kDs3DLook, kDs3DLook);  // the document's 3-D look in the extended format
  // The help ID and the extended style of the control come back.
  CDialogDoc again(&site);
  ASSERT_EQ(again.LoadFromFile(ex, {}), 0);
  EXPECT_EQ(site.extendedRequests, 1);
  ASSERT_EQ(again.items().Controls().size(), 1u);
  EXPECT_EQ(again.items().Controls()[0]->GetHelpID(), 55u);
  EXPECT_EQ(again.items().Controls()[0]->GetExStyle(), 0x200u);
  Bytes exAgain;
  again.SaveToFile(exAgain);
  EXPECT_EQ(exAgain, ex);
}

TEST(Binary, StandardFormKeepsThe3DBitAndAlignsFromTheBlockStart) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  doc.items().GetDialogItem()->SetStyle(0x80C80004);
  doc.items().GetDialogItem()->SetText("abc");  // odd caption length
  Add(doc, 13003, 0x50020000, "x", {1, 1, 11, 9});
  Bytes data;
  doc.SaveToFile(data);
  pf::ByteReader in(data);
  DialogHeaderRecord h;
  ASSERT_TRUE(ReadDialogHeader(in, true, h));
  EXPECT_EQ(h.style & kDs3DLook, kDs3DLook);
  size_t end = in.position();
  size_t aligned = (end + 3) & ~size_t(3);
  for (size_t i = end; i < aligned; ++i) EXPECT_EQ(data[i], 0) << i;
  ControlRecord r;
  ASSERT_TRUE(ReadControlRecord(in, true, false, r));
  EXPECT_EQ(r.text, "x");
  CDialogDoc back(&site);
  ASSERT_EQ(back.LoadFromFile(data, {}), 0);
  EXPECT_EQ(back.items().GetDialogItem()->GetStyle() & kDs3DLook, kDs3DLook);
  Bytes again;
  back.SaveToFile(again);
  EXPECT_EQ(again, data);
}

TEST(Binary, PreviewAndTestRunHeaders) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  doc.menuId = ResourceId::Number(5);
  doc.dialogClass = "Cls";
  doc.items().GetDialogItem()->SetStyle(0x88C80002);  // popup, disabled, system modal
  Add(doc, 13021, 0x50010000, "User", {1, 1, 51, 15}, ResourceId::Number(9));
  struct Case {
    int mode;
    uint32_t style;
    int x;
  } cases[] = {{0, 0x88C800C2, 10}, {1, 0x80C800C0, 10}, {2, 0x40C800C0, 10}};
  doc.dialogX = 33;
  for (const Case& c : cases) {
    Bytes data;
    pf::ByteWriter w(data);
    doc.WriteDialogTemplate(w, true, false, c.mode);
    pf::ByteReader in(data);
    DialogHeaderRecord h;
    ASSERT_TRUE(ReadDialogHeader(in, true, h));
    EXPECT_EQ(h.style, c.style) << c.mode;
    EXPECT_EQ(h.x, c.mode == 2 ? 10 : 33);
    EXPECT_EQ(h.menu.HasName() && h.menu.IsEmptyName(), c.mode != 0);
    EXPECT_EQ(h.className.IsEmptyName(), c.mode != 0);
    ControlRecord r;
    ASSERT_TRUE(ReadControlRecord(in, true, false, r));
    // A user control stands in as an owner-drawn button outside the resource itself.
    EXPECT_EQ(r.classByte, c.mode == 0 ? 0 : 0x80);
    EXPECT_EQ(r.style, c.mode == 0 ? 0x50010000u : 0x5000000Bu);
    EXPECT_EQ(r.id, c.mode == 0 ? 9 : 0xFFFF);
  }
}

// A 32-bit dialog of the given control records.
Bytes Dialog32(const std::vector<ControlRecord>& controls) {
  Bytes b;
  pf::ByteWriter w(b);
  DialogHeaderRecord h;
  h.style = 0x80C80000;
  h.count = static_cast<uint32_t>(controls.size());
  h.cx = 100;
  h.cy = 50;
  h.menu.SetEmptyName();
  h.className.SetEmptyName();
  WriteDialogHeader(w, true, h, 0);
  for (const ControlRecord& r : controls) WriteControlRecord(w, true, false, r);
  return b;
}

ControlRecord Control(uint8_t classByte, uint32_t style, uint16_t id) {
  ControlRecord r;
  r.classByte = classByte;
  r.style = style;
  r.id = id;
  r.cx = 10;
  r.cy = 10;
  return r;
}

TEST(Binary, UnknownKindsAreSkippedWithOneMessage) {
  RecordingSite site;
  CDialogDoc doc(&site);
  Bytes data = Dialog32({Control(0x80, 0x50000001, 1), Control(0x80, 0x50000008, 2), Control(0x82, 0x5000000D, 3),
                         Control(0x81, 0x50810000, 4)});
  Bytes names;
  pf::ByteWriter nw(names);
  nw.U32(4);
  for (const char* n : {"IDOK", "IDC_ODD", "IDC_ODDER", "IDC_NAME"}) nw.Bytes(n, strlen(n) + 1);
  ASSERT_EQ(doc.LoadFromFile(data, names), 0);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_EQ(site.boxes[0].substr(0, 4), "746:");
  std::vector<CDialogItem*> controls = doc.items().Controls();
  ASSERT_EQ(controls.size(), 2u);
  // The names of skipped controls are skipped with them.
  EXPECT_EQ(controls[0]->GetID()->ScriptName(), "IDOK");
  EXPECT_EQ(controls[1]->GetID()->ScriptName(), "IDC_NAME");
  Bytes saved;
  doc.SaveToFile(saved);
  pf::ByteReader in(saved);
  DialogHeaderRecord h;
  ASSERT_TRUE(ReadDialogHeader(in, true, h));
  EXPECT_EQ(h.count, 2u);
}

TEST(Binary, NamesListThatRunsOutGivesNumbers) {
  RecordingSite site;
  CDialogDoc doc(&site);
  ControlRecord icon = Control(0x82, 0x50000003, 5);
  icon.textIsOrdinal = true;
  icon.textOrdinal = 300;
  Bytes data = Dialog32({icon, Control(0x80, 0x50000000, 6)});
  Bytes names;
  pf::ByteWriter nw(names);
  nw.U32(3);
  nw.Bytes("IDC_PIC\0IDI_APP\0", 16);  // the control and its image; nothing for the second control
  ASSERT_EQ(doc.LoadFromFile(data, names), 0);
  std::vector<CDialogItem*> controls = doc.items().Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(*controls[0]->GetID(), ResourceId::Symbol("IDC_PIC", 5));
  EXPECT_EQ(*controls[0]->GetImageID(), ResourceId::Symbol("IDI_APP", 300));
  EXPECT_EQ(*controls[1]->GetID(), ResourceId::Number(6));
}

// A list with one name per control and none for the icon's image (as the resource compiler gives
// for an extended dialog): every control keeps its own symbol, and the image comes from the data.
TEST(Binary, ANamesListWithoutImageNamesKeepsEachControlsSymbol) {
  RecordingSite site;
  CDialogDoc doc(&site);
  ControlRecord icon = Control(0x82, 0x50000003, 5);
  icon.textIsOrdinal = true;
  icon.textOrdinal = 300;
  Bytes data = Dialog32({icon, Control(0x80, 0x50000000, 6)});
  Bytes names;
  pf::ByteWriter nw(names);
  nw.U32(2);
  nw.Bytes("IDC_PIC\0IDC_GO\0", 15);
  ASSERT_EQ(doc.LoadFromFile(data, names), 0);
  std::vector<CDialogItem*> controls = doc.items().Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(*controls[0]->GetID(), ResourceId::Symbol("IDC_PIC", 5));
  ASSERT_NE(controls[0]->GetImageID(), nullptr);
  EXPECT_EQ(controls[0]->GetImageID()->value, 300);
  EXPECT_EQ(*controls[1]->GetID(), ResourceId::Symbol("IDC_GO", 6));
}

TEST(Binary, OverrunsFailTheLoadWithAMessage) {
  Bytes good = Dialog32({Control(0x80, 0x50000001, 1), Control(0x81, 0x50810000, 2)});
  Bytes count = good;
  count[8] = 200;  // more controls than the block holds
  Bytes extra = good;
  // The second control's creation-data length says 0xFFFF.
  extra[extra.size() - 2] = 0xFF;
  extra[extra.size() - 1] = 0xFF;
  for (const Bytes& data : {Bytes(good.begin(), good.end() - 3), count, extra, Bytes(good.begin(), good.begin() + 5)}) {
    RecordingSite site;
    CDialogDoc doc(&site);
    EXPECT_NE(doc.LoadFromFile(data, {}), 0);
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_NE(site.boxes[0].find("damaged"), std::string::npos);
    EXPECT_EQ(doc.items().Controls().size(), 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Editor streams

TEST(Streams, ArchiveStringLengths) {
  for (size_t n : {size_t(0), size_t(254), size_t(255), size_t(0xFFFE), size_t(0xFFFF), size_t(70000)}) {
    Bytes b;
    pf::ByteWriter w(b);
    std::string text(n, 'q');
    WriteArchiveString(w, text);
    size_t prefix = n < 255 ? 1 : n < 0xFFFF ? 3 : 7;
    EXPECT_EQ(b.size(), prefix + n) << n;
    pf::ByteReader r(b);
    std::string back;
    ASSERT_TRUE(ReadArchiveString(r, back));
    EXPECT_EQ(back, text);
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(Streams, IdRecordIs72Bytes) {
  Bytes b;
  pf::ByteWriter w(b);
  ResourceId::Symbol(std::string(70, 'N'), 1234).WriteInfo(w);
  ASSERT_EQ(b.size(), 72u);
  EXPECT_EQ(b[4 + 62], 'N');
  EXPECT_EQ(b[4 + 63], 0);
  pf::ByteReader r(b);
  ResourceId id;
  ASSERT_TRUE(ResourceId::ReadInfo(r, id));
  EXPECT_EQ(id, ResourceId::Symbol(std::string(63, 'N'), 1234));
}

TEST(Streams, NativeStreamKeepsEverything) {
  RecordingSite site;
  site.platform = "ext";
  CDialogDoc doc(&site);
  doc.InitNewResource();
  doc.menuId = ResourceId::Symbol("IDR_MAIN", 7);
  doc.dialogClass = "Cls";
  doc.italic = true;
  doc.weight = 400;
  doc.dialogX = -4;
  doc.use3D = false;  // the 3-D look comes back from the stream, not from the settings
  CDialogItem* combo = ComboWithChoices(doc);
  combo->SetHelpID(3);
  CDialogItem* pic = Add(doc, 13002, 0x50000003, "", {1, 2, 21, 22}, ResourceId::Symbol("IDC_PIC", 9));
  pic->SetImageIDObject(ResourceId::String("APPICON"));
  pic->CreationData().bytes() = {9, 8, 7};
  Bytes resource;
  doc.SaveToFile(resource);
  std::string script;
  doc.WriteScript(script);

  Bytes native;
  ASSERT_EQ(doc.SaveState(native), 0);
  CDialogDoc back(&site);
  ASSERT_EQ(back.LoadState(native), 0);
  EXPECT_EQ(back.Dump(), doc.Dump());
  Bytes resource2, native2;
  back.SaveToFile(resource2);
  back.SaveState(native2);
  EXPECT_EQ(resource2, resource);
  EXPECT_EQ(native2, native);
  std::string script2;
  back.WriteScript(script2);
  EXPECT_EQ(script2, script);
  EXPECT_TRUE(site.boxes.empty());

  // Damaged native data: a message, no crash, a dialog element to go on with.
  for (size_t cut : {size_t(3), size_t(40), native.size() - 5}) {
    RecordingSite s2;
    CDialogDoc broken(&s2);
    Bytes part(native.begin(), native.begin() + long(cut));
    broken.LoadState(part);
    EXPECT_EQ(s2.boxes.size(), 1u) << cut;
    EXPECT_NE(broken.items().GetDialogItem(), nullptr);
  }
}

TEST(Streams, BlocksAbove65535BytesAreRefused) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* b = Add(doc, 13006, 0x50010000, "B", {1, 1, 51, 15});
  b->CreationData().bytes().resize(70000);
  Bytes native;
  EXPECT_NE(doc.SaveState(native), 0);
  ASSERT_EQ(site.boxes.size(), 1u);
  EXPECT_TRUE(doc.SerializeControls({b}, 0, 0).empty());
  EXPECT_EQ(site.boxes.size(), 2u);
}

TEST(Streams, ClipboardStreamCarriesControlsToAnotherDialog) {
  RecordingSite site;
  CDialogDoc from(&site);
  from.InitNewResource();
  CDialogItem* a = ComboWithChoices(from);
  CDialogItem* b = Add(from, 13006, 0x50010001, "OK", {7, 7, 57, 21}, ResourceId::Symbol("IDOK", 1));
  b->CreationData().bytes() = {1, 2, 3};
  Bytes stream = from.SerializeControls({a, b}, 0, 0);
  pf::ByteReader head(stream);
  EXPECT_EQ(head.U32(), 0u);
  EXPECT_EQ(head.U32(), 0u);
  EXPECT_EQ(head.U32(), 2u);

  CDialogDoc to(&site);
  to.InitNewResource();
  Add(to, 13004, 0x50810080, "", {1, 1, 46, 13}, ResourceId::Number(50));
  std::vector<CDialogItem*> added;
  ASSERT_TRUE(to.PasteControls(stream, &added));
  ASSERT_EQ(added.size(), 2u);
  std::vector<CDialogItem*> controls = to.items().Controls();
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[1]->GetTemplate(), TemplateForTool(13010));
  EXPECT_EQ(controls[2]->GetID()->ScriptName(), "IDOK");
  EXPECT_EQ(controls[2]->CreationData().bytes(), (Bytes{1, 2, 3}));
  EXPECT_EQ(controls[2]->tabIndex, 3);
  uint32_t size;
  EXPECT_NE(controls[1]->GetInitDataEntry(0x0403, size), nullptr);

  // A custom control's key (kind 2) finds no template on a 32-bit target: that control is left
  // out, the one after it still comes.
  Bytes custom = stream;
  custom[12] = 2;
  CDialogDoc other(&site);
  other.InitNewResource();
  added.clear();
  ASSERT_TRUE(other.PasteControls(custom, &added));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->GetID()->ScriptName(), "IDOK");
}

TEST(Streams, EditCommandsGoThroughTheClipboard) {
  RecordingSite site;
  CDialogDoc from(&site);
  from.InitNewResource();
  EXPECT_EQ(from.OnCommand(57634), 1);  // nothing selected: Copy is not available
  ComboWithChoices(from);
  Add(from, 13006, 0x50010001, "OK", {7, 7, 57, 21}, ResourceId::Symbol("IDOK", 1));
  ASSERT_EQ(from.OnCommand(57642), 0);
  ASSERT_EQ(from.OnCommand(57635), 0);  // Cut: on the clipboard, gone from the dialog
  EXPECT_TRUE(from.items().Controls().empty());
  EXPECT_TRUE(ClipboardHasDialogData());

  // What the clipboard holds is a data source's stream: the control stream of the document.
  CDialogDataSource* source = PasteDialogData();
  ASSERT_NE(source, nullptr);
  RE_IDialogDragData* drag = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_RE_IDialogDragData, reinterpret_cast<void**>(&drag)), S_OK);
  EXPECT_TRUE(drag->IsControlList());
  EXPECT_EQ(drag->GetNewControl(nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_NE(drag->GetStream(), nullptr);
  FORMATETC f{static_cast<CLIPFORMAT>(DialogClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(source->QueryGetData(&f), S_OK);
  Bytes bytes = source->Bytes();
  drag->Release();
  source->Release();
  pf::ByteReader head(bytes);
  head.Skip(8);
  EXPECT_EQ(head.U32(), 2u);

  CDialogDoc to(&site);
  to.InitNewResource();
  ASSERT_EQ(to.OnCommand(57637), 0);
  ASSERT_EQ(to.OnCommand(57637), 0);  // pasted twice: four controls, the last two selected
  std::vector<CDialogItem*> controls = to.items().Controls();
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_FALSE(controls[1]->selected);
  EXPECT_TRUE(controls[3]->selected);
  EXPECT_EQ(controls[3]->GetID()->ScriptName(), "IDOK");
  ASSERT_EQ(to.OnCommand(57632), 0);  // Delete
  EXPECT_EQ(to.items().Controls().size(), 2u);
  EXPECT_EQ(to.OnCommand(13001), 2);

  // A request for a new control answers its tool and size instead.
  CDialogDataSource* request = new CDialogDataSource(13006, 50, 14, false);
  UINT tool = 0;
  SIZE size{};
  BOOL pixels = TRUE;
  EXPECT_FALSE(request->IsControlList());
  EXPECT_EQ(request->GetNewControl(&tool, &size, &pixels), S_OK);
  EXPECT_EQ(tool, 13006u);
  EXPECT_EQ(size.cx * 100 + size.cy, 5014);
  EXPECT_FALSE(pixels);
  EXPECT_EQ(request->QueryGetData(&f), DV_E_FORMATETC);
  request->Release();
}

// ---------------------------------------------------------------------------------------------
// The document's rules

TEST(Document, SnapPointTiesUpNegativesTowardsZero) {
  RecordingSite site;
  CDialogDoc doc(&site);
  struct Case {
    int in, out;
  } cases[] = {{5, 4}, {6, 8}, {7, 8}, {8, 8}, {0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-5, -4}, {-6, -4}};
  for (const Case& c : cases) {
    int x = c.in, y = c.in;
    doc.SnapPoint(x, y);
    EXPECT_EQ(x, c.out) << c.in;
  }
  doc.snapToGrid = false;
  int x = 5, y = 5;
  doc.SnapPoint(x, y);
  EXPECT_EQ(x, 5);
}

// The palette's placement: the new control at the grid point, the only selection, and an ID of
// its own (value from 1000, the first free numbered symbol) when its kind has no fixed one.
TEST(Surface, PlacedControlsSnapAndTakeTheFirstFreeIDs) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  Add(doc, 13006, 0x50010000, "Taken", {0, 0, 50, 14}, ResourceId::Symbol("IDC_BUTTON1", 1000));
  Add(doc, 13004, 0x50810080, "", {0, 20, 50, 34}, ResourceId::Symbol("IDC_EDIT1", 1001));
  struct Case {
    int tool, x, y;
    DlgRect rect;
    const char* symbol;
    int value;
  } cases[] = {
      {13006, 5, 6, {4, 8, 54, 22}, "IDC_BUTTON2", 1002},  // 5 -> 4, 6 -> 8
      {13006, 146, 43, {148, 44, 198, 58}, "IDC_BUTTON3", 1003},
      {13004, 1, 1, {0, 0, 45, 12}, "IDC_EDIT2", 1004},
  };
  for (const Case& c : cases) {
    CDialogItem* item = doc.PlaceControl(c.tool, c.x, c.y);
    ASSERT_NE(item, nullptr) << c.symbol;
    EXPECT_EQ(item->GetRect(), c.rect) << c.symbol;
    ASSERT_NE(item->GetID(), nullptr);
    EXPECT_EQ(item->GetID()->name, c.symbol);
    EXPECT_EQ(item->GetID()->value, c.value) << c.symbol;
    std::vector<const CDialogItem*> selected = doc.SelectedControls();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], item);
    EXPECT_EQ(doc.ControlAt(doc.PositionOf(item)), item);
  }
  // A kind with a fixed ID keeps it; the selection tool places nothing.
  CDialogItem* text = doc.PlaceControl(13003, 10, 10);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetID()->value, -1);
  EXPECT_EQ(doc.PlaceControl(13001, 10, 10), nullptr);
  EXPECT_EQ(doc.ControlAt(0), nullptr);
  EXPECT_EQ(doc.ControlAt(static_cast<int>(doc.items().Controls().size()) + 1), nullptr);
}

// A drag starts beyond 5 pixels; the selection then moves by the offset that puts the pressed
// control's corner on the grid point nearest the pointer.
TEST(Surface, DragThresholdAndSnappedOffsets) {
  struct Drag {
    int dx, dy;
    bool starts;
  } drags[] = {{5, 0, false}, {0, 5, false}, {-5, -5, false}, {6, 0, true}, {0, -6, true}, {5, 6, true}};
  for (const Drag& d : drags) EXPECT_EQ(CDialogDoc::StartsDrag(d.dx, d.dy), d.starts) << d.dx << "," << d.dy;
  EXPECT_FALSE(CDialogDoc::StartsDrag(5, -5));
  EXPECT_TRUE(CDialogDoc::StartsDrag(-6, 0));

  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* item = Add(doc, 13006, 0x50010000, "OK", {14, 38, 64, 52});
  struct Case {
    int x, y, dx, dy;
  } cases[] = {{14, 38, 2, 2}, {30, 54, 18, 18}, {33, 57, 18, 18}, {34, 58, 22, 22}, {-3, -3, -14, -38}};
  for (const Case& c : cases) {
    int dx = 0, dy = 0;
    doc.SnappedOffset(*item, c.x, c.y, dx, dy);
    EXPECT_EQ(dx, c.dx) << c.x;
    EXPECT_EQ(dy, c.dy) << c.y;
  }
  doc.snapToGrid = false;
  int dx = 0, dy = 0;
  doc.SnappedOffset(*item, 15, 39, dx, dy);
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(dy, 1);
}

// The test run's template: the dialog as a top-level popup in the 32-bit form of the file's
// platform (the extended one for an extended file), whatever the file's bitness.
TEST(Surface, TestRunTemplateIsThe32BitForm) {
  for (const char* platform : {"16", "32", "ext"}) {
    RecordingSite site;
    site.platform = platform;
    CDialogDoc doc(&site);
    doc.InitNewResource();
    Add(doc, 13006, 0x50010000, "OK", {7, 7, 57, 21}, ResourceId::Number(1));
    Bytes bytes = doc.TestTemplate();
    ASSERT_GE(bytes.size(), 18u) << platform;
    pf::ByteReader in(bytes.data(), bytes.size());
    DialogHeaderRecord h;
    ASSERT_TRUE(ReadDialogHeader(in, true, h)) << platform;
    EXPECT_EQ(h.extended, std::string(platform) == "ext") << platform;
    EXPECT_EQ(h.count, 1u) << platform;
    EXPECT_EQ(h.cx, 186);
  }
}

// The test run's and the preview's templates: a popup at the dialog's place and a child at
// 10, 10, neither with menu or class; a user control, whose window class the run may lack, is an
// owner-drawn button in its place with its text; other controls stay as they are.
TEST(Surface, TestRunAndPreviewTemplatesDrawUserControlsAsButtonsInTheirPlace) {
  RecordingSite site;
  site.platform = "32";
  CDialogDoc doc(&site);
  doc.InitNewResource();
  doc.dialogX = 30;
  doc.dialogY = 40;
  CDialogItem* user = Add(doc, 13021, 0x50010000, "Dial", {7, 7, 57, 27}, ResourceId::Number(1010));
  user->SetClassName("MyDial");
  Add(doc, 13006, 0x50010000, "OK", {64, 7, 114, 21}, ResourceId::Number(1));
  struct Case {
    const char* name;
    Bytes bytes;
    uint32_t popupOrChild;
    int x, y;
  } cases[] = {{"test run", doc.TestTemplate(), kWsPopup, 30, 40}, {"preview", doc.PreviewTemplate(), kWsChild, 10, 10}};
  for (const Case& c : cases) {
    pf::ByteReader in(c.bytes.data(), c.bytes.size());
    DialogHeaderRecord h;
    ASSERT_TRUE(ReadDialogHeader(in, true, h)) << c.name;
    EXPECT_EQ(h.style & (kWsPopup | kWsChild), c.popupOrChild) << c.name;
    EXPECT_EQ(h.x, c.x) << c.name;
    EXPECT_EQ(h.y, c.y) << c.name;
    ASSERT_EQ(h.count, 2u) << c.name;
    ControlRecord r;
    ASSERT_TRUE(ReadControlRecord(in, true, false, r)) << c.name;
    EXPECT_EQ(r.style, 0x5000000Bu) << c.name;
    EXPECT_EQ(r.id, 0xFFFF) << c.name;
    EXPECT_EQ(r.classByte, 0x80) << c.name;
    EXPECT_TRUE(r.className.empty()) << c.name;
    EXPECT_EQ(r.text, "Dial") << c.name;
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.cx, r.cy}), std::vector<int>({7, 7, 50, 20})) << c.name;
    ASSERT_TRUE(ReadControlRecord(in, true, false, r)) << c.name;
    EXPECT_EQ(r.text, "OK") << c.name;
    EXPECT_EQ(r.classByte, 0x80) << c.name;
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.cx, r.cy}), std::vector<int>({64, 7, 50, 14})) << c.name;
  }
}

// The Controls menu's layout and Dialog's Snap to Grid on the selected controls, the current
// one the reference: only rectangles that change come back.
TEST(Surface, LayoutCommandsMoveTheSelectionAgainstTheReference) {
  struct Case {
    const char* name;
    unsigned command;
    std::vector<DlgRect> rects;  // every control selected
    int reference;               // index into rects, -1 none
    std::vector<std::pair<int, DlgRect>> moved;
  } cases[] = {
      {"align left", 32777, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {10, 40, 30, 50}}}},
      {"align left, the other current", 32777, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 1, {{0, {30, 10, 80, 24}}}},
      {"align right", 32778, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {40, 40, 60, 50}}}},
      {"align top", 32779, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {30, 10, 50, 20}}}},
      {"align bottom", 32780, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {30, 14, 50, 24}}}},
      {"same height", 32785, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {30, 40, 50, 54}}}},
      {"same width", 32786, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {30, 40, 80, 50}}}},
      {"same size", 32787, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0, {{1, {30, 40, 80, 54}}}},
      {"one control aligns nothing", 32777, {{10, 10, 60, 24}}, 0, {}},
      // Centred as a block in the 186 x 95 dialog: (186 - (60 - 10)) / 2 - 10 = 58.
      {"center horizontally", 32784, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0,
       {{0, {68, 10, 118, 24}}, {1, {88, 40, 108, 50}}}},
      {"center vertically", 32783, {{10, 10, 60, 24}, {30, 40, 50, 50}}, 0,
       {{0, {10, 27, 60, 41}}, {1, {30, 57, 50, 67}}}},
      {"already centred", 32784, {{68, 10, 118, 24}}, 0, {}},
      // Ordered by centre 0, 20, 50; the gap is (60 - 30) / 2 = 15; only the middle one moves.
      {"space across", 32782, {{0, 0, 10, 5}, {50, 10, 60, 15}, {20, 20, 30, 25}}, 0, {{2, {25, 20, 35, 25}}}},
      {"space down", 32781, {{0, 0, 5, 10}, {10, 50, 15, 60}, {20, 20, 25, 30}}, 0, {{2, {20, 25, 25, 35}}}},
      {"space needs three", 32782, {{0, 0, 10, 5}, {50, 10, 60, 15}}, 0, {}},
      {"snap to grid", 32792, {{5, 6, 15, 16}, {8, 8, 10, 10}}, -1, {{0, {4, 8, 14, 18}}}},
  };
  for (const Case& c : cases) {
    RecordingSite site;
    CDialogDoc doc(&site);
    doc.InitNewResource();
    std::vector<CDialogItem*> added;
    for (const DlgRect& r : c.rects) {
      added.push_back(Add(doc, 13006, 0x50010000, "B", r));
      added.back()->selected = true;
    }
    auto moves = doc.LayoutMoves(c.command, c.reference >= 0 ? added[c.reference] : nullptr);
    ASSERT_EQ(moves.size(), c.moved.size()) << c.name;
    for (size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(moves[i].first, added[c.moved[i].first]) << c.name;
      EXPECT_EQ(moves[i].second, c.moved[i].second) << c.name << " " << i;
    }
  }
}

// The tab-order commands move the one selected control in the list; Tab walks the list with the
// dialog element, wrapping.
TEST(Surface, TabOrderCommandsAndTheTabWalk) {
  struct Case {
    unsigned command;
    int selected;           // 0-based among the four controls
    const char* order;      // the texts in list order afterwards
    bool moved;
  } cases[] = {
      {32793, 2, "CABD", true}, {32793, 0, "ABCD", false}, {32794, 1, "ACDB", true}, {32794, 3, "ABCD", false},
      {32795, 2, "ACBD", true}, {32795, 0, "ABCD", false}, {32796, 1, "ACBD", true}, {32796, 3, "ABCD", false},
  };
  for (const Case& c : cases) {
    RecordingSite site;
    CDialogDoc doc(&site);
    doc.InitNewResource();
    std::vector<CDialogItem*> added;
    for (const char* text : {"A", "B", "C", "D"}) added.push_back(Add(doc, 13006, 0x50010000, text, {0, 0, 10, 10}));
    added[c.selected]->selected = true;
    EXPECT_EQ(doc.MoveInTabOrder(c.command), c.moved) << c.command << " " << c.selected;
    std::string order;
    for (const CDialogItem* item : doc.items().Controls()) order += item->GetText();
    EXPECT_EQ(order, c.order) << c.command << " " << c.selected;
    std::string tabs;
    for (const CDialogItem* item : doc.items().Controls()) tabs += std::to_string(item->tabIndex);
    EXPECT_EQ(tabs, "1234");
  }
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* a = Add(doc, 13006, 0x50010000, "A", {0, 0, 10, 10});
  CDialogItem* b = Add(doc, 13006, 0x50010000, "B", {0, 0, 10, 10});
  a->selected = b->selected = true;
  EXPECT_FALSE(doc.MoveInTabOrder(32793)) << "two selected";
  CDialogItem* dialog = doc.items().GetDialogItem();
  EXPECT_EQ(doc.NextInTabOrder(b, true), dialog);
  EXPECT_EQ(doc.NextInTabOrder(dialog, true), a);
  EXPECT_EQ(doc.NextInTabOrder(a, false), dialog);
  EXPECT_EQ(doc.NextInTabOrder(nullptr, true), nullptr);
}

TEST(Document, SettingsComeFromAndGoToTheProfile) {
  RecordingSite site;
  site.profile["DialogEditor.Grid Step X"] = 6;
  site.profile["DialogEditor.Use CTL3D"] = 0;
  CDialogDoc doc(&site);
  EXPECT_EQ(doc.gridX, 6);
  EXPECT_EQ(doc.gridY, 4);
  EXPECT_FALSE(doc.use3D);
  EXPECT_TRUE(doc.snapToGrid);
  doc.SetGrid(5, 7, false, true);
  EXPECT_EQ(site.profile["DialogEditor.Grid Step Y"], 7);
  EXPECT_EQ(site.profile["DialogEditor.Show Grid"], 0);
  EXPECT_EQ(site.profile.count("DialogEditor.Use CTL3D"), 1u);
  EXPECT_EQ(site.profile["DialogEditor.Use CTL3D"], 0);
}

TEST(Document, ItemListOrderAndTabGroups) {
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* a = Add(doc, 13003, 0x50020000, "a", {});
  CDialogItem* b = Add(doc, 13006, 0x50010000, "b", {});
  CDialogItem* c = Add(doc, 13006, 0x50030000, "c", {});
  doc.items().RenumberTabOrder();
  EXPECT_EQ(a->groupNumber * 100 + a->positionInGroup, 101);  // WS_GROUP on the first control starts no group
  EXPECT_EQ(b->groupNumber * 100 + b->positionInGroup, 102);
  EXPECT_EQ(c->groupNumber * 100 + c->positionInGroup, 201);
  // Inserting at index 2 puts the element after the one at position 0 (the dialog element).
  CDialogItem* d = doc.items().InsertItem(std::make_unique<CDialogItem>(TemplateForTool(13004)), 2);
  EXPECT_EQ(doc.items().items()[1].get(), d);
  d->SetIDObject(ResourceId::Number(77));
  EXPECT_EQ(doc.items().FindByID(77), d);
  doc.items().RemoveItem(d);
  EXPECT_EQ(doc.items().FindByID(77), nullptr);
  // The dialog's own ID stays the resource's.
  doc.items().GetDialogItem()->SetIDObject(ResourceId::Number(3));
  EXPECT_EQ(doc.items().GetDialogItem()->GetID(), nullptr);
}

TEST(Document, InitDataEntriesPerMessage) {
  CDialogItem item(TemplateForTool(13009));
  item.SetInitDataEntry(0x0401, "x", 2);
  item.SetInitDataEntry(0x0403, "y", 2);
  item.SetInitDataEntry(0x0401, "zz", 3);
  uint32_t size;
  const uint8_t* p = item.GetInitDataEntry(0x0401, size);
  ASSERT_TRUE(p);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), std::string("zz", 3));
  std::vector<DataBlock::Record> records;
  ASSERT_TRUE(item.InitData().Records(records));
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].key, 0x0403u);
  item.SetInitDataEntry(0x0401, nullptr, 0);
  item.SetInitDataEntry(0x0403, nullptr, 0);
  EXPECT_TRUE(item.InitData().empty());
}

// The choices text of a list box's page and the records it makes: one per line with its
// terminating zero, an empty last line kept only when ended by its own CR, a bare LF part of the
// line; the text shown again is the records' lines with CR LF.
TEST(Document, ChoicesTextGivesOneRecordPerLine) {
  struct Case {
    const char* text;
    std::vector<std::string> records;  // with their zero bytes
    const char* shown;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"a\r\nb\r\n\r\n", {"a\0"s, "b\0"s, "\0"s}, "a\r\nb\r\n\r\n"},
      {"a\r\nb\r\n", {"a\0"s, "b\0"s}, "a\r\nb\r\n"},
      {"Red\r\nGreen", {"Red\0"s, "Green\0"s}, "Red\r\nGreen\r\n"},
      {"one\rtwo", {"one\0"s, "two\0"s}, "one\r\ntwo\r\n"},
      {"x\ny", {"x\ny\0"s}, "x\ny\r\n"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    CDialogItem item(TemplateForTool(13009));
    item.SetInitDataEntry(0x0403, "old", 4);  // a combo box's record is emptied too
    item.SetChoicesText(0x0401, c.text);
    std::vector<DataBlock::Record> records;
    ASSERT_TRUE(item.InitData().Records(records)) << c.text;
    std::vector<std::string> got;
    for (const DataBlock::Record& r : records) {
      EXPECT_EQ(r.key, 0x0401u) << c.text;
      got.emplace_back(reinterpret_cast<const char*>(r.data), r.length);
    }
    EXPECT_EQ(got, c.records) << c.text;
    EXPECT_EQ(item.InitData().empty(), c.records.empty()) << c.text;
    EXPECT_EQ(item.GetChoicesText(0x0401), c.shown) << c.text;
    EXPECT_EQ(item.GetChoicesText(0x0403), "") << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// The plug-in through the test host, and the resource compilers as oracles

std::string Rehost() { return REHOST_PATH; }

// A program's standard error with its output, for the failure message.
pftest::RunOptions WithErrors() {
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  return o;
}

pftest::RunResult Host(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Rehost(), "paneler"};
  argv.insert(argv.end(), args.begin(), args.end());
  return pftest::Run(argv);
}

TEST(Plugin, DescriptorThroughTheHost) {
  pftest::RunResult r = Host({"info"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out,
            "clsid {FCBB4C60-D398-101A-AFE9-04021C009402}\n"
            "template 323 \"\\nDialog\\nDialog\"\n"
            "toolbar bitmap 305 count 26: 57643 57644 0 57635 57634 57637 0 32788 0 32777 32778 32779 32780 0 "
            "32783 32784 0 32781 32782 0 32785 32786 32787 0 32775 32776\n"
            "palette bitmap 306 count 21 columns 2: 13001 13002 13003 13004 13005 13006 13007 13008 13009 13010 "
            "13011 13012 13013 13014 13015 13016 13017 13018 13019 13020 13021\n"
            "menu 302 in-place menu 302\n");
}

TEST(Plugin, HostRunsTheDocumentOperations) {
  pftest::TempDir dir;
  WriteHostFile(dir.host("d.bin"), Dialog16());
  pftest::RunResult r = Host({"--platform", "16", "--name", "IDD_SMALL", "load", dir.host("d.bin"), "save",
                              dir.host("d2.bin"), "native", dir.host("n.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(ReadHostFile(dir.host("d2.bin")), Dialog16());
  EXPECT_EQ(r.out.substr(0, 30), "IDD_SMALL DIALOG \t1, 2, 100, 5");
  r = Host({"--platform", "16", "loadnative", dir.host("n.bin"), "save", dir.host("d3.bin")});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(ReadHostFile(dir.host("d3.bin")), Dialog16());
  // A damaged block: the message, and the operation reports failure.
  Bytes cut = Dialog16();
  cut.resize(30);
  WriteHostFile(dir.host("cut.bin"), cut);
  r = Host({"--platform", "16", "load", dir.host("cut.bin")});
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.out.find("box 0: The dialog resource is damaged"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("load failed"), std::string::npos);
}

// Compiles the fixture with llvm-rc and cuts the two dialogs out with the shell's resource-file tool.
struct Compiled {
  pftest::TempDir dir;
  bool ok = false;
  Compiled() {
    std::string rc = std::string(PANELER_FIXTURES) + "/kinds.rc";
    pftest::RunResult r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir.host("d.res"), "--", rc});  // "--": a path such as /c... is no switch
    if (!r.ok()) return;
    ok = pftest::Run({RESFILE_PATH, "extract", dir.host("d.res"), "DIALOG", "101", dir.host("d101.bin")}).ok() &&
         pftest::Run({RESFILE_PATH, "extract", dir.host("d.res"), "DIALOG", "102", dir.host("d102.bin")}).ok();
  }
};

TEST(Oracles, CompiledDialogsRoundTripByteForByte) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  struct Case {
    const char* platform;
    const char* file;
  } cases[] = {{"32", "d101.bin"}, {"ext", "d102.bin"}};
  for (const Case& k : cases) {
    pftest::RunResult r = Host({"--platform", k.platform, "load", c.dir.host(k.file), "save", c.dir.host("o.bin"),
                                "native", c.dir.host("n.bin")});
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(r.out, "");  // no message, no switch of format
    EXPECT_EQ(ReadHostFile(c.dir.host("o.bin")), ReadHostFile(c.dir.host(k.file))) << k.file;
    r = Host({"--platform", k.platform, "loadnative", c.dir.host("n.bin"), "save", c.dir.host("o2.bin")});
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_EQ(ReadHostFile(c.dir.host("o2.bin")), ReadHostFile(c.dir.host(k.file))) << k.file;
  }
  // The standard dialog read for an extended file is written as DIALOGEX.
  pftest::RunResult r = Host({"--platform", "ext", "load", c.dir.host("d101.bin"), "save", c.dir.host("x.bin")});
  ASSERT_TRUE(r.ok());
  Bytes x = ReadHostFile(c.dir.host("x.bin"));
  pf::ByteReader in(x);
  DialogHeaderRecord h;
  ASSERT_TRUE(ReadDialogHeader(in, true, h));
  EXPECT_TRUE(h.extended);
  EXPECT_EQ(h.count, 20u);
  EXPECT_EQ(h.weight, 700);
  EXPECT_EQ(h.italic, 0);
}

TEST(Oracles, OurScriptsCompileToOurBinaries) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  // The extended dialog with llvm-rc; the standard one, whose CONTROL lines name standard classes
  // ("Button"), with wrc, which writes those classes as their ordinals as the system's compiler does.
  pftest::RunResult r = Host({"--platform", "ext", "--name", "102", "load", c.dir.host("d102.bin"), "script",
                              c.dir.host("s102.rc")});
  ASSERT_TRUE(r.ok()) << r.out;
  c.dir.write("styles.h", StyleDefines());
  c.dir.write("c102.rc", "#include \"styles.h\"\n" + c.dir.read("s102.rc"));
  r = pftest::Run({"llvm-rc-14", "-I", c.dir.host(), "-fo", c.dir.host("c102.res"), c.dir.host("c102.rc")},
                  WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("c102.res"), "DIALOG", "102", c.dir.host("c102.bin")}).ok());
  EXPECT_EQ(ReadHostFile(c.dir.host("c102.bin")), ReadHostFile(c.dir.host("d102.bin")));

  if (!pftest::HaveTool("wrc")) GTEST_SKIP() << "wrc is not installed";
  r = Host({"--platform", "32", "--name", "101", "load", c.dir.host("d101.bin"), "script", c.dir.host("s101.rc")});
  ASSERT_TRUE(r.ok()) << r.out;
  c.dir.write("c101.rc", "#include \"styles.h\"\n" + c.dir.read("s101.rc"));
  r = pftest::Run({"wrc", "-I" + c.dir.host(), "-o", c.dir.host("c101.res"), c.dir.host("c101.rc")},
                  WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", c.dir.host("c101.res"), "DIALOG", "101", c.dir.host("c101.bin")}).ok());
  Bytes ours = ReadHostFile(c.dir.host("d101.bin")), theirs = ReadHostFile(c.dir.host("c101.bin"));
  // wrc does not add CBS_SIMPLE to a COMBOBOX statement's style, which the system's compiler does
  // (CBS_DROPDOWNLIST is written as COMBOBOX with CBS_DROPDOWN): that one byte aside, the same.
  ASSERT_EQ(theirs.size(), ours.size());
  std::vector<size_t> differ;
  for (size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != theirs[i]) differ.push_back(i);
  ASSERT_EQ(differ.size(), 1u);
  EXPECT_EQ(ours[differ[0]], 0x03);
  EXPECT_EQ(theirs[differ[0]], 0x02);
}

TEST(Oracles, InitDataStatementCompilesToTheAppendix) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  RecordingSite site;
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* combo = Add(doc, 13010, 0x50210103, "", {5, 5, 53, 45}, ResourceId::Number(1000));
  combo->InitData().AppendRecord(0x0403, "abc", 4);
  combo->InitData().AppendRecord(0x0403, "de", 3);
  std::string script = doc.WriteInitDataScript();
  pftest::TempDir dir;
  dir.write("i.rc", script);
  pftest::RunResult r = pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir.host("i.res"), dir.host("i.rc")},
                                    WithErrors());
  ASSERT_TRUE(r.ok()) << r.out << script;
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("i.res"), "dlginit", "IDD_TEST", dir.host("i.bin")}).ok());
  Bytes appendix;
  pf::ByteWriter w(appendix);
  doc.WriteInitData(w);
  EXPECT_EQ(ReadHostFile(dir.host("i.bin")), appendix);
}

TEST(Oracles, AnotherReaderReadsOurSavedDialogs) {
  if (!pftest::HaveTool("llvm-rc-14") || !pftest::HaveTool("i686-w64-mingw32-windres"))
    GTEST_SKIP() << "llvm-rc-14 or i686-w64-mingw32-windres is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  ASSERT_TRUE(Host({"--platform", "ext", "load", c.dir.host("d102.bin"), "save", c.dir.host("o102.bin")}).ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "replace", c.dir.host("d.res"), "DIALOG", "102", c.dir.host("o102.bin"),
                           c.dir.host("ours.res")})
                  .ok());
  pftest::RunResult r = pftest::Run(
      {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", c.dir.host("ours.res"), "-o", c.dir.host("w.rc")},
      WithErrors());
  ASSERT_TRUE(r.ok()) << r.out;
  std::string text = c.dir.read("w.rc");
  EXPECT_NE(text.find("102 DIALOGEX"), std::string::npos) << text;
  EXPECT_NE(text.find("FONT 8, \"MS Sans Serif\", 400, 1"), std::string::npos) << text;
  EXPECT_NE(text.find(", 0x200, 77"), std::string::npos) << text;
}

TEST(Fuzz, ReplayOfTheReadersInputs) {
  auto files = pftest::ReplayFuzzFolder(PANELER_FUZZ_DIR, PfFuzzPanelerDialog);
  EXPECT_GE(files.size(), 4u);
}

// The session a user of the host sees on the compiled dialogs: the model and the script of each,
// kept as a transcript (tests/golden/rehost.txt; PF_UPDATE_GOLDEN=1 rewrites it).
TEST(Oracles, HostSessionTranscript) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  Compiled c;
  ASSERT_TRUE(c.ok);
  // Symbol names for the first controls and the picture's image; the list then runs out.
  Bytes names;
  pf::ByteWriter nw(names);
  nw.U32(6);
  nw.Bytes("IDC_PICTURE\0IDI_APP\0IDC_LABEL\0IDC_NAME\0\0IDOK\0", 45);
  WriteHostFile(c.dir.host("names.bin"), names);
  // The standard dialog with the choices "a" and "b" of its combo box (ID 1000) behind it.
  Bytes joined = ReadHostFile(c.dir.host("d101.bin"));
  const uint32_t dialogLength = static_cast<uint32_t>(joined.size());
  pf::ByteWriter jw(joined);
  for (const char* choice : {"a", "b"}) {
    jw.U16(1000);
    jw.U16(0x0403);
    jw.U32(2);
    jw.Bytes(choice, 2);
  }
  jw.U16(0);
  jw.U32(dialogLength);
  jw.U32(22);
  jw.U32(0x73915461);
  WriteHostFile(c.dir.host("joined.bin"), joined);
  std::string transcript;
  struct Step {
    std::vector<std::string> args;
  } steps[] = {
      {{"info"}},
      {{"--platform", "32", "--name", "IDD_KINDS", "load", c.dir.host("d101.bin"), "items", "script", "-"}},
      {{"--platform", "ext", "--name", "IDD_EX", "--memflags", "DISCARDABLE", "load", c.dir.host("d102.bin"),
        "items", "script", "-"}},
      {{"--platform", "32", "--name", "IDD_EX", "load", c.dir.host("d102.bin"), "profile"}},
      {{"--platform", "32", "--name", "IDD_NAMED", "--names", c.dir.host("names.bin"), "load",
        c.dir.host("joined.bin"), "script", "-"}},
      {{"--set", "DialogEditor.Use CTL3D=0", "new", "items", "script", "-"}},
      // The property window: nothing, the dialog, a combo box, a list box (other pages), nothing.
      {{"--platform", "32", "--name", "IDD_KINDS", "load", c.dir.host("d101.bin"), "props", "select", "0", "props",
        "select", "9", "props", "select", "8", "props", "select", "99", "select", "-1", "props"}},
      // Cut every control of the extended dialog, and paste them into a new one.
      {{"--platform", "ext", "--name", "IDD_PASTED", "load", c.dir.host("d102.bin"), "cmd", "57642", "cmd", "57635",
        "cmd", "57634", "new", "cmd", "57637", "items", "script", "-"}},
  };
  for (const Step& s : steps) {
    pftest::RunResult r = Host(s.args);
    transcript += "$ rehost paneler";
    for (const std::string& a : s.args) transcript += " " + (a.rfind(c.dir.host(), 0) == 0 ? a.substr(c.dir.host().size() + 1) : a);
    transcript += "\n" + r.out + "[exit " + std::to_string(r.code) + "]\n";
  }
  pftest::ExpectGolden(transcript, std::string(PANELER_GOLDEN) + "/rehost.txt");
}

// The editing window in rehost's frame, worked by the action scripts of tests/actions on the
// five-control fixture: the transcripts are golden, and so is the picture of the tab order
// (numbers drawn on labels), compared byte for byte.
TEST(Window, ActionScriptsWorkTheEditingWindow) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir dir;
  ASSERT_TRUE(pftest::Run({"llvm-rc-14", "-no-preprocess", "-fo", dir.host("five.res"), "--",
                           std::string(PANELER_FIXTURES) + "/five.rc"})
                  .ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("five.res"), "DIALOG", "101", dir.host("five.bin")}).ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("five.res"), "DIALOG", "102", dir.host("other.bin")}).ok());
  ASSERT_TRUE(pftest::Run({RESFILE_PATH, "extract", dir.host("five.res"), "DIALOG", "103", dir.host("user.bin")}).ok());
  const std::string actions = std::string(PANELER_FIXTURES) + "/../actions/";
  for (const char* name : {"gestures", "layout", "undo", "dragdrop", "pages", "palette", "font"}) {
    SCOPED_TRACE(name);
    pftest::RunOptions o = WithErrors();
    o.cwd = dir.host();
    o.env = {"PF_CLOCK=virtual"};
    pftest::RunResult r = pftest::Run({Rehost(), "paneler", "--platform", "32", "load", dir.host("five.bin"), "window",
                                       actions + name + ".rha"},
                                      o);
    EXPECT_EQ(r.code, 0) << r.out;
    pftest::ExpectGolden(r.out, std::string(PANELER_GOLDEN) + "/rehost_" + name + ".txt");
  }
  const std::string golden = std::string(PANELER_GOLDEN) + "/rehost_tabs.png";
  Bytes picture = ReadHostFile(dir.host("tabs.png"));
  ASSERT_FALSE(picture.empty());
  if (pf::hostkit::UpdatingGoldens()) {
    WriteHostFile(golden, picture);
  } else {
    EXPECT_TRUE(ReadHostFile(golden) == picture) << "tabs.png differs from " << golden << " (kept in " << dir.host() << ")";
  }
  // What the sessions saved reads back: the layout's Undo left the check box on the grid, the
  // undone move left the buttons where they were.
  pftest::RunResult r = Host({"--platform", "32", "load", dir.host("layout.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("\"Four\", 1004, \t4,40,60,10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1005, \t8,60,80,12"), std::string::npos) << r.out;
  r = Host({"--platform", "32", "load", dir.host("undo.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("\"2\", 1002, \t50,8,10,14"), std::string::npos) << r.out;
  // Drags between the two dialogs: the first keeps its five controls (the move into the other
  // undone, the copy kept), the other holds the moved pair and the copied button.
  r = Host({"--platform", "32", "load", dir.host("five2.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("1004, \t5,40,60,10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"1\", 1001, \t0,8,10,14"), std::string::npos) << r.out;
  r = Host({"--platform", "32", "load", dir.host("other2.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  for (const char* line : {"\"Here\", 2001", "\"Four\", 1004", "EDITTEXT        1005", "\"1\", 1001"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  // The pages' edits: the multiline edit as Undo left it, the button's new caption.
  r = Host({"--platform", "32", "load", dir.host("pages.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("ES_AUTOVSCROLL | ES_MULTILINE | ES_LEFT | WS_HSCROLL | WS_VSCROLL"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Go\", 1001"), std::string::npos) << r.out;
  // The palette's drags and clicks: the button where it was dropped (on the grid), the edit and
  // the check box where the tools clicked; the scroll bar's and progress bar's pixel sizes in
  // dialog units.
  r = Host({"--platform", "32", "load", dir.host("palette.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  for (const char* line : {"\"Push button\", 1000, \t68,24,50,14", "1006, \t56,44,", "\"Check box\", 1007, ",
                           "1008, \"ScrollBar\", SBS_TOPALIGN | SBS_VERT, \t136,12,9,49",
                           "1009, \"msctls_progress32\", 0, \t116,76,26,7"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  // The font dialog's size, kept by the redo; the cancelled dialog changed nothing.
  r = Host({"--platform", "32", "load", dir.host("font.bin"), "script", "-"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("FONT 10, \"MS Sans Serif\""), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The kind of a palette tool, or the dialog (tool 0).
const CControlTemplate* KindOf(int tool) { return tool ? TemplateForTool(tool) : DialogTemplate(); }

}  // namespace

// A click on a page control: the styles the table entries and the kinds' rules make of it.
TEST(Pages, ClicksOnPageControlsGiveTheNewStyles) {
  struct Case {
    const char* what;
    int tool, control;
    bool checked;
    uint32_t style, exStyle, wantStyle, wantExStyle;
  } cases[] = {
      {"Default on a push button", 13006, 12023, true, 0x50010000, 0, 0x50010001, 0},
      {"Owner Draw replaces the button's type", 13006, 12025, true, 0x50010001, 0, 0x5001000B, 0},
      {"Owner Draw cleared gives a push button", 13006, 12025, false, 0x5001000B, 0, 0x50010000, 0},
      {"Tabstop cleared (common styles)", 13006, 12011, false, 0x50010000, 0, 0x50000000, 0},
      {"Visible cleared (a default-on bit)", 13006, 12009, false, 0x50010000, 0, 0x40010000, 0},
      {"3 State on an auto check box", 13007, 12015, true, 0x50010003, 0, 0x50010006, 0},
      {"Auto cleared on an auto 3-state box", 13007, 12013, false, 0x50010006, 0, 0x50010005, 0},
      {"Auto cleared on a radio button", 13008, 12013, false, 0x50000009, 0, 0x50000004, 0},
      {"Multiline cleared drops scroll bars, vertical auto-scroll and alignment", 13004, 12017, false, 0x50B100C5, 0,
       0x50810080, 0},
      {"Lowercase clears Uppercase", 13004, 12050, true, 0x50810088, 0, 0x50810090, 0},
      {"Multiline drops Password", 13004, 12017, true, 0x508100A0, 0, 0x50810084, 0},
      {"Owner draw None drops Has Strings", 13009, 12034, false, 0x50010050, 0, 0x50010000, 0},
      {"Selection Extended replaces Multiple", 13009, 12033, false, 0x50010008, 0, 0x50010800, 0},
      {"Modal frame makes a child dialog a popup", 0, 12041, false, 0x40C80000, 0, 0x80C80000, 1},
      {"Thin frame clears the modal frame", 0, 12037, false, 0x80C80000, 1, 0x80C80000, 0},
      {"No frame drops the caption boxes", 0, 12063, false, 0x80CA0000, 1, 0x80000000, 0},
      {"A child dialog has no minimize box", 0, 12064, false, 0x80CA0000, 0, 0x40C80000, 0},
      {"Title Bar cleared keeps the border, drops the system menu", 0, 12004, false, 0x80C80000, 0, 0x80800000, 0},
      {"Center on the Screen", 0, 12056, true, 0x80C80000, 0, 0x80C80800, 0},
      {"Ragged Right drops the forced alignments", 13014, 13049, false, 0x50010430, 0, 0x50010800, 0},
      {"Fixed Width keeps them", 13014, 13048, false, 0x50010830, 0, 0x50010430, 0},
      {"A list view's Owner Draw Fixed sets no bit", 13016, 12160, true, 0x50010000, 0, 0x50010000, 0},
      {"Vertical track bar", 13018, 13028, false, 0x50010000, 0, 0x50010002, 0},
  };
  for (const Case& c : cases) {
    uint32_t style = c.style, exStyle = c.exStyle;
    EXPECT_TRUE(ApplyPageCommand(KindOf(c.tool), c.control, c.checked, style, exStyle)) << c.what;
    EXPECT_EQ(style, c.wantStyle) << c.what << std::hex << " got 0x" << style;
    EXPECT_EQ(exStyle, c.wantExStyle) << c.what;
  }
  // A control no entry or rule takes changes nothing.
  uint32_t style = 0x50010000, exStyle = 0;
  EXPECT_FALSE(ApplyPageCommand(KindOf(13006), 12999, true, style, exStyle));
  EXPECT_EQ(style, 0x50010000u);
}

// What the pages show of an element's styles: boxes checked and enabled, option combos' items.
TEST(Pages, PagesShowTheStylesWithTheKindsRules) {
  PageStyleView dialog = PageStylesOf(KindOf(0), 0x80C800C0, 1);
  ASSERT_TRUE(dialog.Choice(12097) && dialog.Choice(12096) && dialog.Check(12004) && dialog.Check(12001));
  EXPECT_EQ(dialog.Choice(12097)->itemId, 12041);  // Modal
  EXPECT_EQ(dialog.Choice(12096)->itemId, 12067);  // Popup
  EXPECT_TRUE(dialog.Check(12004)->checked && dialog.Check(12004)->enabled);
  EXPECT_TRUE(dialog.Check(12001)->enabled && !dialog.Check(12001)->checked);
  // A child's minimize box is not offered; without a frame the title bar is not either.
  PageStyleView child = PageStylesOf(KindOf(0), 0x40000000, 0);
  EXPECT_FALSE(child.Check(12001)->enabled);
  EXPECT_FALSE(child.Check(12004)->enabled);
  EXPECT_EQ(child.Choice(12097)->itemId, 12063);

  PageStyleView single = PageStylesOf(KindOf(13004), 0x50810080, 0);
  EXPECT_FALSE(single.Choice(12094)->enabled);
  EXPECT_FALSE(single.Check(12040)->enabled);
  EXPECT_TRUE(single.Check(12048)->checked);  // Auto HScroll
  PageStyleView multi = PageStylesOf(KindOf(13004), 0x50B100C5, 0);
  EXPECT_EQ(multi.Choice(12094)->itemId, 12056);  // Center
  EXPECT_TRUE(multi.Check(12040)->checked && multi.Check(12040)->enabled);
  EXPECT_FALSE(multi.Check(12018)->enabled);  // no password for a multiline edit

  PageStyleView owner = PageStylesOf(KindOf(13006), 0x5001000B, 0);
  EXPECT_TRUE(owner.Check(12025)->checked);
  EXPECT_FALSE(owner.Check(12023)->checked || owner.Check(12023)->enabled);
  PageStyleView button = PageStylesOf(KindOf(13006), 0x50010001, 0);
  EXPECT_TRUE(button.Check(12023)->checked && button.Check(12011)->checked && button.Check(12009)->checked);
  EXPECT_FALSE(button.Check(12010)->checked);

  PageStyleView box = PageStylesOf(KindOf(13007), 0x50010006, 0);
  EXPECT_TRUE(box.Check(12013)->checked && box.Check(12015)->checked);
  PageStyleView list = PageStylesOf(KindOf(13009), 0x50010000, 0);
  EXPECT_FALSE(list.Check(12012)->enabled);  // Has Strings only for an owner-drawn list
  EXPECT_EQ(list.Choice(12095)->itemId, 12030);
  EXPECT_EQ(list.Choice(12090)->itemId, 12034);
}

// The new-dialog wizard's layouts: the About Box's three controls with their IDs, the two button
// layouts, Standard keeping the new resource's defaults, an unknown kind changing nothing.
TEST(Document, WizardLayoutsOfNewDialogs) {
  struct Case {
    int type;
    bool known;
    const char* dump;
  } cases[] = {
      {CDialogDoc::kWizardAbout, true,
       "dialog at 10,10 size 120,60 style 0x80C80000 exstyle 0x00000001 help 0 3d 1\n"
       "caption \"About...\"\n"
       "font 8 \"MS Sans Serif\" weight 700 italic 0\n"
       "1 text id IDC_STATIC rect 10,5,80,8 style 0x50020000 exstyle 0x00000000 help 0 class \"Static\" text \"About ...\"\n"
       "2 text id IDC_STATIC rect 10,35,80,8 style 0x50020000 exstyle 0x00000000 help 0 class \"Static\" text \"Copyright \\251 ...\"\n"
       "3 pushbutton id IDOK rect 75,45,40,12 style 0x50010000 exstyle 0x00000000 help 0 class \"Button\" text \"OK\"\n"},
      {CDialogDoc::kWizardButtonsRight, true, nullptr},
      {CDialogDoc::kWizardStandard, true, nullptr},
      {12099, false, nullptr},
  };
  RecordingSite site;
  CDialogDoc plain(&site);
  plain.InitNewResource();
  for (const Case& c : cases) {
    CDialogDoc doc(&site);
    doc.InitNewResource();
    EXPECT_EQ(doc.ApplyWizardLayout(c.type), c.known) << c.type;
    if (c.dump) {
      EXPECT_EQ(doc.Dump(), c.dump);
    }
    if (c.type == CDialogDoc::kWizardButtonsRight) {
      ASSERT_EQ(doc.items().Controls().size(), 2u);
      const CDialogItem* cancel = doc.items().Controls()[1];
      EXPECT_EQ(cancel->GetID()->ScriptName(), "IDCANCEL");
      EXPECT_EQ(cancel->GetID()->value, 2);
      EXPECT_EQ(cancel->GetRect().left, 105);
      EXPECT_EQ(cancel->GetRect().top, 65);
      EXPECT_EQ(doc.items().GetDialogItem()->GetText(), "Dialog Box");
    }
    if (c.type == CDialogDoc::kWizardStandard || !c.known) {
      EXPECT_EQ(doc.Dump(), plain.Dump()) << c.type;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Custom controls

namespace {

CustomControlInfo DialLibrary(size_t types) {
  CustomControlInfo info;
  info.version = 0x100;
  info.className = "DialControl";
  info.title = "Dial Control";
  for (size_t i = 0; i < types; ++i)
    info.types.push_back({static_cast<uint32_t>(i), 40 + static_cast<uint32_t>(i), 20, 0x50000000u | static_cast<uint32_t>(i),
                          "Type " + std::to_string(i)});
  return info;
}

}  // namespace

// A library's information record holds 1 to 12 control types; none, 13 or a record that ends
// inside its types is refused. What is read is what was written, texts cut to their fields.
TEST(CustomControls, TheInformationRecordHoldsOneToTwelveTypes) {
  struct Case {
    size_t types;
    size_t cut;  // bytes left off the end
    bool ok;
  } cases[] = {{0, 0, false}, {1, 0, true}, {12, 0, true}, {13, 0, false}, {2, 1, false}, {1, 38, false}};
  for (const Case& c : cases) {
    Bytes bytes = WriteCustomControlInfo(DialLibrary(c.types));
    ASSERT_EQ(bytes.size(), kCtlInfoHeaderSize + c.types * kCtlTypeSize);
    bytes.resize(bytes.size() - c.cut);
    CustomControlInfo read;
    EXPECT_EQ(ReadCustomControlInfo(bytes.data(), bytes.size(), read), c.ok) << c.types << " types, " << c.cut << " cut";
    if (!c.ok) continue;
    EXPECT_EQ(read.className, "DialControl");
    EXPECT_EQ(read.title, "Dial Control");
    ASSERT_EQ(read.types.size(), c.types);
    EXPECT_EQ(read.types.back().description, "Type " + std::to_string(c.types - 1));
    EXPECT_EQ(read.types.back().cx, 40 + c.types - 1);
  }
  CustomControlInfo longNames = DialLibrary(1);
  longNames.className = std::string(30, 'C');
  CustomControlInfo read;
  Bytes bytes = WriteCustomControlInfo(longNames);
  ASSERT_TRUE(ReadCustomControlInfo(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.className, std::string(19, 'C'));
}

// The style record the library's dialog edits comes back as it was written, 138 bytes.
TEST(CustomControls, TheStyleRecordRoundTrips) {
  CustomControlStyle style{88, 44, 60, 20, 0, 0x50000003, "DialControl", "Ticked dial"};
  Bytes bytes = WriteCustomControlStyle(style);
  ASSERT_EQ(bytes.size(), kCtlStyleSize);
  CustomControlStyle read;
  ASSERT_TRUE(ReadCustomControlStyle(bytes.data(), bytes.size(), read));
  EXPECT_EQ(std::vector<uint32_t>({read.x, read.y, read.cx, read.cy, read.style}),
            std::vector<uint32_t>({88, 44, 60, 20, 0x50000003}));
  EXPECT_EQ(read.className, "DialControl");
  EXPECT_EQ(read.title, "Ticked dial");
  EXPECT_FALSE(ReadCustomControlStyle(bytes.data(), bytes.size() - 1, read));
}

// An installed custom-control template: its tool follows the standard ones, a new control takes
// its library's class and title and its current type's size and style; a record of its class is
// found as it on a 16-bit target only (elsewhere a user control); its pages are the custom
// control's and the Extra page; the editor's stream names it by its class, so a pasted copy is
// of the same kind.
TEST(CustomControls, AnInstalledTemplateMakesAndRecognisesItsControls) {
  auto owned = std::make_unique<CControlTemplate>(DialLibrary(2));
  CControlTemplate* dial = owned.get();
  const int tool = InstallCustomTemplate(std::move(owned));
  ASSERT_GE(tool, 13022);
  EXPECT_EQ(TemplateForTool(tool), dial);
  EXPECT_EQ(ToolOfTemplate(dial), tool);
  EXPECT_EQ(FindCustomTemplate("dialcontrol"), dial);
  EXPECT_FALSE(dial->SelectType(2));
  ASSERT_TRUE(dial->SelectType(1));

  RecordingSite site;
  site.platform = "16";
  CDialogDoc doc(&site);
  doc.InitNewResource();
  CDialogItem* c = doc.AddControl(tool);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetClassName(), "DialControl");
  EXPECT_EQ(c->GetText(), "Dial Control");
  EXPECT_EQ(c->GetStyle(), 0x50000001u);
  EXPECT_EQ(c->GetRect().width(), 41);
  EXPECT_EQ(c->GetRect().height(), 20);

  ControlRecord record;
  record.className = "DIALCONTROL";
  EXPECT_EQ(FindTemplate(record, true), dial);
  EXPECT_EQ(FindTemplate(record, false)->kind(), Kind::UserControl);

  std::vector<int> pages;
  for (const PageInfo& p : PagesOfKind(Kind::CustomControl)) pages.push_back(p.templateId);
  EXPECT_EQ(pages, std::vector<int>({329, 333}));

  Bytes stream = doc.SerializeControls({c}, 0, 0);
  CDialogDoc other(&site);
  other.InitNewResource();
  std::vector<CDialogItem*> added;
  ASSERT_TRUE(other.PasteControls(stream, &added));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->GetTemplate(), dial);
  // A class no installed library has comes as a user control.
  const std::string key = "DialControl";
  auto at = std::search(stream.begin(), stream.end(), key.begin(), key.end());
  ASSERT_NE(at, stream.end());
  at[4] = 'X';
  added.clear();
  ASSERT_TRUE(other.PasteControls(stream, &added));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->GetTemplate()->kind(), Kind::UserControl);
}
