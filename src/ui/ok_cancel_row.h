#pragma once
// The button row of a small dialog: its confirming button (OK, Accept, Process) and Cancel at
// its right, the confirming one the default button (Enter presses it). Made here once so every
// such dialog lines its buttons up alike.

#include <QHBoxLayout>
#include <QPushButton>

namespace tova::ui {

// A row holding `ok` and `cancel` after a stretch; `ok` becomes the default button.
QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel);

}  // namespace tova::ui
