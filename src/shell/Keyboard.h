// The window's keys: F5 for the shown page's "Read", Ctrl+P for "Print",
// Alt+1 to Alt+0 for the pages in the navigation bar's order, Enter on a
// focused page button; each shortcut named in its control's tooltip. Tab goes
// from the navigation bar to the page and on to the tool bar.
#pragma once

class TfMain;

void SetUpKeyboard(TfMain& window);
// Puts the window's focus chain in the order navigation bar, pages, tool bar,
// the rest (title bar, status bar) last. Widgets made later join at the end.
void OrderTabChain(TfMain& window);
