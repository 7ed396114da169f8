// The resource compiler's lexer: the token kinds (the keywords first, in table order) and the
// token the lexer hands to the statement compilers.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

namespace kiln {

// Token kinds. 0-98 are the keywords in table order.
enum TK : int {
  TKaccelerators, TKalt, TKascii, TKauto3state, TKautocheckbox, TKautoradiobutton, TKbegin, TKbitmap,
  TKblock, TKbutton, TKcaption, TKcharacteristics, TKcheckbox, TKchecked, TKclass, TKcombobox,
  TKcomments, TKcontrol, TKctext, TKcursor, TKdefpushbutton, TKdesigninfo, TKdialog, TKdialogex,
  TKdiscardable, TKdlginit, TKedit, TKedittext, TKend, TKenumerate, TKenumresid, TKerrtable, TKexstyle,
  TKfileflags, TKfileflagsmask, TKfileos, TKfilesubtype, TKfiletype, TKfileversion, TKfixed, TKfont,
  TKfor, TKfrom, TKgrayed, TKgroupbox, TKguidelines, TKhelp, TKicon, TKidonly, TKimpure, TKinactive,
  TKinternalname, TKlanguage, TKlegalcopyright, TKlegaltrademarks, TKlistbox, TKloadoncall, TKltext,
  TKmenu, TKmenubarbreak, TKmenubreak, TKmenuex, TKmenuitem, TKmessagetable, TKmoveable, TKnoinvert,
  TKnotstring, TKoff, TKon, TKoriginalfilename, TKoutputfile, TKownerdraw, TKpopup, TKpreload,
  TKprivatebuild, TKproductname, TKproductversion, TKpure, TKpushbox, TKpushbutton, TKradiobutton,
  TKrcdata, TKrtext, TKscrollbar, TKseparator, TKshift, TKspecialbuild, TKstate3, TKstatic, TKstep,
  TKstringtable, TKstyle, TKtoolbar, TKuserbutton, TKuserdefined, TKvalue, TKversion, TKversioninfo,
  TKvirtkey,
  TKstar = 99, TKand, TKmin, TKnot, TKcom, TKplpl, TKlpar, TKrpar, TKques, TKcolon, TKcomma, TKmimi,
  TKlcur, TKlbra, TKrbra, TKarrow, TKdiv, TKmod, TKxor, TKor, TKoror, TKandand, TKshl, TKshr, TKrcur,
  TKeq, TKaddass, TKminass, TKmulass, TKdivass, TKmodass, TKshrass, TKshlass, TKandass, TKxorass,
  TKorass, TKsemi, TKadd, TKbackslash, TKle, TKgt, TKlt, TKge, TKeqeq, TKne, TKunord, TKlg, TKleg,
  TKule, TKul, TKuge, TKug, TKue,
  TKint = 152, TKlong, TKstring, TKfilespec, TKpragma, TKnum, TKlnum, TKident, TKwhite, TKeol, TKeof,
  TKrcinclude, TKnone, TKMAX
};

extern const char* const kKeywords[99];

// A character that continues an identifier or a macro name (the lexer and the preprocessor agree).
inline bool identChar(int c) { return isalnum(c) || c == '_'; }

struct Token {
  int val = TKnone;
  std::string ident;     // identifier text as written
  std::string str;       // string bytes, without the terminating NUL
  int32_t num = 0;       // value of a number
  uint32_t startpos = 0; // byte offset of the first character in the current file
  uint32_t endpos = 0;   // byte offset of the first character after the token
  int lenstr() const { return static_cast<int>(str.size()) + 1; }
};

}  // namespace kiln
