// Qt's own texts in the program's language: the buttons of message boxes and the stock colour,
// font and file dialogs speak Japanese like the rest of the program, whatever the system locale.
#pragma once

#include <memory>
#include <string>

class QTranslator;

namespace vorla {

class QtTranslations {
public:
    // Installs Qt's Japanese catalogue (qtbase_ja) on the running application when it is there;
    // without it the stock texts stay English and warning() says why.
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    bool installed() const noexcept { return installed_; }
    const std::string& warning() const noexcept { return warning_; }

private:
    std::unique_ptr<QTranslator> translator_;
    bool installed_ = false;
    std::string warning_;
};

}  // namespace vorla
