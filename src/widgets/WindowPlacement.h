// Where the program's secondary windows open: centred on the window they
// belong to, which Qt's own placement misses for a main window without a frame,
// or beside it.
#pragma once

class QWidget;

// Moves window so that its frame's centre is the centre of owner's frame. The
// window's frame is taken as the platform knows it: before the window was first
// shown that may be its bare client area. Does nothing without an owner.
void CentreOver(QWidget* window, const QWidget* owner);

// Puts window beside owner, on the right where the screen has room for it,
// else on the left, its top level with owner's. Where neither side has room
// for its width, it is made narrower to fit the wider side, down to narrowest
// pixels (its frame included; -1: not at all); where that is not enough,
// centred on owner. A window taller or wider than the screen's free area is
// made to fit it first. Does nothing without an owner.
void PlaceBeside(QWidget* window, const QWidget* owner, int narrowest = -1);
