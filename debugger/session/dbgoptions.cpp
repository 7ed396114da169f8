// The debugger's option words (dbg/dbgoptions.h).
#include "dbg/dbgoptions.h"

#include <cctype>
#include <cstring>

#include "dbg/session.h"
#include "sym/fileio.h"

namespace DbgOptions {
namespace {

// The one set of settings. Init assigns over it in place, so a reference obtained from Get stays
// valid and shows the new values.
Settings do_settings;

std::string DoUpper(std::string s) {
  // The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}

// Entry 34's word is kept scrambled in the table it comes from and nothing reads its flag: it has
// no word that can be typed here.
const std::vector<Word> kTable = {
    {1, 6, "REMOTE", Form::Text},        {3, 3, "COM", Form::Number},         {2, 5, "SPEED", Form::Text},
    {2, 6, "EXTPUB", Form::Flag},        {1, 5, "QUERY", Form::Flag},         {2, 5, "MOUSE", Form::Flag},
    {10, 10, "~NOMOUSWAP", Form::Switch}, {3, 7, "DISPLAY", Form::Flag},      {2, 4, "DUAL", Form::Switch},
    {1, 2, "25", Form::Switch},          {1, 2, "43", Form::Switch},          {1, 2, "50", Form::Switch},
    {0, 0, "", Form::Switch},            {2, 6, "ASKDLL", Form::Switch},      {4, 8, "NOASKDLL", Form::Switch},
    {2, 6, "ALLDLL", Form::Switch},      {4, 8, "NOALLDLL", Form::Switch},    {2, 3, "DLL", Form::Text},
    {2, 3, "EXE", Form::Text},           {1, 4, "NODE", Form::Text},          {1, 7, "SESSION", Form::Text},
    {0, 0, "", Form::Switch},            {3, 9, "CHANGEDIR", Form::Flag},     {3, 9, "DISKPAGES", Form::Number},
    {2, 4, "SWAP", Form::Flag},          {2, 4, "FLIP", Form::Flag},          {1, 4, "PAGE", Form::Number},
    {1, 8, "TEMPPATH", Form::Text},      {0, 0, "", Form::Switch},            {9, 9, "~CLR386DR", Form::Flag},
    {1, 7, "LASTBPT", Form::Flag},       {4, 7, "INTMASK", Form::Number},     {4, 10, "INTDISABLE", Form::NumberList},
    {4, 7, "INTORIG", Form::NumberList}, {6, 0, "", Form::Flag},              {2, 3, "DOS", Form::Switch},
    {4, 7, "WINREAL", Form::Switch},     {4, 7, "WINPROT", Form::Switch},     {5, 7, "WINPATH", Form::Text},
    {4, 13, "WIN32SPROTMEM", Form::Switch}, {6, 6, "NOLOGO", Form::Number},   {3, 5, "CACHE", Form::Number},
};

// A 16-bit number: "...H" or "0X..." hexadecimal, else decimal.
bool DoNumber(std::string v, uint16_t* out) {
  int base = 10;
  // "400H" loses its H and is read as hexadecimal 400, which is 1024. A lone "H" stays decimal and
  // is refused at its letter, as is a bare "0X".
  if (v.size() > 1 && v.back() == 'H') {
    v.pop_back();
    base = 16;
  } else if (v.size() > 2 && v[0] == '0' && v[1] == 'X') {
    v = v.substr(2);
    base = 16;
  }
  if (v.empty()) return false;
  uint32_t n = 0;
  for (char c : v) {
    // Only upper-case hexadecimal digits count, which suffices because ParseText raises the value
    // to upper case first.
    int d = isdigit(uint8_t(c)) ? c - '0' : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0 || d >= base) return false;
    n = n * uint32_t(base) + uint32_t(d);
    // Checked after each digit, so n is at most 0xFFFF before the next multiplication and cannot
    // overflow 32 bits.
    if (n > 0xFFFF) return false;
  }
  *out = uint16_t(n);
  return true;
}

// The speed code of a value: the leading part of a speed, at least its first digit, two for
// those beginning with 1 or 3; the first matching speed in the table's order.
int DoSpeed(const std::string& v) {
  static const struct {
    const char* speed;
    int code;
  } kOrder[] = {{"300", 0},    {"600", 1},    {"1200", 2},  {"19200", 6}, {"115200", 9},
                {"2400", 3},   {"4800", 4},   {"9600", 5},  {"38400", 7}, {"57600", 8}};
  // With two digits required after 1 or 3, no accepted value fits two speeds: "30" is 300, "38" is
  // 38400, "11" is 115200.
  if (v.empty() || ((v[0] == '1' || v[0] == '3') && v.size() < 2)) return -1;
  // 3 has 300 and 38400 in that order, 1 has 1200, 19200, 115200.
  for (const auto& s : kOrder)
    if (strncmp(s.speed, v.c_str(), v.size()) == 0 && v.size() <= strlen(s.speed)) return s.code;
  return -1;
}

// Carries out one word on do_settings. The index is the word's position in kTable and the case
// numbers below are those positions, so a word inserted in the table shifts the cases after it.
bool DoApply(size_t index, const std::string& value, std::vector<std::string>* errors) {
  Settings& s = do_settings;
  const Word& w = kTable[index];
  // A flag is on when it stands alone or has anything but "-" after it: "/LASTBPT" and "/LASTBPT+"
  // set it, "/LASTBPT-" clears it.
  const bool on = value.empty() || value[0] != '-';
  // Numbers and texts: the ":" or "=" before the value is skipped.
  std::string v = value;
  if ((w.form == Form::Number || w.form == Form::Text || w.form == Form::NumberList) && !v.empty() &&
      (v[0] == ':' || v[0] == '='))
    v = v.substr(1);
  auto fail = [&](const std::string& text) {
    if (errors) errors->push_back(text);
    return false;
  };
  uint16_t n = 0;
  if (w.form == Form::Number) {
    if (v.empty()) return fail("value not specified for option " + std::string(w.word));
    if (!DoNumber(v, &n)) return fail("Invalid number \"" + v + "\" for option " + std::string(w.word));
  }
  // Refusing empty text here lets the cases below use v[0] and v.back() without a check; "/DLL="
  // ends here too, since its "=" is already gone.
  if (w.form == Form::Text && v.empty()) return fail("value not specified for option " + std::string(w.word));
  switch (index) {
    case 0:
      // Only the first letter counts. A bad one returns before the target layer is turned on, so
      // the settings stay as they were.
      switch (v[0]) {
        case 'S': s.remoteKind = 0; break;
        case 'N': s.remoteKind = 1; break;
        case 'V': s.remoteKind = 2; break;
        case 'W':
          s.remoteKind = 3;
          s.win32Target = true;
          break;
        default: return fail("invalid remote type specified");
      }
      s.targetLayerOn = true;
      // This overwrites the display flag both ways, so a DISPLAY word has effect only when it
      // comes after REMOTE.
      s.display = s.remoteKind == 2 || s.remoteKind == 3;
      break;
    case 1: s.comPort = n; break;
    case 2: {
      const int code = DoSpeed(v);
      if (code < 0) return fail("invalid baud rate specified");
      s.speedCode = uint8_t(code);
      break;
    }
    case 3: s.extPublics = on; break;
    case 4: s.query = on; break;
    case 5: s.mouse = on; break;
    case 7: s.display = on; break;
    case 8: s.hardwareWatch = true; break;
    case 9: s.screenLines = 25; break;
    case 10:
    case 11:
      s.screenLines = index == 10 ? 43 : 50;
      // A page given by the PAGE word wins in either order: an earlier one is kept through
      // pageGiven, a later one overwrites the 2.
      if (!s.pageGiven) s.page = 2;
      break;
    case 13: s.askDll = true; break;
    case 14: s.askDll = false; break;
    case 15: s.allDlls = true; break;
    case 16: s.allDlls = false; break;
    case 17:
    case 18:
      // Each name goes to the front, so "/DLL=A/DLL=B" leaves B before A. EXE names join the same
      // list.
      s.dlls.insert(s.dlls.begin(), v.substr(0, 259));
      s.askDll = true;
      break;
    case 19:
    case 20:
      // Cleared first so that a shorter name leaves no rest of an earlier one behind it.
      memset(s.node, 0, sizeof s.node);
      // Only NODE treats "#" as the mark of an address; SESSION keeps it as part of the name.
      if (index == 19 && v[0] == '#') {
        memcpy(s.node, v.c_str() + 1, std::min<size_t>(12, v.size() - 1));
        s.nodeIsAddress = true;
      } else {
        memcpy(s.node, v.c_str(), std::min<size_t>(14, v.size()));
        s.nodeIsAddress = false;
      }
      break;
    case 22: s.changeDir = on; break;
    case 23: break;  // accepted, not kept
    case 24: s.swap = on; break;
    case 25: s.flip = on; break;
    case 26:
      s.page = n;
      s.pageGiven = true;
      break;
    case 27:
      s.tempPath = v.substr(0, 63);
      // The backslash is added after the cut, so the path can be 64 characters long.
      if (s.tempPath.back() != '\\') s.tempPath += '\\';
      break;
    case 30: s.lastBpt = on; break;
    case 31: s.intMask = n; break;
    case 32:
    case 33: {
      uint16_t* table = index == 32 ? s.intDisable : s.intOrig;
      size_t k = 0, at = 0;
      // Up to 16 numbers are taken and further ones are ignored. The "<=" lets an empty last item
      // through to DoNumber, so "7," is refused rather than read as one number.
      while (k < 16 && at <= v.size()) {
        const size_t comma = v.find(',', at);
        const std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Numbers stored before a bad one stay in the table, though the word as a whole is
        // reported as refused.
        if (!DoNumber(item, &n)) return fail("Invalid number \"" + item + "\" for option " + std::string(w.word));
        table[k++] = n;
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      break;
    }
    case 35:
      s.win32Target = false;
      s.dosFlag = true;
      break;
    case 36:
    case 37:
      s.win32Target = true;
      s.targetEnvKind = index == 36 ? 0 : 1;
      break;
    case 38:
      s.winPath = v.substr(0, 259);
      if (s.winPath.back() != '\\') s.winPath += '\\';
      break;
    case 39: s.win32sProtMem = false; break;
    case 40:
      s.logoWindow = n;
      s.showLogo = false;
      break;
    case 41: s.cacheKb = n; break;
    default: break;  // 6, 29 and 34: accepted, no effect
  }
  return true;
}

// Hands the settings other modules read to them.
void DoHandOn() {
  // These modules hold their own copy of the setting, so a change made through Get alone does not
  // reach them.
  FileIO::SetCacheSize(do_settings.cacheKb);
  BptFile::SetReadEnabled(do_settings.lastBpt);
}

}  // namespace

const std::vector<Word>& Table() { return kTable; }
Settings& Get() { return do_settings; }

std::string OptionText(const std::string& environment, const std::string& commandLine) {
  std::string out;
  // The environment goes first: ParseText applies words from left to right, so for the same
  // setting the command line has the last say.
  for (const std::string* source : {&environment, &commandLine}) {
    size_t at = source->find_first_not_of(' ');
    while (at != std::string::npos && at < source->size()) {
      const size_t end = source->find(' ', at);
      const std::string item = source->substr(at, end == std::string::npos ? std::string::npos : end - at);
      // The first item without a slash ends this source, so options after a file name are not
      // taken.
      if (item.empty() || item[0] != '/') break;
      out += item;
      at = end == std::string::npos ? end : source->find_first_not_of(' ', end);
    }
  }
  return out;
}

bool ParseText(const std::string& text, std::vector<std::string>* errors) {
  bool ok = true;
  // Anything before the first slash is passed over. A slash always starts a new item, so a value
  // cannot contain one.
  size_t at = text.find('/');
  while (at != std::string::npos) {
    const size_t next = text.find('/', at + 1);
    const std::string item = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    at = next;
    // The separator stays at the head of the value, where DoApply needs it to tell "-" from "=".
    const size_t wordEnd = item.find_first_of("+-/:=");
    const std::string word = DoUpper(item.substr(0, wordEnd));
    const std::string value = wordEnd == std::string::npos ? std::string() : DoUpper(item.substr(wordEnd));
    size_t found = kTable.size();
    // The first fitting entry wins, so table order settles a shared abbreviation: "DIS" fits
    // DISPLAY and DISKPAGES and gives DISPLAY.
    for (size_t i = 0; i < kTable.size() && found == kTable.size(); ++i) {
      const Word& w = kTable[i];
      // Entries of length 0 are placeholders that hold a position and can never be typed. "CA"
      // fails because CACHE needs at least three letters.
      if (w.length == 0 || word.size() < w.minLength || word.size() > w.length) continue;
      if (strncmp(w.word, word.c_str(), word.size()) == 0) found = i;
    }
    if (found == kTable.size()) {
      if (errors) errors->push_back("Invalid option specified: " + word);
      ok = false;
      // A refused word does not stop the ones after it.
      continue;
    }
    if (!DoApply(found, value, errors)) ok = false;
  }
  // Handed on even after an error, since the accepted words are in force.
  DoHandOn();
  return ok;
}

// Starts again from the defaults, so nothing from an earlier Init survives. The result of
// ParseText is dropped; a caller learns of refused words through errors, which may be null.
void Init(const std::string& optionText, std::vector<std::string>* errors) {
  do_settings = Settings();
  DoHandOn();
  ParseText(optionText, errors);
}

}  // namespace DbgOptions
