// The whole class library in one include: a program that uses many of its parts includes this
// header instead of the headers of each part. Every part's header also stands alone.
#pragma once

// Basic types, strings, objects and exceptions.
#include "appfw/config.h"
#include "appfw/geometry.h"
#include "appfw/string.h"
#include "appfw/object.h"
#include "appfw/stdids.h"
#include "appfw/exception.h"
#include "appfw/time.h"

// Files, archives and collections.
#include "appfw/file.h"
#include "appfw/archive.h"
#include "appfw/collections.h"

// Drawing and menus.
#include "appfw/handlemap.h"
#include "appfw/gdi.h"
#include "appfw/menu.h"

// Commands, windows, the application object and its module.
#include "appfw/cmdtarget.h"
#include "appfw/window.h"
#include "appfw/modulestate.h"
#include "appfw/app.h"

// Dialogs, their data exchange, controls, property sheets and the common dialogs.
#include "appfw/dialog.h"
#include "appfw/dataexchange.h"
#include "appfw/controls.h"
#include "appfw/commctrls.h"
#include "appfw/propsheet.h"
#include "appfw/commondialogs.h"

// Frames, control bars, splitters, trackers, documents, their templates and views.
#include "appfw/frame.h"
#include "appfw/bars.h"
#include "appfw/splitter.h"
#include "appfw/tracker.h"
#include "appfw/document.h"
#include "appfw/doctemplate.h"
#include "appfw/view.h"
#include "appfw/editview.h"

// Component objects: interface maps (with the command targets), streams as files.
#include "appfw/olebase.h"
