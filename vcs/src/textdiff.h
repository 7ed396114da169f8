// Differences between texts line by line, and the three-way merge of two changed copies of a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcslib {

// The lines of a text, each with its line end; a last line without one keeps none.
std::vector<std::string_view> SplitLines(std::string_view text);

// One change: lines [a0, a1) of the old text become lines [b0, b1) of the new one.
struct Hunk {
  size_t a0, a1, b0, b1;
};
// The shortest edit between two line lists, as hunks in order.
std::vector<Hunk> DiffLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// The changes in the classic form ("2c2", "< old", "---", "> new"; "\ No newline at end of file"
// after a last line without its end). Empty when the texts are equal.
std::string NormalDiff(std::string_view oldText, std::string_view newText);

// Merges the changes from `base` to `mine` and from `base` to `theirs`. A part both changed in
// different ways is a conflict, written between "<<<<<<< mineLabel", "=======" and
// ">>>>>>> theirsLabel"; a part both changed in the same way is taken once. `conflicts` counts them.
std::string Merge3(std::string_view mine, std::string_view base, std::string_view theirs, std::string_view mineLabel,
                   std::string_view theirsLabel, int* conflicts);

}  // namespace vcslib
