#pragma once
// The main frame's tool bars, put in through the shell's seams: made with the
// frame, restored from the user's profile at start, saved when it closes, and
// the Toolbars menu's items that show and hide them.

class CMainFrame;
class FrameBars;

void InstallFrameToolbars();
// The bars of a frame; null before they were made (or where a test made none).
FrameBars* FrameBarsOf(CMainFrame& frame);
