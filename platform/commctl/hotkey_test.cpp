// Tests of the hot-key control and the combinations it accepts.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

TEST_F(Controls, HotKeyTakesTheTypedCombinationUnderItsRules) {
  HWND hk = Make(HOTKEY_CLASSA, 0, 10, 10, 150, 22, 21);
  ASSERT_TRUE(hk);
  SetFocus(hk);
  drv::Key('K', drv::kCtrl | drv::kShift);
  drv::Pump();
  EXPECT_EQ(SendMessageA(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_CHANGE}));
  // Plain keys are not allowed: they get Ctrl+Alt instead.
  SendMessageA(hk, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
  drv::Key(VK_F5);
  drv::Pump();
  EXPECT_EQ(SendMessageA(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD(VK_F5, HOTKEYF_CONTROL | HOTKEYF_ALT));
  SendMessageA(hk, HKM_SETHOTKEY, MAKEWORD('Q', HOTKEYF_ALT), 0);
  EXPECT_EQ(SendMessageA(hk, HKM_GETHOTKEY, 0, 0), MAKEWORD('Q', HOTKEYF_ALT));
}

}  // namespace
