/*
 * Turns typed text into a number by looping over the virtual askText and ask, until the picture
 * accepts the text or the user cancels.
 */
#include "platform/prompter.h"

#include "dictionary/text.h"

namespace tova {

Message numberRefusal(const std::string& title, const std::string& field, const std::string& text,
                      TypedNumber::Fault fault, const std::string& picture) {
    const std::string what = field + ": \"" + std::string(trim(text)) + "\"";
    // Range is tested first, so a number too large for an amount picture is still reported as too
    // large, not as an invalid amount.
    std::string why = fault == TypedNumber::Fault::Range ? "is more than the field can hold."
                      : isAmountPicture(picture)         ? "is not a valid amount."
                                                         : "is not a valid number.";
    return {title, what + " " + why, Icon::Stop, {"&OK"}, 1};
}

std::optional<double> Prompter::askNumber(const std::string& title, const std::string& prompt,
                                          const std::string& picture, const std::string& initial) {
    std::string shown = initial;
    while (true) {
        auto text = askText(title, prompt, shown, false);
        if (!text) return std::nullopt;
        auto typed = readTypedNumber(*text, picture);
        if (typed.ok()) return typed.value;
        // The returned button is ignored, as OK is the only one; cancelling the next prompt is the
        // way out.
        ask(numberRefusal(title, prompt, *text, typed.fault, picture));
        shown = *text;   // asked again with what was typed, to be mended
    }
}

}  // namespace tova
