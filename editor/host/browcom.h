// The class-browser verbs (verb resource 200) that need no class-browser command object: EditDoc
// and the local settings verbs, which open the settings sheet on their page in the scope of the
// active view. The class, member, base-link and project-entry verbs stay known but not available
// until the class browser's command objects are built.
#pragma once

#include "verbtset.h"

const sVerbHandler* ClassBrowserVerbHandlers();
