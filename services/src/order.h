// The name blocks and list helpers of the Build Order and Link Order dialogs (order.cpp; visible
// to the tests).
#pragma once

#include <windows.h>

#include <cstddef>

#include "concierge.h"

// A new block (malloc) with every entry of the dialog's list in list order, each ended by a NUL,
// and an empty name at the end; entries of 255 characters or more are left out. Null for an empty
// list, and when memory runs out (after telling the user).
PFAPI char* ListToMultiString(HWND dialog, int listId);
// The bytes of a block including its final NUL; 1 for a block that starts with NUL.
PFAPI size_t MultiStringSize(const char* block);
// Adds each name of the block to the list (nothing for null or an empty block).
PFAPI void FillListFromMultiString(HWND list, const char* block);
// Deletes from list A, for each entry of list B, one entry of the same text (without regard to
// case); entries of 255 characters or more are skipped.
PFAPI void RemoveListedNames(HWND listA, HWND listB);
// The widest entry of the dialog's list in pixels (0 for an empty list).
PFAPI int WidestListEntry(HWND dialog, int listId);
// The horizontal extents of the Link Order lists: the library lists to the widest project library,
// the object lists to the widest project object file, each only raised.
PFAPI void SetLinkOrderExtents(HWND dialog);
// Raises the list's horizontal extent to the text's width.
PFAPI void WidenListExtent(HWND list, const char* text);
