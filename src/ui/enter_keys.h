#pragma once
// Enter on a field of a window, whatever the field is (entry, tick box, option, combo box,
// spin box, date or time entry, text box, list):
//
// - the field is completed as Tab completes it: the focus leaves it, so that its check or
//   lookup runs;
// - when the field is accepted, the focus moves on to the next field that takes typing in
//   focus order, which follows the rows of each form as they stand on screen whatever order
//   the window made them in (a read-only entry and a "..." button are passed; the button
//   stays reachable with Tab), on to
//   the first field of the next tab when the field was the last of its tab (the tab is
//   brought to the front), and past the other options of the same option group; in a
//   window that only shows a record (Enter pressed in a read-only field) it walks through
//   the read-only fields;
// - on the last field of the window (the next stop is a button, or there is none) Enter
//   presses the window's default button;
// - a field that refuses keeps the focus and nothing is pressed.
//
// Enter on a focused push button is left to the button (it presses it). A control that
// handles Enter itself (a list window's locator and list) carries the property
// "tovaOwnEnter" and is left alone.

class QWidget;

namespace tova::ui {

// Puts the Enter rule on every field of `window` that exists now, the focus order of each
// of its forms first put in the order of the form's rows.
void installEnterKeys(QWidget* window);

// Brings the tab pages `w` stands on to the front, so that it can take the focus (a field
// a refusal sends the focus back to).
void bringIntoSight(QWidget* w);

}  // namespace tova::ui
