// The one way the program asks the user something or tells them a failure. The real form shows a
// QMessageBox (app/widgets); tests answer from a script without a modal loop.
#pragma once

#include <string>
#include <string_view>

namespace vorla {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // text and caption are UTF-8 (convert CP932 texts with shared/cp932 first). An empty caption
    // shows the program's name.
    virtual MessageAnswer show(std::string_view text, std::string_view caption, MessageIcon icon,
                               MessageButtons buttons) = 0;

    // Closes the boxes being shown now, each answered as if closed without a choice. Closing
    // the program calls it, so that nothing waits on a box it would block.
    virtual void dismissAll() {}

    // An error, with the exclamation icon.
    void warn(std::string_view text, std::string_view caption = {}) {
        show(text, caption, MessageIcon::Warning, MessageButtons::Ok);
    }
    // A question with Yes and No; true for Yes.
    bool askYesNo(std::string_view text, std::string_view caption = {}) {
        return show(text, caption, MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
    }
};

}  // namespace vorla
