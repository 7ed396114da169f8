// stdafx.h: the class library's headers, shared by every source of _PROJECT_.
#pragma once

#include <tchar.h>

#include <appfw/app.h>
#include <appfw/controls.h>
#include <appfw/dataexchange.h>
#include <appfw/dialog.h>
