// stdafx.h: the class library's headers, shared by every source of _PROJECT_.
#pragma once

#include <tchar.h>

#include <appfw/app.h>
#include <appfw/controls.h>
#include <appfw/archive.h>
#include <appfw/dataexchange.h>
#include <appfw/dialog.h>
#include <appfw/doctemplate.h>
#include <appfw/document.h>
#include <appfw/frame.h>
#include <appfw/gdi.h>
#include <appfw/view.h>
