// One language per window: the program's real message boxes and the colour chooser of its design
// dialog show Qt's stock texts in Japanese, in a Japanese and in the C locale; a question shows
// the question icon.
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "app/commands/command_ids.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

// Filters on isVisible, which in Qt also needs the parents to be shown, so call this while the
// dialog is open; on a closed one the list comes back empty. The order is that of the child tree,
// so callers sort the result or search it.
QStringList buttonTexts(QWidget* dialog) {
    QStringList texts;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible()) texts << button->text();
    return texts;
}

QStringList labelTexts(QWidget* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    return texts;
}

class JapaneseTextsTest : public testing::TestWithParam<const char*> {
protected:
    // The default locale is set before the program starts, so start-up already runs under the
    // locale being tested.
    void SetUp() override {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        rig_.env.boxes = nullptr;  // the program's own message boxes
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
    }
    // The default locale belongs to the whole process, so it is put back to C once the program has
    // stopped; otherwise it would carry over into later tests.
    void TearDown() override {
        rig_.stop();
        QLocale::setDefault(QLocale::c());
    }
    ProgramRig rig_;
};

TEST_P(JapaneseTextsTest, AQuestionBoxHasJapaneseButtonsAndTheQuestionIcon) {
    const std::string path = rig_.song("j/one.mid");
    rig_.app->library()->files().addSong(path, path);
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Registered before the command runs, because the box holds runCommand in its modal loop until
    // No is clicked. Texts and icon are copied out, as the box may be gone afterwards.
    whenModalOpens<QMessageBox>([&](QMessageBox* box) {
        buttons = buttonTexts(box);
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    rig_.app->windows()->fileList().runCommand(kCmdDeleteAll);
    EXPECT_EQ(icon, QMessageBox::Question);
    // Button order can vary with platform style. Sorting compares code units, so い (U+3044) comes
    // before は (U+306F).
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
    EXPECT_EQ(rig_.app->library()->files().count(), 1);  // No keeps the list
}

TEST_P(JapaneseTextsTest, TheColourChooserOfTheDesignDialogSpeaksJapanese) {
    QStringList buttons;
    QStringList labels;
    whenModalOpens("vorla::DesignDialog", [&](QDialog* design) {
        auto* parts = design->findChild<QListWidget*>(QStringLiteral("ctl1011"));
        ASSERT_NE(parts, nullptr);
        parts->setCurrentRow(0);  // "(Surface)"
        // setCurrentRow does not emit itemClicked, so the signal is sent by hand to act as a
        // user's click on the row.
        emit parts->itemClicked(parts->item(0));
        QApplication::processEvents();
        auto* colour = design->findChild<QPushButton*>(QStringLiteral("TopColor"));
        ASSERT_NE(colour, nullptr);
        // A second handler nested in the first: it must be in place before the click opens the
        // chooser, and the chooser is rejected before the design dialog under it.
        whenModalOpens<QColorDialog>([&](QColorDialog* chooser) {
            buttons = buttonTexts(chooser);
            labels = labelTexts(chooser);
            chooser->reject();
        });
        QTest::mouseClick(colour, Qt::LeftButton);
        design->reject();
    });
    QAction* item = commandAction(&rig_.frame(), kCmdPlayerDesign);
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Looks for known texts instead of comparing whole lists, since the chooser may hold more
    // buttons. Had a handler not run, the lists would be empty and these checks would fail.
    for (const QString& text :
         {QStringLiteral("OK"), QStringLiteral("キャンセル"), QStringLiteral("カスタムカラーに追加(&A)")})
        EXPECT_TRUE(buttons.contains(text)) << text.toStdString() << " in " << buttons.join(u'|').toStdString();
    for (const QString& text : {QStringLiteral("基本カラー(&B)"), QStringLiteral("カスタムカラー(&C)")})
        EXPECT_TRUE(labels.contains(text)) << text.toStdString() << " in " << labels.join(u'|').toStdString();
}

// Each test above runs once per locale; the C run shows that the Japanese texts do not depend on a
// Japanese locale.
INSTANTIATE_TEST_SUITE_P(Locales, JapaneseTextsTest, testing::Values("ja_JP", "C"));

}  // namespace
}  // namespace vorla
