// The application-level verbs (verb resource 201): the handler table the application's verb set
// is bound with. Verbs of the table without a row here stay known but not available.
#pragma once

#include "verbtset.h"

const sVerbHandler* AppVerbHandlers();
