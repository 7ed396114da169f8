// A type library's listing as a tree of lines: what tlbdump prints (indented two blanks a level)
// and tlbview shows. The form is documented in platform/com/README.md.
#pragma once

#include <string>
#include <vector>

#include <pf/oleauto.h>

namespace tlblist {

struct Node {
  std::string text;
  std::vector<Node> children;
};

// The library's node and one node per type; E_* of the first call that failed.
HRESULT List(ITypeLib* lib, Node* out);

// The listing as text, one line per node, children indented by two blanks.
std::string Print(const Node& root);

// The message for a code LoadTypeLib answers.
std::string LoadError(HRESULT hr);

}  // namespace tlblist
