#pragma once
// A window's tab sheets hold the page of a field that refuses what it holds: before another
// page comes to the front (a click on its tab, the wheel over the tabs, Ctrl+Tab, a tab's hot
// key), the field with the focus on the page shown is left, and when that field refuses (a
// refusal puts the focus back on it) the page stays in front and the tabs keep naming it.
// Once left, the focus goes on to the page that comes to the front, as it would have without
// the check. The window kit puts the hold on every window it settles.

class QWidget;

namespace tova::ui {

// Puts the hold on every tab sheet of `window`.
void holdRefusedPages(QWidget* window);

}  // namespace tova::ui
