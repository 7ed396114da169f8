// The project settings services' pruning of a name block, the least the project manager's link
// response text needs until the settings dialogs (with the Link Order dialog that edits these
// blocks) are built in the environment services. A stand-in: compiled into `roster`, not exported;
// the services' own export takes its place.
#pragma once

#include <cstddef>

namespace settings {
// Removes in place every name of a block (names each ended by a NUL, the block by an empty name)
// that is not a member of the open project, compared without regard to case with the names the
// file nodes hold; the names after a removed one move up. Answers the block; null stays null.
char* RemoveObsoleteFiles(char* block);
}  // namespace settings
