#include "tool_host.h"

#include <cstring>

namespace omf {

void ToolHost::FatalErrno(const std::string& text, int err) {
  Fatal(Format(512, "%s : %s", text.c_str(), std::strerror(err)));
}

void ToolHost::Report(const std::string& text, tToolMsgType type) {
  std::string cut = text.substr(0, 512);
  tToolMsg msg{TOOL_MSG_VERSION, cut.data(), type, const_cast<char*>(ReportFile().c_str()), -1, -1, 0};
  io_.Message(msg);
}

}  // namespace omf
