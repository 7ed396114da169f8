// Our .RES output against two independent resource compilers (black-box oracles), resource by
// resource: type, name, language, memory flags and data bytes. A test is skipped when a tool is not
// installed. Every difference must be one of the decided differences listed below, each with the
// reason that decides it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "harness.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace oracle_test {  // the file's helpers and tests keep their names to themselves
namespace {

using kilntest::Put16;
using kilntest::Put32;

// Scripts covering every 32-bit statement. The header is our own.
const char kHeader[] =
    "#define WS_TABSTOP 0x00010000L\n"
    "#define WS_GROUP 0x00020000L\n"
    "#define WS_BORDER 0x00800000L\n"
    "#define WS_VSCROLL 0x00200000L\n"
    "#define IDC_A 101\n"
    "#define IDM_OPEN 201\n";

// One script of the comparison. CompareScript writes the text to t.rc, and the name is what the
// entries of kKnown refer to, so renaming a script cuts it off from its decided differences.
struct Script {
  const char* name;
  const char* text;
};

// Each script is compiled as a whole, so one rejected statement takes the rest of its script out
// of the comparison. A file that a script names, such as data.bin or a.ico, has to be written by
// WriteFixtures.
const Script kScripts[] = {
    {"rcdata", "1 RCDATA BEGIN \"ab\", 1, 2L, 0x7FFF END\n"
               "2 300 BEGIN 3, \"x\" END\n"
               "NAMED RCDATA BEGIN 5 END\n"
               "3 RCDATA data.bin\n"
               "4 MYTYPE data.bin\n"},
    {"dialog", "#include \"ids.h\"\n"
               "1 DIALOG 0, 0, 100, 50\n"
               "STYLE 0x80000000\n"
               "CAPTION \"T\"\n"
               "FONT 8, \"Helv\"\n"
               "BEGIN\n"
               "  PUSHBUTTON \"OK\", 1, 10, 10, 40, 14, NOT WS_TABSTOP\n"
               "  DEFPUSHBUTTON \"D\", 2, 10, 10, 40, 14\n"
               "  LTEXT \"l\", IDC_A, 1, 2, 3, 4\n"
               "  RTEXT \"r\", 3, 1, 2, 3, 4\n"
               "  CTEXT \"c\", 4, 1, 2, 3, 4\n"
               "  CHECKBOX \"k\", 5, 1, 2, 3, 4\n"
               "  AUTOCHECKBOX \"ak\", 6, 1, 2, 3, 4\n"
               "  RADIOBUTTON \"rb\", 7, 1, 2, 3, 4\n"
               "  AUTORADIOBUTTON \"arb\", 8, 1, 2, 3, 4\n"
               "  STATE3 \"s3\", 9, 1, 2, 3, 4\n"
               "  AUTO3STATE \"a3\", 10, 1, 2, 3, 4\n"
               "  GROUPBOX \"g\", 11, 1, 2, 3, 4\n"
               "  PUSHBOX \"pb\", 12, 1, 2, 3, 4\n"
               "  EDITTEXT 13, 1, 2, 3, 4\n"
               "  LISTBOX 14, 1, 2, 3, 4\n"
               "  COMBOBOX 15, 1, 2, 3, 4\n"
               "  SCROLLBAR 16, 1, 2, 3, 4\n"
               "  ICON \"ic\", 17, 1, 2, 3, 4\n"
               "  CONTROL \"x\", 18, \"Button\", 0x1, 1, 2, 3, 4\n"
               "  CONTROL \"y\", 19, \"MyClass\", 0, 1, 2, 3, 4\n"
               "END\n"
               "2 DIALOG 1, 2, 3, 4\n"
               "STYLE 0x40000000\n"
               "CLASS \"C\"\n"
               "BEGIN\n"
               "  LTEXT \"a\", 1, 1, 2, 3, 4\n"
               "END\n"},
    {"dialog_menu", "2 DIALOG 1, 2, 3, 4\n"
                    "MENU \"M\"\n"
                    "BEGIN\n"
                    "  LTEXT \"a\", 1, 1, 2, 3, 4\n"
                    "END\n"},
    {"dialogex_empty", "1 DIALOGEX 0, 0, 10, 10\n"
                       "BEGIN\n"
                       "  LTEXT \"a\", 1, 0, 0, 10, 10, 0x4\n"
                       "END\n"},
    {"dialogex", "1 DIALOGEX 0, 0, 100, 50, 77\n"
                 "STYLE 0x80000000\n"
                 "EXSTYLE 0x100\n"
                 "CAPTION \"X\"\n"
                 "FONT 8, \"MS Shell Dlg\", 700, 1\n"
                 "BEGIN\n"
                 "  LTEXT \"a\", 1, 0, 0, 10, 10, 0x4\n"
                 "  PUSHBUTTON \"b\", 2, 0, 0, 10, 10, 0x1, 0x2, 0x3\n"
                 "  CONTROL \"c\", 3, \"Edit\", 0x80, 0, 0, 10, 10\n"
                 "END\n"
                 "2 DIALOGEX 0, 0, 10, 10\n"
                 "FONT 9, \"A\"\n"
                 "BEGIN\n"
                 "  EDITTEXT 4, 0, 0, 10, 10\n"
                 "END\n"
                 // The character set after the italic value.
                 "3 DIALOGEX 0, 0, 10, 10\n"
                 "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
                 "BEGIN\n"
                 "  EDITTEXT 5, 0, 0, 10, 10\n"
                 "END\n"
                 "4 DIALOGEX 0, 0, 10, 10\n"
                 "FONT 10, \"B\", 700, 1, 238\n"
                 "BEGIN\n"
                 "  EDITTEXT 6, 0, 0, 10, 10\n"
                 "END\n"
                 "5 DIALOGEX 0, 0, 10, 10\n"
                 "FONT 10, \"C\", 400, 0, 0\n"
                 "BEGIN\n"
                 "  EDITTEXT 7, 0, 0, 10, 10\n"
                 "END\n"},
    {"menu", "#include \"ids.h\"\n"
             "1 MENU\n"
             "BEGIN\n"
             "  POPUP \"&File\"\n"
             "  BEGIN\n"
             "    MENUITEM \"&Open\", IDM_OPEN\n"
             "    MENUITEM SEPARATOR\n"
             "    MENUITEM \"E&xit\", 100, GRAYED\n"
             "  END\n"
             "  MENUITEM \"&Help\", 300, CHECKED, MENUBREAK\n"
             "END\n"},
    {"menuex", "2 MENUEX\n"
             "BEGIN\n"
             "  MENUITEM \"Open\", 101, 0, 0x8\n"
             "  POPUP \"File\", 200, 0, 0, 300\n"
             "  BEGIN\n"
             "    MENUITEM \"Sub\", 201\n"
             "  END\n"
             "END\n"},
    {"accel", "1 ACCELERATORS\n"
              "BEGIN\n"
              "  \"a\", 10, ASCII\n"
              "  65, 11, VIRTKEY, CONTROL\n"
              "  \"^C\", 12\n"
              "  66, 13, VIRTKEY, SHIFT, ALT, NOINVERT\n"
              "END\n"},
    {"strings", "STRINGTABLE\n"
                "BEGIN\n"
                "  1, \"A\"\n"
                "  16, \"sixteen\"\n"
                "  31, \"thirty-one\"\n"
                "  65535, \"last\"\n"
                "END\n"
                "LANGUAGE 7, 1\n"
                "STRINGTABLE BEGIN 200 \"de\" END\n"},
    {"version", "1 VERSIONINFO\n"
                "FILEVERSION 1,2,3,4\n"
                "PRODUCTVERSION 5,6,7,8\n"
                "FILEFLAGSMASK 0x3f\n"
                "FILEFLAGS 0\n"
                "FILEOS 0x40004\n"
                "FILETYPE 1\n"
                "FILESUBTYPE 0\n"
                "BEGIN\n"
                "  BLOCK \"StringFileInfo\"\n"
                "  BEGIN\n"
                "    BLOCK \"040904b0\"\n"
                "    BEGIN\n"
                "      VALUE \"CompanyName\", \"Acme\"\n"
                "      VALUE \"FileVersion\", \"1.2.3.4\"\n"
                "    END\n"
                "  END\n"
                "  BLOCK \"VarFileInfo\"\n"
                "  BEGIN\n"
                "    VALUE \"Translation\", 0x409, 1200\n"
                "  END\n"
                "END\n"},
    // Every VALUE line of a VarFileInfo block, keys of any length.
    {"version_lines", "1 VERSIONINFO\n"
                      "FILEVERSION 1,0\n"
                      "FILEFLAGSMASK 0x3f\n"
                      "BEGIN\n"
                      "  BLOCK \"VarFileInfo\"\n"
                      "  BEGIN\n"
                      "    VALUE \"Translation\", 0x409, 1200\n"
                      "    VALUE \"Translation\", 0x407, 1252\n"
                      "    VALUE \"Ab\", 3, 4\n"
                      "    VALUE \"Extra\", 5, 6\n"
                      "  END\n"
                      "END\n"},
    // Empty blocks: a StringFileInfo without tables, a table without texts, a VarFileInfo without pairs.
    {"version_empty", "1 VERSIONINFO\n"
                      "FILEVERSION 1,0\n"
                      "FILEFLAGSMASK 0x3f\n"
                      "BEGIN\n"
                      "  BLOCK \"StringFileInfo\"\n"
                      "  BEGIN\n"
                      "  END\n"
                      "  BLOCK \"VarFileInfo\"\n"
                      "  BEGIN\n"
                      "    VALUE \"Translation\", 0x409, 1200\n"
                      "  END\n"
                      "END\n"
                      "2 VERSIONINFO\n"
                      "FILEFLAGSMASK 0x3f\n"
                      "BEGIN\n"
                      "  BLOCK \"StringFileInfo\"\n"
                      "  BEGIN\n"
                      "    BLOCK \"040904b0\"\n"
                      "    BEGIN\n"
                      "    END\n"
                      "  END\n"
                      "END\n"},
    {"version_empty_pairs", "1 VERSIONINFO\n"
                            "FILEFLAGSMASK 0x3f\n"
                            "BEGIN\n"
                            "  BLOCK \"VarFileInfo\"\n"
                            "  BEGIN\n"
                            "  END\n"
                            "END\n"},
    {"files", "1 BITMAP b.bmp\n"
              "2 BITMAP c.bmp\n"
              "APP ICON a.ico\n"
              "5 CURSOR c.cur\n"
              "1 MESSAGETABLE msg.bin\n"
              "LANGUAGE 9, 2\n"
              "3 RCDATA BEGIN 1 END\n"},
    {"font", "1 FONT serif.fnt\n"},
    {"attributes_rcdata", "1 RCDATA LANGUAGE 7, 1 VERSION 3 CHARACTERISTICS 4 BEGIN 1 END\n"},
    // The layer's headers, as ordinary scripts include them: version constants, resource types as
    // numbers (a manifest), window, dialog and common-control styles.
    {"layer_headers", "#include <winver.h>\n"
                      "#include <winresrc.h>\n"
                      "#include <commctrl.h>\n"
                      "#define VER_MAJ 2\n"
                      "#define STR2(x) #x\n"
                      "#define STR(x) STR2(x)\n"
                      "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"app.manifest\"\n"
                      "VS_VERSION_INFO VERSIONINFO\n"
                      " FILEVERSION VER_MAJ,5,0,1\n"
                      " PRODUCTVERSION VER_MAJ,5,0,0\n"
                      " FILEFLAGSMASK VS_FFI_FILEFLAGSMASK\n"
                      " FILEFLAGS VS_FF_PRERELEASE|VS_FF_DEBUG|VS_FF_PATCHED|VS_FF_PRIVATEBUILD|VS_FF_SPECIALBUILD\n"
                      " FILEOS VOS_NT_WINDOWS32\n"
                      " FILETYPE VFT_DRV\n"
                      " FILESUBTYPE VFT2_DRV_SOUND\n"
                      "BEGIN\n"
                      "  BLOCK \"StringFileInfo\"\n"
                      "  BEGIN\n"
                      "    BLOCK \"040904b0\"\n"
                      "    BEGIN\n"
                      "      VALUE \"FileVersion\", STR(VER_MAJ) \".5\"\n"
                      "    END\n"
                      "  END\n"
                      "  BLOCK \"VarFileInfo\"\n"
                      "  BEGIN\n"
                      "    VALUE \"Translation\", 0x409, 1200\n"
                      "  END\n"
                      "END\n"
                      "2 VERSIONINFO FILEFLAGSMASK 0 FILEOS VOS__WINDOWS32 FILETYPE VFT_FONT FILESUBTYPE VFT2_FONT_TRUETYPE\n"
                      "BEGIN END\n"
                      "1 DIALOG 0, 0, 100, 50\n"
                      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                      "CAPTION \"T\"\n"
                      "BEGIN\n"
                      "  DEFPUSHBUTTON \"OK\", IDOK, 10, 10, 40, 14, WS_TABSTOP\n"
                      "  EDITTEXT 100, 1, 1, 20, 10, ES_AUTOHSCROLL | WS_BORDER\n"
                      "  CONTROL \"\", 101, WC_LISTVIEW, LVS_REPORT | WS_BORDER, 1, 2, 30, 20\n"
                      "  CONTROL \"\", 102, PROGRESS_CLASS, PBS_SMOOTH, 1, 30, 30, 8\n"
                      "END\n"},
    // Tables of two languages with the same string numbers keep both.
    {"strings_languages", "LANGUAGE 9, 1\n"
                          "STRINGTABLE BEGIN 1, \"Open\" 2, \"Close\" END\n"
                          "LANGUAGE 7, 1\n"
                          "STRINGTABLE BEGIN 1, \"Oeffnen\" 2, \"Schliessen\" END\n"
                          "LANGUAGE 9, 1\n"
                          "STRINGTABLE BEGIN 3, \"Exit\" END\n"},
    {"attributes", "1 DIALOG 0, 0, 1, 1 LANGUAGE 7, 1 VERSION 3 CHARACTERISTICS 4 BEGIN END\n"
                   "VERSION 9\n"
                   "CHARACTERISTICS 10\n"
                   "2 RCDATA PRELOAD FIXED BEGIN 2 END\n"
                   "3 RCDATA DISCARDABLE BEGIN 3 END\n"},
};

// Small scripts of one construct each, so that a decided difference names the one construct it is
// about and no other difference can hide behind it.
const Script kConstructs[] = {
#include "oracle_constructs.inc"
};

// Builds a bitmap file 10 pixels wide and 3 high, with the 12-byte core header or the 40-byte info
// header. The body is built first, because the file header in front of it holds the total size and
// the offset of the pixels.
std::string Bitmap(int bits, bool core) {
  std::string info;
  // Colour table size in bytes: a core table has 3 bytes per colour and an info table 4, and
  // 24-bit pixels have no table. So 4 bits with the info header give 16 * 4 = 64, and 8 bits with
  // the core header give 256 * 3 = 768.
  int w = 10, h = 3, table = bits == 24 ? 0 : (1 << bits) * (core ? 3 : 4);
  if (core) {
    Put32(info, 12), Put16(info, w), Put16(info, h), Put16(info, 1), Put16(info, bits);
  } else {
    Put32(info, 40), Put32(info, w), Put32(info, h), Put16(info, 1), Put16(info, bits);
    for (int i = 0; i < 6; i++) Put32(info, 0);
  }
  info += std::string(table, '\x22');
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 4 bits are 40 bits, rounded up to two
  // 32-bit units, so 8 bytes a row and 24 for the 3 rows. The bytes count upwards, so that a
  // shifted or cut copy differs from the right one.
  for (int i = 0; i < 4 * ((w * bits + 31) / 32) * h; i++) info += static_cast<char>(i);
  std::string f = "BM";
  // The pixel offset counts the 14 bytes of the file header, the info or core header and the
  // table. For the 4-bit bitmap that is 14 + 40 + 64 = 118, in a file of 142 bytes.
  Put32(f, 14 + info.size()), Put32(f, 0), Put32(f, 14 + (core ? 12 : 40) + table);
  return f + info;
}

// Builds an icon file (type 1) or a cursor file (type 2) of 16x16 images with 16 colours. The
// directory and the image data grow in two separate strings and are joined at the end, since all
// directory entries come before the first image.
std::string IconFile(int type, int images) {
  std::string head, data;
  Put16(head, 0), Put16(head, type), Put16(head, images);
  // The images start after the 6-byte header and one 16-byte directory entry for each image. With
  // two images the first lies at 6 + 32 = 38, and the second at 38 + 296 = 334.
  unsigned offset = 6 + 16 * images;
  for (int i = 0; i < images; i++) {
    std::string dib;
    // The height is 32 for a 16-pixel image, because the bitmap header of an icon counts the
    // colour rows and the mask rows together.
    Put32(dib, 40), Put32(dib, 16), Put32(dib, 32), Put16(dib, 1), Put16(dib, 4);
    for (int k = 0; k < 6; k++) Put32(dib, 0);
    // The colour table takes 16 * 4 = 64 bytes, the 4-bit pixels 16 * 8 = 128 and the 1-bit mask,
    // padded to 4 bytes a row, 64. Each image is filled with its own number, so that swapped
    // images show up as a data difference.
    dib += std::string(64 + 128 + 64, static_cast<char>(i + 1));
    head += '\x10', head += '\x10', head += '\x10', head += '\0';
    // These two words mean different things by type: for a cursor they are the hotspot, here (2,
    // 3), and for an icon the planes and the bits per pixel, here 1 and 4.
    Put16(head, type == 2 ? 2 : 1), Put16(head, type == 2 ? 3 : 4);
    // The offset uses the size of `data` before this image is added, so the entry has to be
    // written before `data` grows.
    Put32(head, dib.size()), Put32(head, offset + data.size());
    data += dib;
  }
  return head + data;
}

// Writes the files that the scripts name into the directory where they are compiled. Our compiler
// and the other tool read the same copies, so a data difference comes from the compilers and not
// from their input.
void WriteFixtures(const pftest::TempDir& dir) {
  dir.write("ids.h", kHeader);
  dir.write("data.bin", "some data\n");
  dir.write("b.bmp", Bitmap(4, false));
  dir.write("c.bmp", Bitmap(24, false));
  dir.write("core.bmp", Bitmap(8, true));
  dir.write("a.ico", IconFile(1, 2));
  dir.write("one.ico", IconFile(1, 1));
  dir.write("c.cur", IconFile(2, 1));
  std::string msg;
  Put32(msg, 1), Put32(msg, 1), Put32(msg, 1), Put32(msg, 16), Put16(msg, 8), Put16(msg, 0), msg += "hi\0\0";
  dir.write("msg.bin", msg);
  std::string fnt(113, '\0');
  fnt[0] = 0, fnt[1] = 3;
  fnt += "glyph data";
  dir.write("serif.fnt", fnt);
  dir.write("app.manifest", "<assembly manifestVersion=\"1.0\"/>\n");
}

// The layer's include folder, for the scripts that include its headers: a Windows path for ours,
// the host path for the other compilers.
std::string LayerIncludeWindows() {
  return pf::ToWindows(KILN_LAYER_INCLUDE);
}

bool Have(const char* tool) { return pftest::HaveTool(tool); }

// A file that can't be opened gives an empty vector and no error of its own; the caller learns of
// it only through what Parse makes of the empty bytes.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  return std::vector<unsigned char>(s.begin(), s.end());
}

// The language is written as four hex digits, so language 0x0409 ends the key with "/0409". The
// keys in the decided list must be spelled the same way, since they are compared as text.
std::string Key(const resfile::Entry& e) {
  char b[16];
  snprintf(b, sizeof b, "%04X", e.language);
  return e.type + "/" + e.name + "/" + b;
}

// A decided difference: the tool, the script, the resource key (type/name/language) or "*", the
// field that differs, and why ours is as it is.
struct Known {
  const char* tool;
  const char* script;
  const char* key;
  // The values that are looked up are "missing", "extra", "flags", "version", "data" and, with the
  // key "*", "rejected". The "ours" and "accepted" lines of a report are added without a lookup,
  // so an entry with one of those fields can't silence them.
  const char* field;
  // For the reader of the list only: the tests don't read it. Report lines leave it as an empty
  // string to be filled in when a difference is decided.
  const char* reason;
};

// Order matters where entries overlap, because IsKnown stops at the first match. The entries are
// also told apart by address when their use is recorded.
const Known kKnown[] = {
#include "oracle_known.inc"
};

// Whether a difference is decided; the entries that decide one are added to `used`.
bool IsKnown(const std::string& tool, const std::string& script, const std::string& key, const std::string& field,
             std::set<const Known*>* used = nullptr) {
  // Tool and field must match exactly, while "*" in an entry stands for any script or any key.
  // Only the first match is recorded as used, so a narrow entry placed after a wider one that
  // covers it is never marked and is reported as stale if its script is in kConstructs.
  for (const Known& k : kKnown)
    if (tool == k.tool && (std::string(k.script) == "*" || script == k.script) &&
        (std::string(k.key) == "*" || key == k.key) && field == k.field) {
      if (used) used->insert(&k);
      return true;
    }
  return false;
}

// Matches the two lists by key, not by position, so the order in which a compiler writes its
// resources doesn't count as a difference. Returns one line for each difference that isn't
// decided, and an empty string when there is none.
std::string Compare(const std::string& tool, const std::string& script, const std::vector<resfile::Entry>& ours,
                    const std::vector<resfile::Entry>& theirs, std::set<const Known*>* used) {
  // The maps point into the two vectors, which must stay unchanged while this runs. If a list
  // holds a key twice, the later entry replaces the earlier one. Entries of type "0" are left out:
  // a 32-bit .res file opens with such an empty entry, which is no resource.
  std::map<std::string, const resfile::Entry*> a, b;
  for (const auto& e : ours)
    if (e.type != "0") a[Key(e)] = &e;
  for (const auto& e : theirs)
    if (e.type != "0") b[Key(e)] = &e;
  std::string unexplained;
  // The line has the shape of a kKnown entry with the reason left empty, and the detail follows as
  // a comment. The leading "  {" is also what CountUnexplained counts, so changing it here would
  // let differences pass.
  auto note = [&](const std::string& key, const std::string& field, const std::string& detail) {
    if (!IsKnown(tool, script, key, field, used))
      unexplained += "  {\"" + tool + "\", \"" + script + "\", \"" + key + "\", \"" + field + "\", \"\"},  // " + detail + "\n";
  };
  for (auto& [k, e] : a) {
    auto it = b.find(k);
    if (it == b.end()) {
      note(k, "missing", "only ours has it");
      continue;
    }
    const resfile::Entry& t = *it->second;
    // The checks don't exclude each other: one resource can give a line for its flags, its version
    // and its data, and each needs its own decision.
    if (e->flags != t.flags) {
      char d[64];
      snprintf(d, sizeof d, "ours 0x%04X, theirs 0x%04X", e->flags, t.flags);
      note(k, "flags", d);
    }
    // Version and characteristics share the field "version", so an entry that decides one of them
    // decides the other as well.
    if (e->version != t.version || e->characteristics != t.characteristics) note(k, "version", "");
    if (e->data != t.data) {
      // Stops at the first differing byte or at the end of the shorter data. If 10 bytes equal the
      // start of 12, i is 10 and the sizes in the line explain the difference.
      size_t i = 0;
      while (i < e->data.size() && i < t.data.size() && e->data[i] == t.data[i]) i++;
      // The excerpt starts up to 8 bytes before the difference and shows at most 24 bytes of each
      // side. A difference at byte 20 shows bytes 12 to 35; in the case of 10 and 12 bytes it
      // starts at 2 and shows 8 and 10 bytes.
      size_t from = i >= 8 ? i - 8 : 0;
      auto part = [&](const std::vector<unsigned char>& d) {
        size_t n = d.size() > from ? std::min<size_t>(24, d.size() - from) : 0;
        return kilnhost::Hex(d.data() + from, n, true);
      };
      note(k, "data", "sizes " + std::to_string(e->data.size()) + "/" + std::to_string(t.data.size()) + ", first difference at " +
                          std::to_string(i) + ": ours " + part(e->data) + " | theirs " + part(t.data));
    }
  }
  // The loop above walks our resources only, so those that only the tool wrote have to be found
  // from its side.
  for (auto& [k, e] : b)
    if (!a.count(k)) note(k, "extra", "only theirs has it");
  return unexplained;
}

// Compiles one script with ours and with the tool and adds every difference that is not decided to
// the report (as a line ready for the decided list).
void CompareScript(const std::string& tool, const Script& s, std::string& report,
                   std::set<const Known*>* used = nullptr) {
  // Each script gets a fresh directory, so no output of an earlier script or tool can be taken for
  // this one's.
  pftest::TempDir dir;
  WriteFixtures(dir);
  dir.write("t.rc", std::string(s.text) + "\n");
  auto ours = kilntest::Compile(dir, "t.rc", {"-32", "-I" + LayerIncludeWindows()});
  // Our own failure can't be decided away, as this line is added without asking IsKnown. Returning
  // here also leaves the script's entries unmarked in `used`, so the construct test lists them as
  // stale too.
  if (ours.code != 0) {
    report += "  {\"" + tool + "\", \"" + s.name + "\", \"*\", \"ours\", \"\"},  // our compiler failed:\n" + ours.trace + "\n";
    return;
  }
  // Both commands name their files relative to the directory set as cwd below, and both write
  // theirs.res. Ours goes to t.res, the default name for t.rc, so the two don't overwrite each
  // other.
  std::vector<std::string> argv =
      tool == "llvm-rc"
          ? std::vector<std::string>{"llvm-rc", "/I", KILN_LAYER_INCLUDE, "/fo", "theirs.res", "t.rc"}
          : std::vector<std::string>{"i686-w64-mingw32-windres", "--preprocessor=cpp",
                                     std::string("--include-dir=") + KILN_LAYER_INCLUDE, "-O", "res", "t.rc", "-o",
                                     "theirs.res"};
  pftest::RunOptions inDir;
  inDir.cwd = dir.host();
  inDir.err = pftest::RunOptions::kWithOut;
  pftest::RunResult theirs = pftest::Run(argv, inDir);
  // A rejection stands for the whole script and is looked up under the key "*". The first 200
  // characters of the tool's output go into the line, to show why it refused.
  if (theirs.code != 0) {
    if (!IsKnown(tool, s.name, "*", "rejected", used))
      report += "  {\"" + tool + "\", \"" + s.name + "\", \"*\", \"rejected\", \"\"},  // " + theirs.out.substr(0, 200) + "\n";
    return;
  }
  // The tool took a script that is listed as rejected, so the entry is out of date. It isn't
  // passed to `used`, and the resources aren't compared until the entry is gone.
  if (IsKnown(tool, s.name, "*", "rejected")) {
    report += "  {\"" + tool + "\", \"" + s.name + "\", \"*\", \"accepted\", \"\"},  // listed as rejected, but the tool takes it\n";
    return;
  }
  std::vector<resfile::Entry> a, b;
  std::string err;
  if (!resfile::Parse(ours.bytes, false, a, err)) {
    report += "  {\"" + tool + "\", \"" + s.name + "\", \"*\", \"ours\", \"\"},  // unreadable .RES: " + err + "\n";
    return;
  }
  // This line starts with "  //" and not with "  {", so it isn't counted as a difference and by
  // itself doesn't fail the test. It is seen only when another line makes the report print.
  if (!resfile::Parse(ReadFile(dir.host("theirs.res")), false, b, err)) {
    report += "  // " + tool + " wrote an unreadable .RES for " + s.name + ": " + err + "\n";
    return;
  }
  report += Compare(tool, s.name, a, b, used);
}

// Counts the lines that open an entry, not all lines, because a report also holds traces of our
// compiler and plain notes. Each search starts one character after the last hit, so the loop moves
// on.
size_t CountUnexplained(const std::string& report) {
  size_t real = 0;
  for (size_t i = 0; (i = report.find("  {", i)) != std::string::npos; i++) real++;
  return real;
}

// Says whether the tool can run here, and if not, puts the reason for the skip message in `why`.
// The returns use the comma operator: `why` is assigned first, and the value returned is false.
bool HaveOracle(const std::string& tool, std::string& why) {
  const char* exe = tool == "llvm-rc" ? "llvm-rc" : "i686-w64-mingw32-windres";
  if (!Have(exe)) return why = std::string(exe) + " is not installed", false;
  // CompareScript runs windres with --preprocessor=cpp, so without cpp each script would count as
  // rejected instead of the test being skipped.
  if (tool == "windres" && !Have("cpp")) return why = "windres needs a C preprocessor", false;
  return true;
}

// The parameter is the short tool name, "llvm-rc" or "windres", which is also the spelling that
// the decided list and CompareScript compare with.
class Oracle : public ::testing::TestWithParam<std::string> {};

TEST_P(Oracle, OursMatchesTheIndependentCompilersResourceByResource) {
  const std::string tool = GetParam();
  std::string why;
  if (!HaveOracle(tool, why)) GTEST_SKIP() << why;
  std::string report;
  // No `used` set is passed, so an entry for one of these scripts that no longer shows isn't
  // reported here. The report gathers all scripts before the check, so one run shows every
  // undecided difference.
  for (const Script& s : kScripts) CompareScript(tool, s, report);
  EXPECT_EQ(0u, CountUnexplained(report)) << "differences not in the decided list:\n" << report;
}

// Every construct on its own: the header fields (type, name, language, memory flags, version,
// characteristics) and the data bytes of each resource. A decided difference of these scripts that no
// longer shows is stale and fails too: it would hide the next fault of its construct.
TEST_P(Oracle, EachConstructMatchesTheIndependentCompilers) {
  const std::string tool = GetParam();
  std::string why;
  if (!HaveOracle(tool, why)) GTEST_SKIP() << why;
  std::string report;
  // Filled across all constructs before the stale check, since an entry counts as stale only if no
  // script needed it.
  std::set<const Known*> used;
  std::set<std::string> names;
  for (const Script& s : kConstructs) {
    CompareScript(tool, s, report, &used);
    names.insert(s.name);
  }
  // Only entries for this tool that name one of the scripts just run are judged. An entry for a
  // script of kScripts, or one with "*" as its script, isn't in `names` and is passed over.
  for (const Known& k : kKnown)
    if (tool == k.tool && names.count(k.script) && !used.count(&k))
      report += "  {\"" + tool + "\", \"" + k.script + "\", \"" + k.key + "\", \"" + k.field +
                "\", \"\"},  // decided, but no longer shows: take it out of the list\n";
  EXPECT_EQ(0u, CountUnexplained(report)) << "differences not in the decided list:\n" << report;
}

// GoogleTest allows only letters, digits and underscores in the name of a parameter, so "llvm-rc"
// loses its hyphen in the test name. The parameter itself keeps it.
INSTANTIATE_TEST_SUITE_P(Tools, Oracle, ::testing::Values("llvm-rc", "windres"),
                         [](const auto& info) { return info.param == "llvm-rc" ? std::string("llvmrc") : info.param; });

}  // namespace
}  // namespace oracle_test
