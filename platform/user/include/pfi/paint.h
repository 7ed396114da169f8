// Inside the window system: the pixels of windows. Every top-level window owns a surface the size
// of its window rectangle; its children paint into the same surface, clipped. The screen is the
// visible top-level windows composed bottom to top over the desktop colour.
#pragma once

#include <windows.h>

#include <string>

#include "pfi/gdi_internal.h"

namespace pf::user {

// The surface of a window's top-level ancestor (made on first use, kept at the window's size) and
// where the window's rectangle lies in it.
PFAPI pf::gdi::SurfaceRef WindowSurface(HWND hwnd, RECT* windowInSurface = nullptr);

// Composes the screen surface from the visible top-level windows in z-order and answers it.
PFAPI pf::gdi::SurfaceRef ComposeScreen();

// Inverts the pixels of the shown carets of a top-level window's windows in a picture where the
// window's surface lies at (dx, dy): each caret only where its window's client area shows, so a
// caret is seen wherever the window is (the screen, a snapshot, a display). Inverting again gives
// the picture back; the window's own surface is never touched.
PFAPI void InvertCarets(HWND top, pf::gdi::Surface& picture, int dx, int dy);

// PNG pictures (host paths) of the composed screen and of one window's rectangle, carets shown.
PFAPI bool SnapshotScreen(const std::string& hostPath);
PFAPI bool SnapshotWindow(HWND hwnd, const std::string& hostPath);

// For the window code: a window and its children were shown, sized or had their frame changed
// (everything is to be painted), or were hidden (nothing is).
void InvalidateWindowTree(HWND hwnd);
void ValidateWindowTree(HWND hwnd);
// A child was hidden or moved away from `area` (its parent's client coordinates): the parent and
// the siblings that lay below the child there (with their children) paint what they show of it,
// the parent first, then the siblings in z-order.
void InvalidateUncovered(HWND child, const RECT& area);
// WM_SETREDRAW: while off, the window is neither invalidated nor drawn into.
void SetWindowRedraw(HWND hwnd, bool on);
// The class background brush of a window, COLOR_x + 1 values resolved (null: none).
HBRUSH ClassBackground(HWND hwnd);

}  // namespace pf::user
