#pragma once
// The one number entry of the windows and the one reading of a number typed into it: the
// text goes through the field's display picture (readTypedNumber in dictionary/picture.h,
// which the value prompts of Prompter::askNumber use too). What the picture refuses (more
// decimals than it has, two separators, blanks, letters, thousands groups, a sign it does
// not show, a value beyond its width) is refused at the field with a message naming it and
// quoting the text as typed, titled as the window, and the focus goes back to the entry;
// while the entry holds the refused text, every move of the focus to another control of the
// window but Cancel refuses it again. A value read is exactly the one typed, and the entry
// then shows it as the picture does ("84,50" becomes "84.50"), so that the clerk sees the
// amount the window took.

#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/prompter.h"

class QLineEdit;
class QWidget;

namespace tova::ui {

// A right-aligned entry as wide as the picture's characters. It holds whatever is typed,
// however long: an entry that cut a long number to the picture's width would hand on
// another, valid number; the reading refuses it instead.
QLineEdit* numberEntry(QWidget* parent, std::string_view picture);

// The number in `entry` read through `picture`; nullopt after the refusal was shown.
// `field` is the field's prompt as the window shows it ("Payment Amount"); `fits`, when
// given, is the field's own range (a value outside it is refused as more than the field
// can hold).
std::optional<double> typedNumber(QLineEdit* entry, std::string_view picture, const QString& field,
                                  Prompter& prompter, const std::function<bool(double)>& fits = {});

}  // namespace tova::ui
