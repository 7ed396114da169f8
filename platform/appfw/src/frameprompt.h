// The frame whose message line shows a frame's prompts (its menus' and its bars' fly-by texts).
#pragma once

class CFrameWnd;

// The nearest frame from `from` up that has a message bar of its own (a document window of its
// own with a status bar shows its prompts there), else the top-level frame.
CFrameWnd* AfxPromptFrame(CFrameWnd* from);
