// Where the program's secondary windows open: centred on the window they
// belong to, which Qt's own placement misses for a main window without a frame.
#pragma once

class QWidget;

// Moves window so that its frame's centre is the centre of owner's frame. The
// window's frame is taken as the platform knows it: before the window was first
// shown that may be its bare client area. Does nothing without an owner.
void CentreOver(QWidget* window, const QWidget* owner);
