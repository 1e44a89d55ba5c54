#pragma once
// Whether the focus can be put on a widget by the keyboard: the rule the Enter and Tab moves
// and the sheets' page hold share.

class QWidget;

namespace tova::ui {

// `w` is shown within `window`, enabled, takes the focus by Tab and hands it to no proxy.
bool canFocus(const QWidget* w, const QWidget* window);

}  // namespace tova::ui
