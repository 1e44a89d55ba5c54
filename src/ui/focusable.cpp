/*
 * Tests a widget for keyboard focus; isVisibleTo can hold even before the window itself is shown.
 */
#include "ui/focusable.h"

#include <QWidget>

namespace tova::ui {

bool canFocus(const QWidget* w, const QWidget* window) {
    return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

}  // namespace tova::ui
