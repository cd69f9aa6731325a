#pragma once
// Where a data window's frame opens: the placement saved under a text number of
// the program key; a placement without position or size makes the frame cover
// the MDI client (a window saved while closed must not open at no size).

class CMDIChildWnd;

void ApplySavedFramePlacement(CMDIChildWnd* frame, int placementText);
