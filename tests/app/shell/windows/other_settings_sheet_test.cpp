// The other-settings sheet on real widgets: every control edits its value, the sub-dialogs, the
// settings groups OK sets, and cancel storing nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/player/windows/design_dialog_colour_button.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_groups.h"
#include "app/shell/windows/other_settings_font_dialog.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/shell/windows/other_settings_startup_dialog.h"
#include "tests/app/settings/support/settings_temp_folder.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/app/support/widget_driver.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

// Reads in binary mode so that line ends are not translated and two results can be compared byte
// for byte. A file that cannot be opened gives an empty string, not an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Counts the changes a group announced.
int* counter(SettingsGroupSignals& group) {
    // The count lives on the heap because the caller keeps reading it after this function returns.
    // It is freed when the group is destroyed, so the pointer is valid only as long as the group.
    // Changes made before the call are not counted.
    auto* count = new int(0);
    QObject::connect(&group, &SettingsGroupSignals::changed, &group, [count] { ++*count; });
    QObject::connect(&group, &QObject::destroyed, [count] { delete count; });
    return count;
}

// Runs the sheet as a user would, finding controls by object name and pressing them. Opening
// builds new settings groups over a store, which acts like a restart of the program: a second
// opening on the same store shows what OK wrote, not what the first sheet held in memory. The
// button ctl1 is OK and ctl2 is cancel.
class OtherSettingsSheetTest : public testing::Test {
protected:
    // The sheet over the groups of a program started on store now.
    std::unique_ptr<OtherSettingsSheet> open(SettingsStore& store) {
        // The groups are kept in the fixture because the sheet and the tests' counters go on using
        // them. They are held by pointer, so a growing vector does not move them.
        started.push_back(std::make_unique<SettingsGroups>(store));
        auto sheet = std::make_unique<OtherSettingsSheet>(
            *started.back(), [this] { return playerOpen; }, messages);
        sheet->show();
        return sheet;
    }
    std::unique_ptr<OtherSettingsSheet> open() { return open(store); }
    // Needs an earlier open, since the vector is empty before it, and gives the groups of the
    // latest one. After a second open the first sheet's groups can no longer be reached this way.
    SettingsGroups& groups() { return *started.back(); }

    MemorySettingsStore store;
    test::ScriptedMessageBoxes messages;
    bool playerOpen = false;
    // Declared last and so destroyed first, before the fixture's store that groups may be built
    // on.
    std::vector<std::unique_ptr<SettingsGroups>> started;
};

TEST_F(OtherSettingsSheetTest, StartupOptionsShowTheStoredWordsAndStoreRebuiltOnes) {
    struct Case {
        int group;
        uint16_t word;
        const char* window;
        const char* play;
        uint16_t stored;
    };
    // The high digit of a word picks the window and the low digit the way of playing. Some values
    // share a choice, and OK stores the value rebuilt from the boxes: 0x32 shows the third window
    // choice and comes back as 0x22, and 0x06 shows shuffle and comes back as 0x04. The group with
    // only two ways of playing turns 0x04 into 0x01.
    const Case cases[] = {
        {2, 0x11, "MIDI Player (/M)", "演奏する (/P)", 0x11},
        {0, 0x06, "File List", "シャッフルして演奏 (/H)", 0x04},
        {1, 0x32, "両方 (/N)", "順番に演奏 (/S)", 0x22},
        {2, 0x04, "File List", "演奏する (/P)", 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        MemorySettingsStore local;
        writeNumberSetting(local, kSettingStartupOption1 + c.group, c.word);
        auto sheet = open(local);
        // The reaction must be set up before the button is pressed, because the press does not
        // return until the modal dialog has closed.
        whenModalOpens<StartupOptionsDialog>([&c](StartupOptionsDialog* dialog) {
            EXPECT_EQ(dialog->windowCombo(c.group)->currentText(), QString::fromUtf8(c.window));
            EXPECT_EQ(dialog->playCombo(c.group)->currentText(), QString::fromUtf8(c.play));
            dialog->accept();
        });
        press(sheet.get(), "ctl1146");
        press(sheet.get(), "ctl1");
        // The settings of the three groups follow one another, so the group number is added to the
        // first one, for writing as well as for reading.
        EXPECT_EQ(readNumberSetting(local, kSettingStartupOption1 + c.group), c.stored);
    }
}

TEST_F(OtherSettingsSheetTest, TheOneSongGroupOffersOnlyPlayOrNot) {
    StartupOptionsDialog dialog({0, 0, 0});
    EXPECT_EQ(dialog.playCombo(0)->count(), 4);
    EXPECT_EQ(dialog.playCombo(1)->count(), 4);
    EXPECT_EQ(dialog.playCombo(2)->count(), 2);
    dialog.windowCombo(1)->setCurrentIndex(2);
    dialog.playCombo(1)->setCurrentIndex(1);
    // Window index 2 goes into the high digit and play index 1 into the low one, giving 0x21; the
    // untouched groups stay 0.
    EXPECT_EQ(dialog.words(), (std::array<uint16_t, 3>{0, 0x21, 0}));
}

TEST_F(OtherSettingsSheetTest, BlankBarsStepAndStopAtTheirEnds) {
    struct Case {
        int start;
        QAbstractSlider::SliderAction action;
        int expected;
    };
    // A single step is 1 and a page is 100. Near the ends a page is cut short: 1950 + 100 stops at
    // 2000 and 50 - 100 stops at 0.
    const Case cases[] = {
        {700, QAbstractSlider::SliderSingleStepAdd, 701}, {700, QAbstractSlider::SliderSingleStepSub, 699},
        {700, QAbstractSlider::SliderPageStepSub, 600},   {1950, QAbstractSlider::SliderPageStepAdd, 2000},
        {50, QAbstractSlider::SliderPageStepSub, 0},      {700, QAbstractSlider::SliderToMaximum, 2000},
        {700, QAbstractSlider::SliderToMinimum, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " action " << c.action);
        // Written before opening, since the new groups take their values from the store.
        writeNumberSetting(store, kSettingEndMargin, c.start);
        auto sheet = open();
        auto* bar = control<QScrollBar>(sheet.get(), "ctl1143");
        bar->triggerAction(c.action);
        // The value and the label follow the bar at once, without OK.
        EXPECT_EQ(sheet->values().endMargin, c.expected);
        EXPECT_EQ(control<QLabel>(sheet.get(), "ctl1148")->text(),
                  QStringLiteral("演奏終了後のブランク : %1 ms").arg(c.expected));
    }
}

TEST_F(OtherSettingsSheetTest, DraggingTheThumbPastTheEndStopsAt2000) {
    auto sheet = open();
    auto* bar = control<QScrollBar>(sheet.get(), "ctl1142");
    // The option is filled by hand because the scroll bar's own function for it is protected. It
    // has to match the bar's range, value and orientation, or the style would place the thumb
    // somewhere else.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    // The press must land on the thumb; on the groove beside it the bar would move by a page or
    // jump instead of starting a drag.
    const QPoint thumb =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    // The event is built by hand so that it names the left button as held down, which the bar
    // requires to treat a move as a drag. It lies 400 pixels past the right end.
    QMouseEvent move(QEvent::MouseMove, QPointF(bar->width() + 400, thumb.y()),
                     bar->mapToGlobal(QPointF(bar->width() + 400, thumb.y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() + 400, thumb.y()));
    EXPECT_EQ(sheet->values().startMargin, 2000);
    EXPECT_EQ(control<QLabel>(sheet.get(), "ctl1147")->text(), QStringLiteral("演奏開始前のブランク : 2000 ms"));
}

TEST_F(OtherSettingsSheetTest, TheTrayIconIsAddedAndRemovedEachTime) {
    QSystemTrayIcon tray(QIcon(QPixmap(16, 16)));
    for (int round = 0; round < 2; ++round) {
        for (bool shown : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " shown " << shown);
            auto sheet = open();
            SettingsGroups& program = groups();
            // The test does the program's part here by letting the tray icon follow the player
            // frame's group. The connection is made anew in each pass because each opening has its
            // own groups.
            QObject::connect(&program.playerFrame, &SettingsGroupSignals::changed, &tray,
                             [&tray, &program] { tray.setVisible(program.playerFrame.values().showInTray); });
            auto* box = control<QCheckBox>(sheet.get(), "ctl1101");
            // The box starts opposite to the wanted state, since the store still holds what the
            // previous pass saved. One press therefore reaches that state, and two rounds show
            // that the icon can return after it was removed.
            EXPECT_EQ(box->isChecked(), !shown);
            press(sheet.get(), "ctl1101");
            press(sheet.get(), "ctl1");
            EXPECT_EQ(tray.isVisible(), shown);
        }
    }
}

TEST_F(OtherSettingsSheetTest, TheTaskbarChangeIsToldOnlyWhileThePlayerIsOpen) {
    for (bool playerOpen : {false, true}) {
        SCOPED_TRACE(playerOpen);
        MemorySettingsStore local;
        // The sheet is built directly on local groups and message boxes, so the messages of one
        // pass do not add to those of the next.
        SettingsGroups program(local);
        test::ScriptedMessageBoxes told;
        OtherSettingsSheet sheet(
            program, [playerOpen] { return playerOpen; }, told);
        sheet.show();
        press(&sheet, "ctl1100");
        press(&sheet, "ctl1");
        // The count is asserted first because the text below is read from the first message, which
        // exists only with the player open.
        ASSERT_EQ(told.shown.size(), playerOpen ? 1u : 0u);
        if (playerOpen) {
            EXPECT_EQ(told.shown[0].text, kTaskbarChangeMessage);
        }
        // The setting is stored in both cases; an open player only adds the message.
        EXPECT_EQ(readNumberSetting(local, kSettingShowInTaskbar), 1);
    }
}

TEST_F(OtherSettingsSheetTest, TheDisplayIntervalListShowsTheStoredIntervalOrTheFirst) {
    struct Case {
        int stored;
        const char* shown;
    };
    // The list has no entry for 57, so the box falls back to its first entry of 10 ms, while 55
    // and 500 are found.
    for (const Case& c : {Case{55, "55 ms"}, Case{500, "500 ms"}, Case{57, "10 ms"}}) {
        SCOPED_TRACE(c.stored);
        writeNumberSetting(store, kSettingTimer, c.stored);
        auto sheet = open();
        auto* combo = control<QComboBox>(sheet.get(), "ctl1003");
        EXPECT_EQ(combo->count(), 10);
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.shown));
    }
    auto sheet = open();
    // The counter is attached after the opening, so what it counts comes from the edit and OK.
    const int* changes = counter(groups().playback);
    control<QComboBox>(sheet.get(), "ctl1003")->setCurrentIndex(7);
    press(sheet.get(), "ctl1");
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(groups().playback.values().displayInterval, 300u);
    EXPECT_EQ(readNumberSetting(store, kSettingTimer), 300);
}

TEST_F(OtherSettingsSheetTest, TheColumnsMenuTogglesBitsAndAChangeRebuildsTheLists) {
    auto sheet = open();
    const int* changes = counter(groups().lists);
    press(sheet.get(), "ctl1154");
    auto* menu = control<QMenu>(sheet.get(), "menu175");
    ASSERT_TRUE(menu && menu->isVisible());
    // With an empty store four columns are on, which are the lowest four bits, 0x0F.
    const char* checked[] = {"cmd32824", "cmd32825", "cmd32826", "cmd32827"};
    for (const char* name : checked) EXPECT_TRUE(control<QAction>(sheet.get(), name)->isChecked()) << name;
    EXPECT_FALSE(control<QAction>(sheet.get(), "cmd32828")->isChecked());
    control<QAction>(sheet.get(), "cmd32828")->trigger();  // VOL on
    control<QAction>(sheet.get(), "cmd32825")->trigger();  // title off
    menu->hide();
    press(sheet.get(), "ctl1");
    // Starting from 0x0F, switching on the fifth column adds 0x10 and switching off the second
    // removes 0x02, which gives 0x1D.
    EXPECT_EQ(readNumberSetting(store, kSettingFileListItem), 0x1D);
    EXPECT_EQ(groups().lists.values().columns, 0x1Du);
    EXPECT_EQ(*changes, 1);

    auto again = open();  // unchanged: the lists hear of nothing
    const int* unchanged = counter(groups().lists);
    press(again.get(), "ctl1");
    // OK on an unedited sheet must stay silent, or the lists would be rebuilt for nothing.
    EXPECT_EQ(*unchanged, 0);
}

TEST_F(OtherSettingsSheetTest, OkStoresEveryControlAndReopeningShowsIt) {
    auto sheet = open();
    // A press flips a box, so the two expected unchecked after reopening, ctl1095 and ctl1096,
    // were on at first. The box ctl1100 is not pressed and shows that an untouched control keeps
    // its value.
    for (const char* box : {"ctl1092", "ctl1149", "ctl1095", "ctl1096", "ctl1144"}) press(sheet.get(), box);
    control<QComboBox>(sheet.get(), "ctl1004")->setCurrentIndex(1);
    control<QScrollBar>(sheet.get(), "ctl1142")->setValue(1234);
    control<QScrollBar>(sheet.get(), "ctl1143")->setValue(5);
    press(sheet.get(), "ctl1");
    EXPECT_TRUE(groups().playback.values().repeat);
    EXPECT_EQ(groups().playback.values().startMargin, 1234u);

    auto reopened = open();
    struct Box {
        const char* name;
        bool checked;
    };
    for (const Box& box : {Box{"ctl1092", true}, Box{"ctl1149", true}, Box{"ctl1095", false}, Box{"ctl1096", false},
                           Box{"ctl1144", true}, Box{"ctl1100", false}})
        EXPECT_EQ(control<QCheckBox>(reopened.get(), box.name)->isChecked(), box.checked) << box.name;
    EXPECT_EQ(control<QComboBox>(reopened.get(), "ctl1004")->currentIndex(), 1);
    EXPECT_EQ(control<QScrollBar>(reopened.get(), "ctl1142")->value(), 1234);
    EXPECT_EQ(control<QLabel>(reopened.get(), "ctl1148")->text(), QStringLiteral("演奏終了後のブランク : 5 ms"));
}

// Sets a colour in the real colour chooser of the colour button name, inside the open dialog.
void chooseColour(QWidget* dialog, const QString& name, QColor colour) {
    // Has to come before the press, which blocks until the chooser closes. It also works while an
    // outer modal dialog is running its own reaction, as both callers do.
    whenModalOpens<QColorDialog>([colour](QColorDialog* chooser) {
        chooser->setCurrentColor(colour);
        chooser->accept();
    });
    press(dialog, name);
}

TEST_F(OtherSettingsSheetTest, TheListFontDialogEditsACopyOfTheLook) {
    auto sheet = open();
    whenModalOpens<ListFontDialog>([](ListFontDialog* dialog) {
        chooseColour(dialog, "ctl1098", QColor(1, 2, 3));
        dialog->accept();
    });
    press(sheet.get(), "ctl1094");
    press(sheet.get(), "ctl1");
    const ListSettings& looks = groups().lists.values();
    // Colours are stored with red in the lowest byte, so red 1, green 2 and blue 3 become
    // 0x00030201.
    EXPECT_EQ(looks.playList.colours.background, 0x00030201u);
    // The two lists have separate looks; editing the play list's must leave the file list's at its
    // default.
    EXPECT_EQ(looks.fileList, defaultAppearance(false));
    // The stored face is kept while no other font was chosen, though the chooser shows its substitute.
    EXPECT_EQ(looks.playList.font.faceName, defaultAppearance(true).font.faceName);

    ListFontDialog dialog(defaultAppearance(false));
    QFont other = dialog.fontChooser()->currentFont();
    other.setPointSize(24);  // 32 pixels
    dialog.fontChooser()->setCurrentFont(other);
    // At 96 dots per inch 24 points are 24 * 96 / 72 = 32 pixels. The minus sign is the Windows
    // way of giving the height of the characters instead of the line.
    EXPECT_EQ(dialog.look().font.height, -32);
    // Setting a font in the chooser counts as a choice, so the face name is now taken from it,
    // unlike the untouched font above.
    EXPECT_EQ(dialog.look().font.faceName, other.family().toStdString());
}

TEST_F(OtherSettingsSheetTest, EnterOnAColourButtonOpensTheChooserInsteadOfClosing) {
    ListFontDialog dialog(defaultAppearance(false));
    dialog.show();
    auto* button = control<ColourButton>(&dialog, "ctl1097");
    button->setFocus();
    bool chooserOpened = false;
    whenModalOpens<QColorDialog>([&chooserOpened](QColorDialog* chooser) {
        chooserOpened = true;
        chooser->reject();
    });
    // A dialog passes an Enter that its focused control does not take to its default button, which
    // could close it. The colour button therefore has to handle the key itself.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(chooserOpened);
    EXPECT_TRUE(dialog.isVisible());
    // A rejected dialog also has the result 0, so this check needs the one for visibility beside
    // it.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.look(), defaultAppearance(false));
}

TEST_F(OtherSettingsSheetTest, CancelAfterChangesInEverySubDialogStoresNothing) {
    test::SettingsTempFolder folder;
    const std::string path = folder.file("settings.ini");
    {
        // The first store is flushed and gone before the file is read, so the bytes kept for
        // comparison are those of a finished file.
        IniSettingsStore file(path);
        writeNumberSetting(file, kSettingStartupOption2, 0x06);
        ASSERT_TRUE(file.flush());
    }
    const std::string before = fileBytes(path);
    int applied = 0;
    {
        IniSettingsStore file(path);
        auto sheet = open(file);
        for (SettingsGroupSignals* group : std::initializer_list<SettingsGroupSignals*>{
                 &groups().playback, &groups().startup, &groups().lists, &groups().playerFrame})
            QObject::connect(group, &SettingsGroupSignals::changed, [&applied] { ++applied; });
        for (const char* box : {"ctl1092", "ctl1149", "ctl1095", "ctl1096", "ctl1144", "ctl1100", "ctl1101"})
            press(sheet.get(), box);
        control<QComboBox>(sheet.get(), "ctl1003")->setCurrentIndex(9);
        control<QComboBox>(sheet.get(), "ctl1004")->setCurrentIndex(1);
        control<QScrollBar>(sheet.get(), "ctl1142")->setValue(3);
        // The menu's actions exist before the menu is opened, so a column can be switched without
        // showing it.
        control<QAction>(sheet.get(), "cmd32828")->trigger();
        whenModalOpens<StartupOptionsDialog>([](StartupOptionsDialog* dialog) {
            dialog->windowCombo(0)->setCurrentIndex(2);
            dialog->accept();
        });
        // Accepting a sub-dialog hands its values to the sheet and no further; the sheet's own OK
        // would be needed to store them.
        press(sheet.get(), "ctl1146");
        for (const char* fontButton : {"ctl1093", "ctl1094"}) {
            whenModalOpens<ListFontDialog>([](ListFontDialog* dialog) {
                chooseColour(dialog, "ctl1097", QColor(9, 9, 9));
                dialog->accept();
            });
            press(sheet.get(), fontButton);
        }
        // Proves that the edits reached the sheet. Without it the test would also pass if the
        // presses had done nothing.
        EXPECT_NE(sheet->values(), readOtherSettings(groups()));
        press(sheet.get(), "ctl2");
        EXPECT_FALSE(sheet->isVisible());
        // Flushing writes out whatever the store still holds back, so a value stored by mistake
        // would reach the file before the comparison.
        ASSERT_TRUE(file.flush());
    }
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(fileBytes(path), before);
}

// The sheet as the user sees it: every check box and button shows its whole text. Saved as a
// picture when VORLA_SCREENSHOT_DIR is set.
TEST_F(OtherSettingsSheetTest, EveryTextFitsItsControl) {
    auto sheet = open();
    // Sizes are final only after the layout has run, so the widths are compared after this and the
    // pending events.
    sheet->adjustSize();
    QApplication::processEvents();
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    for (QLabel* label : sheet->findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    if (const char* dir = std::getenv("VORLA_SCREENSHOT_DIR")) {
        // The program maps the stored face names to installed families at start.
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        EXPECT_TRUE(sheet->grab().save(QString::fromUtf8(dir) + "/other_settings_sheet.png"));
        StartupOptionsDialog startup({0, 0x06, 0x11});
        startup.show();
        startup.adjustSize();
        EXPECT_TRUE(startup.grab().save(QString::fromUtf8(dir) + "/other_settings_startup_options.png"));
        ListFontDialog font(defaultAppearance(false));
        font.show();
        font.adjustSize();
        EXPECT_TRUE(font.grab().save(QString::fromUtf8(dir) + "/other_settings_list_font.png"));
    }
}

}  // namespace
}  // namespace vorla
