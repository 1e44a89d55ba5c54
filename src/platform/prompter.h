#pragma once
// The one way domain code talks to the user: message boxes and a few value prompts.
// The Qt implementation shows real dialogs; tests use ScriptedPrompter, which records every
// message and answers from a list, so every message text can be checked word for word.
//
// Texts follow the system's conventions: '|' starts a new line, '&' marks a button's hot key.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/picture.h"

namespace tova {

enum class Icon { None, Stop, Question, Exclamation, Information };

struct Message {
    std::string title;
    std::string text;                   // '|' separates lines
    Icon icon = Icon::None;
    std::vector<std::string> buttons;   // captions, '&' before the hot key; empty = "&OK"
    int defaultButton = 1;              // 1-based
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows the message and returns the 1-based number of the button pressed.
    virtual int ask(const Message& message) = 0;

    // Asks for a line of text; nullopt when cancelled.
    virtual std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                               const std::string& initial = {}, bool masked = false) = 0;

    // Asks for a number and reads it through the field's number picture (readTypedNumber in
    // dictionary/picture.h): a text the picture refuses is named in a message titled `title`
    // and asked for again. nullopt when cancelled.
    std::optional<double> askNumber(const std::string& title, const std::string& prompt, const std::string& picture,
                                    const std::string& initial = {});

    // An OK message.
    void inform(const std::string& title, const std::string& text, Icon icon = Icon::None) {
        ask({title, text, icon, {"&OK"}, 1});
    }
    // Yes/No with No as the default; true for Yes.
    bool confirm(const std::string& title, const std::string& text, Icon icon = Icon::Question) {
        return ask({title, text, icon, {"&Yes", "&No"}, 2}) == 1;
    }
};

// The refusal of a typed number: titled as the window, naming the field and the text typed,
// e.g. Payment Amount: "1,000" is not a valid amount.
Message numberRefusal(const std::string& title, const std::string& field, const std::string& text,
                      TypedNumber::Fault fault, const std::string& picture);

// Records every message; answers from a queue (button numbers and texts). With no answer
// queued it presses the default button and cancels text prompts.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        Message message;
        int answer;
    };

    int ask(const Message& message) override {
        if (beforeShowing) beforeShowing(message.title + ": " + message.text);
        int answer = message.defaultButton;
        if (!buttonAnswers.empty()) {
            answer = buttonAnswers.front();
            buttonAnswers.pop_front();
        }
        shown.push_back({message, answer});
        return answer;
    }

    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial, bool masked) override {
        (void)masked;
        if (beforeShowing) beforeShowing(title + ": " + prompt);
        prompts.push_back(title + ": " + prompt);
        if (textAnswers.empty()) return std::nullopt;
        auto v = textAnswers.front();
        textAnswers.pop_front();
        if (!v) return std::nullopt;
        return v->empty() ? initial : *v;
    }

    // Queue answers.
    ScriptedPrompter& answer(int button) { buttonAnswers.push_back(button); return *this; }
    ScriptedPrompter& answerText(std::optional<std::string> text) { textAnswers.push_back(std::move(text)); return *this; }

    // "title: text" of every message shown, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> v;
        for (const auto& s : shown) v.push_back(s.message.title + ": " + s.message.text);
        return v;
    }
    const Message& last() const { return shown.back().message; }

    // Called with "title: text" before any scripted prompter shows a message or asks for a
    // text: a test installs a check here that holds for every message of the program (that
    // no store frame is open while the clerk reads it, say).
    static inline std::function<void(const std::string&)> beforeShowing;

    std::vector<Shown> shown;
    std::vector<std::string> prompts;
    std::deque<int> buttonAnswers;
    std::deque<std::optional<std::string>> textAnswers;
};

}  // namespace tova
