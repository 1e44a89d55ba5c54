#pragma once
// The Prompter of the running program: real message boxes and input dialogs, shown over
// the given window (or the active one).

#include <QPointer>
#include <QWidget>

#include "platform/prompter.h"

namespace tova::ui {

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

    int ask(const Message& message) override;
    // Masked prompts show bullets in place of what is typed (passwords).
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial = {}, bool masked = false) override;

    void setParent(QWidget* parent) { parent_ = parent; }

private:
    QWidget* parentWindow() const;
    QPointer<QWidget> parent_;
};

}  // namespace tova::ui
