// MessageBoxes for tests: records every box and answers from a queue (Yes, then the button set's
// default: OK / Cancel / No), so no modal loop ever runs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/commands/message_boxes.h"

namespace vorla::test {

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

class ScriptedMessageBoxes final : public MessageBoxes {
public:
    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;

    MessageAnswer show(std::string_view text, std::string_view caption, MessageIcon icon,
                       MessageButtons buttons) override {
        shown.push_back({std::string(text), std::string(caption), icon, buttons});
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        switch (buttons) {
        case MessageButtons::Ok: return MessageAnswer::Ok;
        case MessageButtons::YesNo: return MessageAnswer::No;
        default: return MessageAnswer::Cancel;
        }
    }
};

}  // namespace vorla::test
