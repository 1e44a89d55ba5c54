#include "platform/held_messages.h"

namespace tova {

int HeldMessages::ask(const Message& message) {
    if (message.buttons.size() > 1) return shown_.ask(message);
    held_.push_back(message);
    return 1;
}

void HeldMessages::release() {
    // Taken out first: a message shown may lead to another being held.
    std::vector<Message> told;
    told.swap(held_);
    for (const auto& m : told) shown_.ask(m);
}

}  // namespace tova
