// Hot-key controls ("msctls_hotkey32"): show and take a key combination as the user types it.
// HKM_SETRULES lists combinations of modifiers that are not allowed (HKCOMB_*) and the modifiers
// that take their place. A change is reported as EN_CHANGE in WM_COMMAND, as an edit would.
#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// State of one control. A typed key passes from HotKeyProc through CurrentMods and ApplyRules into
// vk and mods, and Changed then repaints and tells the parent. While only modifiers are down they
// live in held and are merely shown; the stored hot key stays as it was.
struct HotKey {
  HWND hwnd = nullptr;
  BYTE vk = 0, mods = 0;
  // The first is a set of HKCOMB_* bits; the second holds the HOTKEYF_* modifiers used instead.
  WORD invalid = 0, replacement = 0;
  BYTE held = 0;  // modifiers held while no key has come yet
  HFONT font = nullptr;
};

// Maps a set of modifiers to its single HKCOMB_* bit, so it can be tested against the invalid
// mask. HOTKEYF_EXT is masked out first, as it plays no part in the rules.
WORD Combination(BYTE mods) {
  switch (mods & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT)) {
    case 0: return HKCOMB_NONE;
    case HOTKEYF_SHIFT: return HKCOMB_S;
    case HOTKEYF_CONTROL: return HKCOMB_C;
    case HOTKEYF_ALT: return HKCOMB_A;
    case HOTKEYF_SHIFT | HOTKEYF_CONTROL: return HKCOMB_SC;
    case HOTKEYF_SHIFT | HOTKEYF_ALT: return HKCOMB_SA;
    case HOTKEYF_CONTROL | HOTKEYF_ALT: return HKCOMB_CA;
    default: return HKCOMB_SCA;
  }
}

std::string KeyName(BYTE vk) {
  // The virtual-key codes of digits and letters equal their ASCII characters.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return "F" + std::to_string(vk - VK_F1 + 1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return "Num " + std::to_string(vk - VK_NUMPAD0);
  switch (vk) {
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
  }
  // Other keys show their number; the longest result, #255, fits the buffer with room to spare.
  char buf[8];
  wsprintfA(buf, "#%d", vk);
  return buf;
}

// With vk = 0 the text ends in a plus sign, such as "Ctrl + ", which shows that a key is still
// awaited. With neither key nor modifiers it is "None".
std::string Describe(BYTE vk, BYTE mods) {
  std::string s;
  if (mods & HOTKEYF_CONTROL) s += "Ctrl + ";
  if (mods & HOTKEYF_SHIFT) s += "Shift + ";
  if (mods & HOTKEYF_ALT) s += "Alt + ";
  if (vk) s += KeyName(vk);
  return s.empty() ? "None" : s;
}

BYTE CurrentMods() {
  BYTE m = 0;
  // A negative value means the high bit is set, that is, the key is down.
  if (GetKeyState(VK_SHIFT) < 0) m |= HOTKEYF_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) m |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT;
  return m;
}

BYTE ApplyRules(const HotKey& h, BYTE mods) {
  // The replacement takes the place of all the modifiers rather than being added. With HKCOMB_S
  // invalid and HOTKEYF_CONTROL as replacement, Shift + A becomes Ctrl + A.
  if (h.invalid & Combination(mods)) return static_cast<BYTE>(h.replacement & 0xFF);
  return mods;
}

// Called only for keys the user types; HKM_SETHOTKEY repaints without sending EN_CHANGE.
void Changed(HotKey& h) {
  InvalidateRect(h.hwnd, nullptr, TRUE);
  HWND parent = GetParent(h.hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h.hwnd), EN_CHANGE), reinterpret_cast<LPARAM>(h.hwnd));
}

LRESULT CALLBACK HotKeyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto h = Attach<HotKey>(hwnd, msg);
  if (!h) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY: Detach<HotKey>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETFONT: h->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(h->font);
    // Asks a dialog to leave the arrow keys and characters to this control, so that arrows can be
    // taken as hot keys.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_SETFOCUS:
    // A modifier may be released while another window has the focus, so the held state is not
    // carried across a focus change.
    case WM_KILLFOCUS: h->held = 0; InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KEYDOWN:
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN. Returning 0 keeps them from the default
    // handling, so a combination such as Alt + F4 is recorded here instead of closing a window.
    case WM_SYSKEYDOWN: {
      BYTE vk = static_cast<BYTE>(wp);
      if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        h->held = CurrentMods();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      BYTE mods = ApplyRules(*h, CurrentMods());
      // Added after the rules, so a replacement of the modifiers does not lose the extended-key
      // mark.
      if (HIWORD(lp) & KF_EXTENDED) mods |= HOTKEYF_EXT;
      h->vk = vk;
      h->mods = mods;
      h->held = 0;
      Changed(*h);
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      h->held = CurrentMods();
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_CHAR:
    // The key was already handled on the way down; the character messages are swallowed so that
    // default processing does not act on them.
    case WM_SYSCHAR: return 0;
    case HKM_SETHOTKEY:
      // The key is in the low byte and the modifiers in the high byte, the same layout
      // HKM_GETHOTKEY returns. The rules are not applied to a value set this way.
      h->vk = LOBYTE(LOWORD(wp));
      h->mods = HIBYTE(LOWORD(wp));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case HKM_GETHOTKEY: return MAKEWORD(h->vk, h->mods);
    case HKM_SETRULES:
      h->invalid = static_cast<WORD>(wp);
      h->replacement = LOWORD(lp);
      return 0;
    // Erasing is skipped because painting fills the whole client area, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return Painted(hwnd, [&](HDC dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        FillSys(dc, r, IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE);
        // BF_ADJUST shrinks the rectangle to the inside of the border, so the text below stays
        // clear of it.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        r.left += 2;
        // Held modifiers take precedence over the stored hot key only while the control has the
        // focus.
        std::string text = h->held && GetFocus() == hwnd ? Describe(0, h->held) : Describe(h->vk, h->mods);
        DrawSysText(dc, h->font, text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      });
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterHotKey() { RegisterControlClass(HOTKEY_CLASSA, HotKeyProc); }
}  // namespace pf::cc1
