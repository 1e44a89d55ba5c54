#pragma once
// Amounts on the screen. A display picture without a sign ("n_10.2") shows a negative value
// as it shows the positive one; a report or a file for a peer keeps that form (tova::format),
// but on the screen an amount shown without its minus sign is a wrong figure: a write-off's
// -200.00 read as 200.00 owed, a lay-bye refund read as one more payment. So every list cell
// and every form's amount text goes through here, and a negative amount keeps its sign
// whatever its picture.

#include <QString>
#include <string_view>

namespace tova::ui {

// The value through its number picture, without the blanks that align it; an amount
// picture (two places) that shows no sign gets a minus before the digits of a value that
// rounds below zero ("n_10.2": -200 -> "-200.00", "n~R~_12.2": -5 -> "R-5.00").
QString shownNumber(double value, std::string_view picture);

// The characters the picture's values take on the screen: the picture's width, one more
// for the minus sign shownNumber() adds to an amount picture that shows none.
int shownNumberChars(std::string_view picture);

}  // namespace tova::ui
