// The refresh options dialog and its run, and the string search dialog, on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/files/windows/refresh_dialog.h"
#include "app/files/windows/search_dialog.h"
#include "shared/cp932.h"
#include "tests/app/modes/windows/support/dialog_driver.h"
#include "tests/app/support/widget_driver.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

// The assertion leaves only this helper, so after a missing box the caller goes on, with the
// failure already recorded under the box's name.
void clickBox(QWidget* dialog, const char* name) {
    auto* box = dialog->findChild<QCheckBox*>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    test::tick(box);
}

// Pictures for the screenshot folder, when VORLA_SCREENSHOT_DIR names one.
void savePicture(QWidget* window, const char* name) {
    if (const char* dir = std::getenv("VORLA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(window->grab().save(QString::fromUtf8(dir) + "/" + name));
    }
}

// runRefreshCommand blocks while its dialog is open, so each answer is prepared with
// whenModalOpens before the command is called.
TEST(RefreshDialog, TheChosenStepsRunWithTheMainFrameDisabled) {
    struct Case {
        std::vector<const char*> clicked;
        RefreshOptions expected;
    };
    // A click flips a box from its starting state, which the first case shows to be on, on, off.
    // Clicking ctl1103 and ctl1105 flips the first and third to give off, on, on. Every case gets
    // a new dialog, so the third starts from on, on, off again.
    const Case cases[] = {
        {{}, {true, true, false}},
        {{"ctl1103", "ctl1105"}, {false, true, true}},
        {{"ctl1104"}, {true, false, false}},
    };
    QWidget mainFrame;
    mainFrame.show();
    for (const Case& c : cases) {
        std::optional<RefreshOptions> ran;
        // Both start with the value that must not remain, so the checks below cannot pass unless
        // the callback has set them.
        bool frameEnabled = true, dialogShown = true;
        test::whenModalOpens<RefreshDialog>([&c](RefreshDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ﾌｧｲﾙﾘｽﾄを更新"));
            savePicture(dialog, "refresh_dialog.png");
            for (const char* box : c.clicked) clickBox(dialog, box);
            press(dialog, "ctl1");
        });
        EXPECT_TRUE(runRefreshCommand(&mainFrame, [&](const RefreshOptions& options) {
            ran = options;
            // The frame is looked at inside the run because the command enables it again before it
            // returns.
            frameEnabled = mainFrame.isEnabled();
            auto* dialog = mainFrame.findChild<RefreshDialog*>();
            // A dialog that is destroyed and one that is only hidden both count as not shown.
            dialogShown = dialog && dialog->isVisible();
        }));
        ASSERT_TRUE(ran);
        EXPECT_EQ(ran->checkExistence, c.expected.checkExistence);
        EXPECT_EQ(ran->addFromSameFolders, c.expected.addFromSameFolders);
        EXPECT_EQ(ran->rejudgeModes, c.expected.rejudgeModes);
        EXPECT_FALSE(frameEnabled);
        EXPECT_FALSE(dialogShown);
        EXPECT_TRUE(mainFrame.isEnabled());
    }
    // With Cancel the command returns false and the callback is not run.
    test::whenModalOpens<RefreshDialog>([](RefreshDialog* dialog) { press(dialog, "ctl2"); });
    bool ran = false;
    EXPECT_FALSE(runRefreshCommand(&mainFrame, [&ran](const RefreshOptions&) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(RefreshDialog, TheStepWindowShowsTheStepsTextUntilItEnds) {
    QWidget mainFrame;
    mainFrame.show();
    RefreshStepWindow step(&mainFrame);
    step.showStepText(cp932::fromUtf8Lossy("ファイルの存在確認をしています..."));
    EXPECT_TRUE(step.isVisible());
    EXPECT_EQ(step.text(), QStringLiteral("ファイルの存在確認をしています..."));
    // An empty text is the sign that the step has ended, and it hides the window.
    step.showStepText({});
    EXPECT_FALSE(step.isVisible());
}

TEST(StringSearchDialog, OkWithATextSearchesForItsCp932Bytes) {
    struct Case {
        const char* typed;  // UTF-8
        bool ok;
        std::optional<std::string> searched;
    };
    // The second case spells out its two bytes, so it checks the conversion without relying on the
    // same helper as the first. Empty text with OK and typed text with Cancel both leave the
    // search uncalled, which nullopt stands for.
    const Case cases[] = {
        {"ｍｉｄｉ", true, cp932::fromUtf8Lossy("ｍｉｄｉ")},
        {"曲", true, std::string("\x8b\xc8")},
        {"", true, std::nullopt},
        {"midi", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::whenModalOpens<StringSearchDialog>([&c](StringSearchDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文字列検索"));
            savePicture(dialog, "string_search_dialog.png");
            // Typed text as an input method hands it over (QTest's key table is ASCII only).
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c.typed));
            QApplication::sendEvent(dialog->textField(), &typed);
            press(dialog, c.ok ? "ctl1" : "ctl2");
        });
        std::optional<std::string> searched;
        const int appended = runStringSearchCommand(nullptr, [&searched](std::string_view text) {
            // Copied into a string because the view need not be valid once the callback has
            // returned.
            searched = std::string(text);
            return 3;
        });
        EXPECT_EQ(searched, c.searched);
        // The command passes on the callback's own count, 3 here, and gives 0 when no search was
        // made.
        EXPECT_EQ(appended, c.searched ? 3 : 0);
    }
}

}  // namespace
}  // namespace vorla
