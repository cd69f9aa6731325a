#pragma once
// Where a data window's frame opens: the placement saved under a text number of
// the program key; a placement without position or size makes the frame cover
// the MDI client (a window saved while closed must not open at no size).

class CMDIChildWnd;

// Moves the frame there and minimises it when it was saved so; opened beside a
// maximised window it opens maximised too.
void ApplySavedFramePlacement(CMDIChildWnd* frame, int placementText);
// Only moves the frame there: whether it was saved minimised.
bool PlaceFrameAsSaved(CMDIChildWnd* frame, int placementText);
