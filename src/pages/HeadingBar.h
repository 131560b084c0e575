// The heading bars of the trouble code and freeze frame pages: a caption in
// white on the pages' brown-grey, above a list, a memo or a whole block.
#pragma once

#include <QString>

class QLabel;
class QWidget;

inline constexpr const char* kHeadingBarColour = "#A09683";

// A bar of fixed height that keeps its caption on one line; the block headings
// are bold, the headings over a single list or memo are not.
QLabel* MakeHeadingBar(const QString& caption, bool bold, QWidget* parent);
