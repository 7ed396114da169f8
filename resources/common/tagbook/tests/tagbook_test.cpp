// The ID manager: stream forms of IDs, the dictionary's creation, counter and parse rules, its
// saved form, the predefined symbols, and the export table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pftest.h"
#include "tagbook/tagbook.h"
#include "testitem.h"

namespace {

using tbtest::Item;

// A memory stream and its bytes.
struct Stream {
  IStream* s = nullptr;
  // TRUE lets the stream free its memory block on the last Release, so the destructor has nothing
  // else to clean up.
  Stream() { EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK); }
  ~Stream() { s->Release(); }
  // The length comes from the current position, not from the stream's size, so call this with the
  // position at the end of what was written. Reading leaves the position there again: a second
  // call gives the same bytes, but a reader that follows needs Rewind first. Nothing written gives
  // an empty string without a Read.
  std::string Bytes() {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    s->Seek(zero, STREAM_SEEK_CUR, &end);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string out(static_cast<size_t>(end.QuadPart), '\0');
    ULONG got = 0;
    if (!out.empty()) s->Read(out.data(), static_cast<ULONG>(out.size()), &got);
    return out;
  }
  void Rewind() {
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  // Rewinds after writing, so the code under test reads from the first byte. Bytes would find
  // position 0 here and return an empty string.
  void Put(const std::string& bytes) {
    ULONG n = 0;
    s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
    Rewind();
  }
};

// Copies the text and then frees it, so the caller must not use the pointer again. NULL becomes
// "<null>", which lets a test tell a missing text from an empty one; CoTaskMemFree accepts NULL.
std::string Take(char* task) {
  std::string text = task != nullptr ? task : "<null>";
  CoTaskMemFree(task);
  return text;
}

// Records the display text of each ID whose removal is announced. It lives on the test's stack, so
// AddRef and Release return a constant and delete nothing; the dictionary must therefore be
// detached from it before it goes out of scope.
struct Sink : RE_IResourceIDNotify {
  std::vector<std::string> gone;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The name is copied during the call, because the ID is on its way out and the pointer can't be
  // kept for later checks.
  void STDMETHODCALLTYPE OnRemoveID(RE_IResourceID* id) override {
    char* name = nullptr;
    id->GetDisplayText(&name);
    gone.push_back(Take(name));
  }
};

// Owns one reference to a new dictionary. IDs, items and sinks in the tests are plain pointers,
// and locals are destroyed in reverse order, so anything declared after a Dict is gone before the
// dictionary is released.
struct Dict {
  RE_IResourceIDDictionary* d = nullptr;
  explicit Dict(BOOL symbols = TRUE) { EXPECT_EQ(RE_CreateResourceIDDictionary(symbols, &d), S_OK); }
  ~Dict() { d->Release(); }
  RE_IResourceIDDictionary* operator->() { return d; }
};

// The display text differs by kind: a symbol shows its bare name, a string ID its name in quotes,
// and a number its decimal value.
std::string Name(RE_IResourceID* id) {
  char* text = nullptr;
  id->GetDisplayText(&text);
  return Take(text);
}

std::string Define(RE_IResourceID* id) {
  Stream out;
  id->WriteDefine(out.s);
  return out.Bytes();
}

TEST(ResourceIdForms, DefineLinesPutTheValueInColumn59) {
  // The value is right-aligned in a field of 50 minus the name's length, after one blank. IDC_X
  // has 5 characters, so 8 + 5 + 1 + 45 = 59 columns. Values below -1 are written as unsigned
  // 16-bit numbers (-2 gives 65534), while -1 stays as it is. A 60-character name would make the
  // width negative and gets a field of 5 instead.
  struct Case {
    std::string name;
    LONG value;
    std::string line;
  } cases[] = {
      {"IDC_X", 1001, "#define IDC_X" + std::string(42, ' ') + "1001"},
      {"IDC_NONE", -1, "#define IDC_NONE" + std::string(41, ' ') + "-1"},
      {"IDC_NEG", -2, "#define IDC_NEG" + std::string(39, ' ') + "65534"},
      {"IDC_LOW", -32768, "#define IDC_LOW" + std::string(39, ' ') + "32768"},
      {std::string(60, 'A'), 7, "#define " + std::string(60, 'A') + "     7"},
      {std::string(50, 'B'), 12, "#define " + std::string(50, 'B') + " 12"},
  };
  Dict dict;
  for (const Case& c : cases) {
    RE_IResourceID* id = dict->FindOrAdd(RE_IDKIND_SYMBOL, c.name.c_str(), c.value);
    std::string line = Define(id);
    EXPECT_EQ(line, c.line) << c.name;
    // Longer names push the number to the right: 60 characters give 8 + 60 + 1 + 5 = 74 columns,
    // 50 characters with the value 12 give 61.
    if (c.name.size() < 45) {  // the number fits its field
      EXPECT_EQ(line.size(), 59u) << c.name;
    }
  }
  // A string ID and a number have no #define line.
  EXPECT_EQ(Define(dict->FindOrAdd(RE_IDKIND_STRING, "ABOUT", 0)), "");
  EXPECT_EQ(Define(dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, 5)), "");
}

TEST(ResourceIdForms, DefineLinesMatchPrintf) {
  if (!pftest::HaveTool("printf")) GTEST_SKIP() << "printf not installed";
  // The lengths sit around the limit: 49 leaves a field of 1 that 123456 overflows, 50 leaves 0,
  // and 70 would give -20. The values are all zero or more, so the expected text needs no 16-bit
  // conversion.
  const std::map<std::string, LONG> symbols = {
      {"IDD_ABOUTBOX", 100}, {"IDC_EDIT1", 1000}, {"ID_FILE_NEW_WINDOW", 57648}, {"X", 0},
      {std::string(49, 'C'), 123456}, {std::string(50, 'D'), 9}, {std::string(70, 'E'), 42}};
  Dict dict;
  for (const auto& [name, value] : symbols) {
    // Repeats the width rule for printf, whose * takes the width as an argument. The negative case
    // must be replaced first, since printf reads a negative width as left alignment.
    int width = 50 - static_cast<int>(name.size());
    if (width < 0) width = 5;
    auto run = pftest::Run({"printf", "#define %s %*d", name, std::to_string(width), std::to_string(value)});
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(Define(dict->FindOrAdd(RE_IDKIND_SYMBOL, name.c_str(), value)), run.out) << name;
  }
}

TEST(ResourceIdForms, NameOrOrdinalTextAndRecordBytes) {
  Dict dict;
  RE_IResourceID* about = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDD_ABOUT", 100);
  RE_IResourceID* named = dict->FindOrAdd(RE_IDKIND_STRING, "ABOUT", 0);
  RE_IResourceID* number = dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, -1);
  // The ordinal form is a 0xFF byte and the low 16 bits of the value, low byte first: 100 gives FF
  // 64 00 and -1 gives FF FF FF. A string ID is written as its text with the terminator instead.
  // The strings are built with explicit lengths because they hold zero bytes.
  struct Case {
    RE_IResourceID* id;
    std::string ordinal, text, display;
  } cases[] = {
      {about, std::string("\xFF\x64\x00", 3), "IDD_ABOUT", "IDD_ABOUT"},
      {named, std::string("ABOUT\0", 6), "ABOUT", "\"ABOUT\""},
      {number, std::string("\xFF\xFF\xFF", 3), "-1", "-1"},
  };
  for (const Case& c : cases) {
    Stream a, b;
    c.id->WriteNameOrOrdinal(a.s);
    c.id->WriteText(b.s);
    EXPECT_EQ(a.Bytes(), c.ordinal) << c.display;
    EXPECT_EQ(b.Bytes(), c.text) << c.display;
    EXPECT_EQ(Name(c.id), c.display);
  }
  char* name = nullptr;
  number->GetName(&name);
  EXPECT_EQ(Take(name), "");  // a number's name is empty, not NULL

  // The record: kind, 64 bytes of name (cut to 63), value.
  RE_IDINFO info{RE_IDKIND_SYMBOL, const_cast<char*>("IDC_ONE"), 0x01020304};
  Stream rec;
  ASSERT_EQ(RE_WriteIDInfo(rec.s, &info), S_OK);
  std::string bytes = rec.Bytes();
  // 4 bytes of kind, 64 of name and 4 of value. The value therefore starts at offset 68, and
  // 0x01020304 is stored low byte first.
  ASSERT_EQ(bytes.size(), 72u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\0", 4));
  EXPECT_EQ(bytes.substr(4, 8), std::string("IDC_ONE\0", 8));
  EXPECT_EQ(bytes.substr(68), std::string("\x04\x03\x02\x01", 4));
  std::string longName(80, 'L');
  RE_IDINFO longInfo{RE_IDKIND_STRING, longName.data(), 0};
  Stream rec2;
  RE_WriteIDInfo(rec2.s, &longInfo);
  rec2.Rewind();
  RE_IDINFO back;
  ASSERT_EQ(RE_ReadIDInfo(rec2.s, &back), S_OK);
  EXPECT_EQ(back.kind, 1u);
  EXPECT_EQ(std::string(back.name), std::string(63, 'L'));
  // Freeing also resets the structure to the empty state: no name, kind 2 (number) and value -1.
  // That allows the same variable to be filled again below.
  RE_FreeIDInfo(&back);
  EXPECT_EQ(back.name, nullptr);
  EXPECT_EQ(back.kind, 2u);
  EXPECT_EQ(back.value, -1);

  // A record whose name field has no terminator is cut, not overrun.
  Stream raw;
  // A full-size record of 72 bytes whose 64 name bytes are all Z. The reader has to place the
  // terminator itself, which leaves 63 characters.
  raw.Put(std::string(4, '\0') + std::string(64, 'Z') + std::string(4, '\0'));
  ASSERT_EQ(RE_ReadIDInfo(raw.s, &back), S_OK);
  EXPECT_EQ(std::strlen(back.name), 63u);
  RE_FreeIDInfo(&back);
  // A short record is an error.
  Stream shortRec;
  shortRec.Put(std::string(10, '\0'));
  EXPECT_NE(RE_ReadIDInfo(shortRec.s, &back), S_OK);
}

TEST(ResourceIdForms, EqualityAndFormatValue) {
  Dict dict;
  RE_IResourceID* ok = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDOK", 1);
  // Kind, name and value must all match, but the name's case does not count. S_FALSE is a success
  // code, so callers have to compare with S_OK and not use SUCCEEDED.
  RE_IDINFO same{RE_IDKIND_SYMBOL, const_cast<char*>("idok"), 1};
  RE_IDINFO other{RE_IDKIND_SYMBOL, const_cast<char*>("idok"), 2};
  RE_IDINFO number{RE_IDKIND_NUMBER, nullptr, 1};
  EXPECT_EQ(ok->IsEqualToInfo(&same), S_OK);
  EXPECT_EQ(ok->IsEqualToInfo(&other), S_FALSE);
  EXPECT_EQ(ok->IsEqualToInfo(&number), S_FALSE);

  RE_IResourceID* big = dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, -2147483647);
  EXPECT_EQ(Name(big), "-2147483647");  // the whole value, as FormatValue writes it
  char buffer[32];
  big->FormatValue(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "-2147483647");
  // The size includes the terminator: 4 leaves room for the three characters "-21", and 1 leaves
  // just the empty string. The text is cut without a sign that it was.
  big->FormatValue(buffer, 4);
  EXPECT_STREQ(buffer, "-21");
  big->FormatValue(buffer, 1);
  EXPECT_STREQ(buffer, "");
}

TEST(ResourceIdDictionary, FreshCountersAndNewNames) {
  // Shows where each range's counter starts: 100, 32000, 3000 and 2000. A base name without a
  // number gets 1 appended, while no base at all gives IDD_ and the value itself. Each case has
  // its own dictionary, because an earlier ID would have moved the counter.
  struct Case {
    const char* base;
    int range;
    std::string name;
    LONG value;
  } cases[] = {
      {nullptr, RE_RANGE_RESOURCE, "IDD_100", 100},
      {"ID_CMD", RE_RANGE_COMMAND, "ID_CMD1", 32000},
      {"IDC_EDIT", RE_RANGE_CONTROL, "IDC_EDIT1", 3000},
      {"IDS_X", RE_RANGE_SYMED, "IDS_X1", 2000},
      {"IDD_TWO", RE_RANGE_CONTROL | RE_RANGE_COMMAND, "IDD_TWO1", 100},  // several bits: Resource
  };
  for (const Case& c : cases) {
    Dict dict;
    RE_IResourceID* id = dict->CreateForResource(c.base, c.range, nullptr);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Name(id), c.name);
    EXPECT_EQ(id->GetValue(), c.value) << c.name;
  }
  Dict dict;
  char* name = nullptr;
  int value = 0;
  // The plain number 2000 occupies the value that the next symbol would get, so NewSymbol goes on
  // to 2001. It hands back a name and a value; the name is task memory that the caller frees.
  dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, 2000);
  dict->NewSymbol(&name, &value);
  EXPECT_EQ(Take(name), "IDD_2001");
  EXPECT_EQ(value, 2001);
}

TEST(ResourceIdDictionary, NamesAreBumpedToStayUnique) {
  Dict dict;
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_EDIT1", 1000);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_BUTTON7", 1001);
  // IDC_EDIT has no number, so the first try is IDC_EDIT1; that is taken and becomes IDC_EDIT2. A
  // base that already ends in a number, like IDC_BUTTON7, counts on from there.
  EXPECT_EQ(Name(dict->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr)), "IDC_EDIT2");
  EXPECT_EQ(Name(dict->CreateForResource("IDC_BUTTON7", RE_RANGE_CONTROL, nullptr)), "IDC_BUTTON8");

  // The trailing digits are read as a number and written back without leading zeros: 09 becomes
  // 10, but 007 becomes 8 and the name gets shorter.
  struct Case {
    std::string existing, wanted;
  } cases[] = {{"ID09", "ID10"}, {"ID007", "ID8"}, {"IDX", "IDX1"}};
  for (const Case& c : cases) {
    dict->FindOrAdd(RE_IDKIND_SYMBOL, c.existing.c_str(), 500);
    // Both the name and the value are already taken, so both have to move on.
    RE_IResourceID* made = dict->CreateUnique(c.existing.c_str(), 500, RE_IDKIND_SYMBOL, 0, nullptr);
    EXPECT_EQ(Name(made), c.wanted);
    EXPECT_NE(made->GetValue(), 500) << "the value moves on past the one in use";
  }
  // Numbers move on past values in use; -1 finds the one "no value" number.
  RE_IResourceID* five = dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, 5);
  EXPECT_EQ(dict->CreateUnique(nullptr, 5, RE_IDKIND_NUMBER, 0, nullptr)->GetValue(), 6);
  RE_IResourceID* none = dict->CreateUnique(nullptr, -1, RE_IDKIND_NUMBER, 0, nullptr);
  EXPECT_EQ(dict->CreateUnique(nullptr, -1, RE_IDKIND_NUMBER, 0, nullptr), none);
  EXPECT_NE(five, none);
}

TEST(ResourceIdDictionary, CounterSymbolsOfTheHeader) {
  Dict dict;
  RE_ISourceFileList* list = nullptr;
  RE_ISourceFile* file = nullptr;
  RE_CreateSourceFileList(&list);
  RE_CreateSourceFile(list, "c:\\proj\\res.h", FALSE, FALSE, &file);
  // The header's own counter symbol is built from its file name without the directory: res.h and
  // CONTROL give __RES_H_ID_CONTROL. It goes before _APS_NEXT_CONTROL_VALUE, so controls start at
  // 1200 and not at 1500. There is no such symbol for commands here, so _APS_NEXT_COMMAND_VALUE
  // supplies 40001.
  RE_IResourceID* own = dict->FindOrAdd(RE_IDKIND_SYMBOL, "__RES_H_ID_CONTROL", 1200);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "_APS_NEXT_CONTROL_VALUE", 1500);
  RE_IResourceID* aps = dict->FindOrAdd(RE_IDKIND_SYMBOL, "_APS_NEXT_COMMAND_VALUE", 40001);
  dict->SetSourceFile(file);
  EXPECT_EQ(dict->CreateForResource("IDC_A", RE_RANGE_CONTROL, nullptr)->GetValue(), 1200);
  EXPECT_EQ(dict->CreateForResource("ID_B", RE_RANGE_COMMAND, nullptr)->GetValue(), 40001);
  // Symbols that serve as counters become read-only while their header is the current one. Issuing
  // an ID moves the dictionary's counter and leaves the symbol's value alone.
  EXPECT_EQ(own->IsReadOnly(), S_OK);
  EXPECT_EQ(aps->IsReadOnly(), S_OK);
  EXPECT_EQ(own->GetValue(), 1200) << "the counter symbols keep their own values";

  RE_IResourceIDIterator* it = nullptr;
  // Sort order 0 lists by name. The two symbols in use as counters are left out, while
  // _APS_NEXT_CONTROL_VALUE, which lost to the header's own symbol, is still listed.
  dict->CreateIterator(0, FALSE, &it);
  std::vector<std::string> names;
  for (RE_IResourceID* id; it->Next(&id) == S_OK;) names.push_back(Name(id));
  it->Release();
  EXPECT_EQ(names, (std::vector<std::string>{"IDC_A1", "ID_B1", "_APS_NEXT_CONTROL_VALUE"}));

  // A header without counter symbols gives the defaults back and frees the symbols.
  RE_ISourceFile* other = nullptr;
  RE_CreateSourceFile(list, "other.h", FALSE, FALSE, &other);
  // The name __RES_H_ID_CONTROL does not belong to other.h, so that symbol is writable again and
  // controls take 1500 from _APS_NEXT_CONTROL_VALUE. For commands, 40001 is already held by ID_B1,
  // so the next one is 40002.
  dict->SetSourceFile(other);
  EXPECT_EQ(own->IsReadOnly(), S_FALSE);
  EXPECT_EQ(dict->CreateForResource("IDC_C", RE_RANGE_CONTROL, nullptr)->GetValue(), 1500);
  EXPECT_EQ(dict->CreateForResource("ID_D", RE_RANGE_COMMAND, nullptr)->GetValue(), 40002);
  // Detach the dictionary before the list lets go of its files, so that it has no current file
  // during the teardown. The files are released through the list, not one by one.
  dict->SetSourceFile(nullptr);
  list->ReleaseAll();
  list->Release();
}

TEST(ResourceIdDictionary, ParseTextRules) {
  // A leading digit makes the text a number that ends at the first other character: 12abc is 12,
  // and 9A=3 is 9 with the rest ignored. A single 0 is accepted but 00 is not. Text in quotes
  // needs an item that takes string IDs. Otherwise the name is checked, and after = an integer
  // must follow.
  struct Case {
    const char* text;
    bool strings;
    UINT error;
    std::string display;  // what the answer shows, when no error
  } cases[] = {
      {"5", false, 0, "5"},
      {"12abc", false, 0, "12"},
      {"0", false, 0, "0"},
      {"00", false, IDS_RE_BADSYMBOLNAME, ""},
      {"\"NAMED\"", false, IDS_RE_NOSTRINGID, ""},
      {"\"NAMED\"", true, 0, "\"NAMED\""},
      {"a-b", false, IDS_RE_BADSYMBOLNAME, ""},
      {"A=x", false, IDS_RE_BADIDVALUE, ""},
      {"9A=3", false, 0, "9"},
      {"A B=3", false, IDS_RE_BADSYMBOLNAME, ""},
      {"IDC_OK=5", false, 0, "IDC_OK"},
      {"IDC_NEW", false, 0, "IDC_NEW"},
  };
  for (const Case& c : cases) {
    Dict dict;
    RE_IResourceID* ok = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_OK", 1);
    Item item;
    item.strings = c.strings;
    const int before = dict->GetCount();
    // Starts at a value that no case expects, so a successful parse has to write 0 itself.
    UINT error = 99;
    RE_IResourceID* got = dict->ParseText(c.text, &error, &item, 0);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.error != 0) {
      EXPECT_EQ(got, nullptr) << c.text;
      EXPECT_EQ(dict->GetCount(), before) << "an error changes nothing: " << c.text;
      continue;
    }
    ASSERT_NE(got, nullptr) << c.text;
    EXPECT_EQ(Name(got), c.display);
    // An existing symbol is renumbered in place: the same object comes back with 5 in place of 1,
    // and everything else that uses it sees the new value.
    if (std::string(c.text) == "IDC_OK=5") {
      EXPECT_EQ(got, ok);
      EXPECT_EQ(ok->GetValue(), 5);
    }
    // A new name without = takes the next value of the range's counter, 3000 in a fresh
    // dictionary.
    if (std::string(c.text) == "IDC_NEW") {
      EXPECT_EQ(got->GetValue(), 3000);
    }
  }
  // A dictionary made without symbols refuses symbol names in ParseText, while FindOrAdd accepts
  // the request and makes a number (kind 2) from the value.
  Dict plain(FALSE);
  Item item;
  UINT error = 0;
  EXPECT_EQ(plain->ParseText("IDC_X", &error, &item, 0), nullptr);
  EXPECT_EQ(error, static_cast<UINT>(IDS_RE_NOSYMBOLS));
  EXPECT_EQ(plain->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_X", 7)->GetKind(), 2u) << "symbols turn into numbers";
}

TEST(ResourceIdDictionary, RenamingTheLastIssuedIdKeepsItsValue) {
  Dict dict;
  Item item;
  RE_IResourceID* first = dict->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr);
  // Sets up the state of an item being edited: the item is the ID's user, and item.id tells
  // ParseText which ID the typed text replaces.
  first->AddUser(&item);
  item.id = first;
  UINT error = 0;
  RE_IResourceID* renamed = dict->ParseText("IDC_NAME", &error, &item, 0);
  EXPECT_EQ(renamed->GetValue(), first->GetValue());
  // Another item's new ID still gets the next value: the counter did not move back or on.
  EXPECT_EQ(dict->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr)->GetValue(), 3001);
  // With `=` the counter gives the last value back first.
  Dict again;
  Item other;
  other.id = again->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr);
  other.id->AddUser(&other);
  RE_IResourceID* set = again->ParseText("IDC_SET=77", &error, &other, 0);
  // RemoveUser may destroy the old ID, so other.id must not be used until it has been set to the
  // new one. With the old ID gone and the counter moved back, 3000 is free to be issued again.
  other.id->RemoveUser(&other);  // the item takes its new ID; the old one goes with its last user
  set->AddUser(&other);
  other.id = set;
  EXPECT_EQ(again->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr)->GetValue(), 3000);
}

TEST(ResourceIdDictionary, UsersSortingAndTheAdviseSink) {
  Dict dict;
  Sink sink;
  dict->SetAdviseSink(&sink);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_B", 5);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_NONE", -1);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_A", 5);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_C", 2);
  RE_IResourceIDIterator* it = nullptr;
  // Sort order 1 lists by value, and equal values by name: IDC_C (2), then IDC_A and IDC_B (both
  // 5). The value -1 means no value and comes last rather than first.
  dict->CreateIterator(1, TRUE, &it);
  std::vector<std::string> names;
  for (RE_IResourceID* id; it->Next(&id) == S_OK;) names.push_back(Name(id));
  EXPECT_EQ(it->Reset(), S_OK);
  it->Release();
  EXPECT_EQ(names, (std::vector<std::string>{"IDC_C", "IDC_A", "IDC_B", "IDC_NONE"}));

  // An ID made for a new item goes with its last user.
  Item a, b;
  // CreateForResource makes an ID that lives as long as it has users. The pointer is invalid once
  // the last RemoveUser has returned, so the checks after that go by name.
  RE_IResourceID* made = dict->CreateForResource("IDC_ITEM", RE_RANGE_CONTROL, nullptr);
  made->AddUser(&a);
  made->AddUser(&b);
  EXPECT_EQ(made->IsUsed(), TRUE);
  const int count = dict->GetCount();
  made->RemoveUser(&a);
  // The repeated call must not count as b's removal, or the ID would disappear while b still
  // refers to it.
  made->RemoveUser(&a);  // not listed any more: ignored
  EXPECT_EQ(dict->GetCount(), count);
  made->RemoveUser(&b);
  EXPECT_EQ(dict->GetCount(), count - 1);
  EXPECT_EQ(dict->FindByName("IDC_ITEM1"), nullptr);
  EXPECT_EQ(sink.gone, (std::vector<std::string>{"IDC_ITEM1"}));
  // Renaming and renumbering move the ID between the maps.
  RE_IResourceID* c = dict->FindByName("IDC_C");
  c->SetName("IDC_D");
  EXPECT_EQ(dict->FindByName("IDC_C"), nullptr);
  EXPECT_EQ(dict->FindByName("IDC_D"), c);
  EXPECT_EQ(dict->IsSymbolNameUsed("IDC_D"), TRUE);
  // This lookup respects case, unlike IsEqualToInfo and a group's FindByName.
  EXPECT_EQ(dict->IsSymbolNameUsed("idc_d"), FALSE);
  dict->SetModified(FALSE);
  // The flag is cleared first, so that the change of value alone has to set it. The new value is
  // also known to the value lookup: a unique number asked for at 9 becomes 10.
  c->SetValue(9);
  EXPECT_EQ(dict->IsModified(), S_OK);
  EXPECT_EQ(dict->CreateUnique(nullptr, 9, RE_IDKIND_NUMBER, 0, nullptr)->GetValue(), 10);
  // The sink was declared after the dictionary and is destroyed first. Without this call the
  // dictionary would be left with a pointer to a dead object when it is released.
  dict->SetAdviseSink(nullptr);
}

TEST(ResourceIdDictionary, PredefinedSymbols) {
  Dict dict;
  dict->LoadPredefined(nullptr);
  // Listed in order of value, so the entry at index i must have the value i + 1, from IDOK = 1 to
  // IDNO = 7.
  const char* names[] = {"IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE", "IDYES", "IDNO"};
  for (int i = 0; i < 7; ++i) {
    RE_IResourceID* id = dict->FindByName(names[i]);
    ASSERT_NE(id, nullptr) << names[i];
    EXPECT_EQ(id->GetValue(), i + 1);
    EXPECT_EQ(id->IsReadOnly(), S_OK);
    EXPECT_EQ(id->IsPredefined(), S_OK);
    EXPECT_EQ(id->IsDirty(), S_FALSE);
    char* file = nullptr;
    ASSERT_NE(id->GetSourceFile(), nullptr);
    id->GetSourceFile()->GetFileName(&file);
    EXPECT_EQ(Take(file), "<predefined>.h");
  }
  // Renumbering leaves them, and numbers the others from their range's counter.
  Item control;
  RE_IResourceID* edit = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_EDIT", 77);
  edit->AddUser(&control);
  RE_IResourceID* free = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDS_FREE", 88);
  // IDC_EDIT has a user and is numbered from the control counter at 3000. IDS_FREE has none and
  // gets 2000. The read-only predefined symbols keep their values.
  dict->RenumberAll();
  EXPECT_EQ(edit->GetValue(), 3000);
  EXPECT_EQ(free->GetValue(), 2000);
  EXPECT_EQ(dict->FindByName("IDOK")->GetValue(), 1);
  // The item is destroyed before the dictionary, so it takes itself off the ID's user list first.
  edit->RemoveUser(&control);
}

TEST(ResourceIdDictionary, SavedFormRoundTrip) {
  RE_ISourceFileList* list = nullptr;
  RE_ISourceFile* header = nullptr;
  RE_ISourceFile* extra = nullptr;
  RE_CreateSourceFileList(&list);
  RE_CreateSourceFile(list, "resource.h", FALSE, TRUE, &header);
  RE_CreateSourceFile(list, "extra.h", TRUE, FALSE, &extra);
  Stream saved, savedList;
  {
    Dict dict;
    dict->SetSourceFileList(list);
    // A new symbol takes the source file that is current when it is made. IDC_A therefore belongs
    // to extra.h, although resource.h is current by the time of the save.
    dict->SetSourceFile(extra);
    RE_IResourceID* a = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_A", 1001);
    a->SetSourcePosition(10, 60);
    dict->SetSourceFile(header);
    dict->FindOrAdd(RE_IDKIND_STRING, "NAMED", 0);
    dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, 42);
    dict->LoadPredefined(nullptr);
    ASSERT_EQ(dict->Save(saved.s), S_OK);
    ASSERT_EQ(list->Save(savedList.s), S_OK);
  }
  std::string bytes = saved.Bytes();
  // symbols, list flag, 10 IDs; each record 72 + 2 flag bytes + file kind (+ index and position).
  EXPECT_EQ(bytes.substr(0, 9), std::string("\1\0\0\0\1\x0a\0\0\0", 9));
  // The ten IDs are IDC_A, NAMED, 42 and the seven predefined symbols. Each takes 72 + 2 + 4 = 78
  // bytes; IDC_A alone adds 12 for its file index and its two positions. With the 9 bytes in front
  // that makes 801.
  EXPECT_EQ(bytes.size(), 9u + 10 * 78 + 12);
  // A count, then for each file a length byte, the name and two flag bytes, the second being the
  // read-only flag. The literal is split after \x07 because the e of extra.h is a hex digit and
  // would be taken into the escape.
  EXPECT_EQ(savedList.Bytes(), std::string("\2\0\0\0\x0aresource.h\1\0\x07" "extra.h\0\1", 4 + 1 + 10 + 2 + 1 + 7 + 2));

  RE_ISourceFileList* list2 = nullptr;
  RE_CreateSourceFileList(&list2);
  savedList.Rewind();
  ASSERT_EQ(list2->Load(savedList.s), S_OK);
  ASSERT_EQ(list2->GetCount(), 2);
  Dict loaded;
  // The list has to be set before Load, because the records name their file by its index in the
  // list. Bytes left the stream at its end, hence the Rewind.
  loaded->SetSourceFileList(list2);
  saved.Rewind();
  ASSERT_EQ(loaded->Load(saved.s), S_OK);
  EXPECT_EQ(loaded->GetCount(), 10);
  EXPECT_EQ(loaded->IsModified(), S_FALSE);
  RE_IResourceID* a = loaded->FindByName("IDC_A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetValue(), 1001);
  EXPECT_EQ(a->IsDirty(), S_FALSE);
  // Loaded IDs stay in the dictionary without users, unlike those that CreateForResource makes for
  // a new item.
  EXPECT_EQ(a->GetAutoRelease(), FALSE);
  int start = 0, end = 0;
  a->GetSourcePosition(&start, &end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 60);
  char* fileName = nullptr;
  a->GetSourceFile()->GetFileName(&fileName);
  EXPECT_EQ(Take(fileName), "extra.h");
  EXPECT_EQ(a->GetSourceFile()->IsReadOnly(), TRUE);
  RE_IResourceID* ok = loaded->FindByName("IDOK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->IsPredefined(), S_OK);
  ok->GetSourceFile()->GetFileName(&fileName);
  // After loading, a predefined symbol reports windows.h as its file, where one that
  // LoadPredefined has just made reports "<predefined>.h".
  EXPECT_EQ(Take(fileName), "windows.h");
  EXPECT_EQ(Name(loaded->FindByName("NAMED")), "\"NAMED\"");

  // A cut form is refused.
  Stream cut;
  // The first 100 bytes end inside the second record: 9 in front and at most 90 for the first one.
  // The count still promises ten IDs, so Load has to notice the missing bytes.
  cut.Put(bytes.substr(0, 100));
  Dict partial;
  EXPECT_NE(partial->Load(cut.s), S_OK);
  loaded->SetSourceFileList(nullptr);
  list2->ReleaseAll();
  list2->Release();
  list->ReleaseAll();
  list->Release();
}

TEST(ResourceIdDictionary, WrittenHeaderReadsBackThroughCpp) {
  if (!pftest::HaveTool("cpp")) GTEST_SKIP() << "cpp not installed";
  Dict dict;
  Item item;
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDD_MAIN", 101);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_NEG", -5);
  dict->FindOrAdd(RE_IDKIND_SYMBOL, std::string(55, 'S').c_str(), 4);
  for (int i = 0; i < 20; ++i) dict->CreateForResource("IDC_EDIT", RE_RANGE_CONTROL, nullptr);
  std::string header;
  std::map<std::string, std::string> expected;
  for (RE_POSITION pos = dict->GetHeadPosition(); pos != nullptr;) {
    RE_IResourceID* id = dict->GetNext(&pos);
    header += Define(id) + "\r\n";
    LONG v = id->GetValue();
    // The same conversion as in the #define line: IDC_NEG with -5 is expected as 65531, while -1
    // would stay -1.
    expected[Name(id)] = std::to_string(v < -1 ? v + 65536 : v);
  }
  pftest::TempDir dir;
  std::string path = dir.write("resource.h", header);
  // With -dM cpp prints the macros that are defined at the end instead of the text, and -undef
  // leaves out the system-specific ones.
  auto run = pftest::Run({"cpp", "-dM", "-undef", path});
  ASSERT_TRUE(run.ok());
  std::map<std::string, std::string> got;
  size_t at = 0;
  while (at < run.out.size()) {
    size_t nl = run.out.find('\n', at);
    std::string line = run.out.substr(at, nl - at);
    at = nl == std::string::npos ? run.out.size() : nl + 1;
    if (line.rfind("#define ", 0) != 0) continue;
    // The search starts at 8, just past "#define ". cpp drops the padding, so everything after the
    // first blank is the value.
    size_t blank = line.find(' ', 8);
    std::string name = line.substr(8, blank - 8);
    // cpp can list macros of its own as well, so names that the dictionary did not write are
    // skipped.
    if (expected.count(name)) got[name] = line.substr(blank + 1);
  }
  EXPECT_EQ(got, expected);
}

TEST(ResourceIdDictionary, GroupsKeepIdsDistinctInsideOneDialog) {
  Dict dict;
  RE_IResourceIDGroup* dialog = nullptr;
  RE_IResourceIDGroup* other = nullptr;
  ASSERT_EQ(RE_CreateResourceIDGroup(&dialog), S_OK);
  ASSERT_EQ(RE_CreateResourceIDGroup(&other), S_OK);
  Item edit, number, named;
  edit.id = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_EDIT1", 3000);
  number.id = dict->FindOrAdd(RE_IDKIND_NUMBER, nullptr, 3001);
  named.id = dict->FindOrAdd(RE_IDKIND_STRING, "Named", 0);
  Item bare;  // no present ID: skipped by the lookups
  for (Item* member : {&bare, &edit, &number, &named}) dialog->Add(member);
  EXPECT_EQ(dialog->GetCount(), 4);
  EXPECT_EQ(dialog->FindByName("idc_edit1"), edit.id);
  EXPECT_EQ(dialog->FindByName("Named"), nullptr) << "only symbols are found by name";
  EXPECT_EQ(dialog->FindByValue(3001), number.id);
  // The text is compared with the display form, ignoring case. "named" in quotes therefore finds
  // the string ID, while Named without quotes finds nothing.
  EXPECT_TRUE(dialog->ContainsText("\"named\""));
  EXPECT_TRUE(dialog->ContainsText("3001"));
  EXPECT_FALSE(dialog->ContainsText("Named"));

  // Inside the dialog the name and the values in use are avoided ...
  RE_IResourceID* fresh = dict->CreateForResource("IDC_EDIT1", RE_RANGE_CONTROL, dialog);
  EXPECT_EQ(Name(fresh), "IDC_EDIT2");
  EXPECT_EQ(fresh->GetValue(), 3002);
  // ... while another dialog shares the symbol.
  EXPECT_EQ(dict->CreateForResource("IDC_EDIT1", RE_RANGE_CONTROL, other), edit.id);
  RE_IResourceID* unique = dict->CreateUnique("IDC_EDIT1", 3000, RE_IDKIND_SYMBOL, 0, dialog);
  EXPECT_EQ(unique, fresh) << "IDC_EDIT2 is no member's and its value is free in the dialog: shared";
  Item second;
  // Once fresh is a member, both its name and its value 3002 count as used in this dialog, and the
  // same request has to go one step further.
  second.id = fresh;
  dialog->Add(&second);
  RE_IResourceID* third = dict->CreateUnique("IDC_EDIT1", 3000, RE_IDKIND_SYMBOL, 0, dialog);
  EXPECT_EQ(Name(third), "IDC_EDIT3");
  EXPECT_EQ(third->GetValue(), 3003) << "past the values the dialog uses: 3000, 3001, 3002";
  dialog->Remove(&second);
  EXPECT_EQ(dict->CreateUnique("IDC_EDIT1", 3000, RE_IDKIND_SYMBOL, 0, other), edit.id);
  // A typed new name gets the next counter value that the dialog does not use.
  Item typed;
  typed.group = dialog;
  UINT error = 0;
  RE_IResourceID* parsed = dict->ParseText("IDC_TYPED", &error, &typed, 0);
  ASSERT_NE(parsed, nullptr);
  EXPECT_NE(dialog->FindByValue(parsed->GetValue()), parsed);
  dialog->Remove(&number);
  EXPECT_EQ(dialog->FindByValue(3001), nullptr);
  dialog->Release();
  other->Release();
}

TEST(ResourceIdLibrary, CarriesItsMessages) {
  // Finds the library that is already loaded into the test and takes no reference, so there is no
  // FreeLibrary. The last case is the pattern for a header's own counter symbols, such as
  // __RES_H_ID_CONTROL.
  HMODULE self = GetModuleHandleA("tagbook");
  ASSERT_NE(self, nullptr);
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {IDS_RE_BADIDVALUE, "Invalid resource ID value; please enter an integer."},
      {IDS_RE_NOSTRINGID, "You cannot use a string identifier here.\nPlease enter a numerical or a symbolic identifier."},
      {2825, "__%1_ID_%2"},
  };
  for (const Case& c : cases) {
    char text[256] = {};
    EXPECT_GT(LoadStringA(self, c.id, text, sizeof text), 0) << c.id;
    EXPECT_STREQ(text, c.text);
  }
}

TEST(ResourceIdLibrary, RecordList) {
  RE_IRecordList* list = nullptr;
  ASSERT_EQ(RE_CreateRecordList(&list), S_OK);
  EXPECT_FALSE(list->IsNotEmpty());
  // Positions count from 1, and 0 means the end. An empty list answers OLE_E_ENUM_NOMORE at once
  // and fills in no record.
  int position = 1, a, b, c, d;
  EXPECT_EQ(list->GetNext(&position, &a, &b, &c, &d), OLE_E_ENUM_NOMORE);
  EXPECT_EQ(position, 0);
  for (int i = 1; i <= 11; ++i) ASSERT_EQ(list->Add(i, i * 10, 40 * i, 60 * i), S_OK);  // the 11th grows it
  EXPECT_EQ(list->GetCount(), 11);
  ASSERT_EQ(list->MoveStart(2, 50), S_OK);
  EXPECT_EQ(list->MoveStart(12, 1), E_INVALIDARG);
  position = 1;
  std::vector<std::vector<int>> seen;
  HRESULT hr;
  // The last record arrives together with OLE_E_ENUM_NOMORE, so it has to be stored before the
  // result is tested; a plain while loop would lose record 11. An empty list gives the same
  // result, so check IsNotEmpty first.
  do {
    hr = list->GetNext(&position, &a, &b, &c, &d);
    seen.push_back({a, b, c, d});
  } while (hr == S_OK);
  EXPECT_EQ(hr, OLE_E_ENUM_NOMORE);
  EXPECT_EQ(position, 0);
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0], (std::vector<int>{1, 10, 40, 60}));
  EXPECT_EQ(seen[1], (std::vector<int>{2, 20, 50, 90})) << "d moves with c: 120 + (50 - 80)";
  EXPECT_EQ(seen[10], (std::vector<int>{11, 110, 440, 660}));
  list->Release();
}

TEST(ResourceIdLibrary, TakeIdsFromAPackedList) {
  Dict dict;
  // Three entries, each with its own terminator: IDC_ONE, an empty one and IDC_TWO. The empty
  // entry gives a number made from the value, here 102.
  char packed[] = "IDC_ONE\0\0IDC_TWO\0";
  char* cursor = packed;
  int count = 3;
  struct Case {
    LONG value;
    std::string shown;
    ULONG kind;
  } cases[] = {{101, "IDC_ONE", 0}, {102, "102", 2}, {103, "IDC_TWO", 0}};
  for (const Case& c : cases) {
    RE_IResourceID* id = RE_TakeIDFromList(&cursor, &count, dict.d, c.value);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Name(id), c.shown);
    EXPECT_EQ(id->GetKind(), c.kind);
    EXPECT_EQ(id->GetValue(), c.value);
  }
  EXPECT_EQ(count, 0);
  // Each call moves the cursor past one terminator and lowers the count. The array has 18 bytes,
  // so the cursor stops at offset 17, on the terminator the compiler adds to the literal.
  EXPECT_EQ(cursor, packed + sizeof packed - 1);
  // With no list the call still returns an ID, a number made from the value, and leaves the cursor
  // and the count as they are.
  char* none = nullptr;
  EXPECT_EQ(RE_TakeIDFromList(&none, &count, dict.d, 7)->GetKind(), 2u);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(ResourceIdLibrary, MethodsByOrdinal) {
  HMODULE lib = LoadLibraryA("tagbook.dll");
  ASSERT_NE(lib, nullptr);
  using InitManager = int (*)();
  auto init = reinterpret_cast<InitManager>(GetProcAddress(lib, MAKEINTRESOURCEA(1011)));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(), 0);
  for (int ordinal = 2001; ordinal <= 2128; ++ordinal) {
    // The ordinals 2080 to 2090 and 2119 are gaps in the table and are not checked.
    const bool unused = ordinal == 2080 || ordinal == 2119 || (ordinal >= 2081 && ordinal <= 2090);
    if (!unused) {
      EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    }
  }
  Dict dict;
  RE_IResourceID* id = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_M", 44);
  // The methods are exported as plain functions that take the object as their first argument.
  // GetProcAddress returns an untyped pointer, so these signatures must match the library's; the
  // compiler can't check them.
  auto getValue = reinterpret_cast<LONG (*)(RE_IResourceID*)>(GetProcAddress(lib, MAKEINTRESOURCEA(2052)));
  auto getKind = reinterpret_cast<ULONG (*)(RE_IResourceID*)>(GetProcAddress(lib, MAKEINTRESOURCEA(2048)));
  auto count = reinterpret_cast<int (*)(RE_IResourceIDDictionary*)>(GetProcAddress(lib, MAKEINTRESOURCEA(2016)));
  auto setValue = reinterpret_cast<HRESULT (*)(RE_IResourceID*, LONG)>(GetProcAddress(lib, MAKEINTRESOURCEA(2056)));
  EXPECT_EQ(getValue(id), 44);
  EXPECT_EQ(getKind(id), 0u);
  EXPECT_EQ(count(dict.d), 1);
  EXPECT_EQ(setValue(id, 45), S_OK);
  EXPECT_EQ(id->GetValue(), 45);
  FreeLibrary(lib);
}

TEST(ResourceIdLibrary, ExportsByOrdinal) {
  HMODULE lib = LoadLibraryA("tagbook.dll");
  ASSERT_NE(lib, nullptr);
  using Create = HRESULT (*)(BOOL, RE_IResourceIDDictionary**);
  using Init = HRESULT (*)(RE_IDINFO*);
  auto create = reinterpret_cast<Create>(GetProcAddress(lib, MAKEINTRESOURCEA(1008)));
  auto init = reinterpret_cast<Init>(GetProcAddress(lib, MAKEINTRESOURCEA(1006)));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(init, nullptr);
  for (int ordinal : {1001, 1002, 1004, 1005, 1007, 1009})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  // Filled with values other than the defaults, so the checks below show that the function
  // overwrites kind and value.
  RE_IDINFO info{RE_IDKIND_SYMBOL, nullptr, 5};
  init(&info);
  EXPECT_EQ(info.kind, 2u);
  EXPECT_EQ(info.value, -1);
  RE_IResourceIDDictionary* dict = nullptr;
  ASSERT_EQ(create(TRUE, &dict), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(dict->QueryInterface(IID_RE_IResourceIDDictionary, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  RE_IResourceID* id = dict->FindOrAdd(RE_IDKIND_SYMBOL, "IDC_Q", 3);
  RE_IResourceID* asked = nullptr;
  ASSERT_EQ(id->QueryInterface(IID_RE_IResourceID, reinterpret_cast<void**>(&asked)), S_OK);
  EXPECT_EQ(asked, id);
  asked->Release();
  // QueryInterface added a reference each time and the tests gave it back, so this is the last one
  // and the count must reach 0. The dictionary has to go before FreeLibrary, since its code lives
  // in the library.
  EXPECT_EQ(dict->Release(), 0u);
  FreeLibrary(lib);
}

}  // namespace
