#pragma once
// The one reading of a number typed into an entry of a window: the text goes through the
// field's display picture (readTypedNumber in dictionary/picture.h, which the value prompts
// of Prompter::askNumber use too). What the picture refuses (more decimals than it has, two
// separators, blanks, letters, thousands groups, a sign it does not show, a value beyond its
// width) is refused at the field with a message naming it, titled as the window, and the
// focus goes back to the entry. A value read is exactly the one typed.

#include <QString>
#include <optional>
#include <string_view>

#include "platform/prompter.h"

class QLineEdit;

namespace tova::ui {

// The number in `entry` read through `picture`; nullopt after the refusal was shown.
// `field` is the field's prompt as the window shows it ("Payment Amount").
std::optional<double> typedNumber(QLineEdit* entry, std::string_view picture, const QString& field,
                                  Prompter& prompter);

}  // namespace tova::ui
