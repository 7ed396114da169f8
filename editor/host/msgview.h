// The message view (view kind "Message"): it has no window of its own; the warnings and errors
// that reach it as signals become message boxes.
#pragma once

#include "plugview.h"

class cMessageView final : public PlugView {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // Keeps the parent it is given and makes no window.
  int CreateFloating(HWND parent) override;
  int OnSignal(cAgentMessage* msg);
  // The box text of a signal: the severity label and ": ", then the filled template; empty for
  // a signal without a label.
  static cStr BoxText(const class cSignalMsg& signal);

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  HWND m_popupParent = nullptr;
};

// The descriptor of the view kind "Message" (registered on first use).
PlugViewDesc* MessageViewDescriptor();
