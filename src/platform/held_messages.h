#pragma once
// The messages of work done in a store frame, told once the frame has ended. A frame holds the
// writer lock from its begin to its end, so a message box shown inside it would keep every other
// station waiting while the clerk reads it. Work that runs in a frame talks to the clerk through
// a HeldMessages made before the frame: a message that asks nothing (an OK box: a refusal, a
// notice, a file-error report) is held and answered OK; release() shows the held messages in
// order, through the prompter underneath, once the frame has landed or been rolled back (so
// does the end of the HeldMessages, which is therefore made before the frame and outlives it).
// A question is never held: its answer decides what the work does, so it is asked before the
// frame begins; one put to a HeldMessages goes straight through.
//
// Holders nest: work in a frame of its own inside a caller's frame releases into the caller's
// HeldMessages, which holds the messages until its own frame has ended.

#include <optional>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace tova {

class HeldMessages final : public Prompter {
public:
    explicit HeldMessages(Prompter& shown) : shown_(shown) {}
    ~HeldMessages() override { release(); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    int ask(const Message& message) override;
    std::optional<std::string> askText(const std::string& title, const std::string& prompt, const std::string& initial,
                                       bool masked) override {
        return shown_.askText(title, prompt, initial, masked);
    }
    // Shows the held messages in the order they came, and holds none after.
    void release();

private:
    Prompter& shown_;
    std::vector<Message> held_;
};

}  // namespace tova
