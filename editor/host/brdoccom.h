// The document verbs (verb resource 203): adding files, updating and parsing the project,
// opening the class, hierarchy and project editors, saving the project and undoing the last
// global change, all on the current browser document.
#pragma once

#include "verbtset.h"

const sVerbHandler* DocumentVerbHandlers();
