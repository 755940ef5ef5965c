// The design dialog on real widgets: the row moves through its buttons, the panels, the preview,
// side tabs, OK storing both sides and cancel storing nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/player/design_edit.h"
#include "app/player/skin_fonts.h"
#include "app/player/windows/design_dialog.h"
#include "app/player/windows/design_dialog_colour_button.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "tests/app/support/widget_driver.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

using test::control;
using test::press;
using test::whenModalOpens;

// Clicks the entry of a list by its text.
void pick(QWidget* dialog, const char* list, const char* entry) {
    // The ASSERTs below leave only this helper when they fail; the calling test goes on with
    // whatever was selected before.
    auto* widget = control<QListWidget>(dialog, QLatin1String(list));
    ASSERT_NE(widget, nullptr);
    const auto items = widget->findItems(QString::fromUtf8(entry), Qt::MatchExactly);
    // The match is by the whole text, so "Level" does not also find "Level2", and a part listed
    // twice fails here instead of being clicked at random.
    ASSERT_EQ(items.size(), 1) << list << " " << entry;
    // Item rectangles are in viewport coordinates. An entry scrolled out of sight would have its
    // centre outside the viewport and the click would miss it.
    widget->scrollToItem(items[0]);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(items[0]).center());
}

// The texts of a list from top to bottom. A list that is not found gives an empty result, so a
// comparison with a filled row still fails.
QStringList entries(QWidget* dialog, const char* list) {
    QStringList texts;
    auto* widget = control<QListWidget>(dialog, QLatin1String(list));
    for (int row = 0; widget && row < widget->count(); ++row) texts << widget->item(row)->text();
    return texts;
}

// Pixels of a part's rectangle in the preview's picture that have colour.
int pixelsOf(const DesignDialog& dialog, int part, QColor colour) {
    // The part's rectangle is cut to the picture first, so pixelColor is never asked for a point
    // outside it.
    const QImage& picture = dialog.preview().picture();
    const QRect area = dialog.preview().partRect(part).intersected(picture.rect());
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=. For an
    // empty intersection they lie before top() and left(), the loops do not run and the count is
    // 0.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += picture.pixelColor(x, y) == colour;
    return count;
}

// Dialogs opened in one test share store_, so what one of them stores is what the next one starts
// from. A test that needs hooks fills hooks_ before it opens its dialog.
class DesignDialogTest : public testing::Test {
protected:
    void SetUp() override {
        installFontSubstitutions();
        // Side A: an upper row of three and a lower row of four; everything else hidden.
        PlayerDesign design = defaultPlayerDesign(installedDefaultFontTable());
        // -1 hides a part. The default design's own places are cleared first, or they would mix
        // with the numbers given below. Side B keeps the default design, and the tab test counts
        // on its rows.
        for (PartSettings& part : design.parts) part.show[kSideA] = -1;
        // The number holds both row and place: 0 and up for the upper row, 1000 and up for the
        // lower. Tempo at 1002 is thus the third part of the lower row.
        const std::pair<int, int> shown[] = {{kFileName, 0}, {kTitle, 1},    {kButtons, 2},    {kSongNumber, 1000},
                                             {kTime, 1001},  {kTempo, 1002}, {kPosition, 1003}};
        for (auto [part, show] : shown) design.parts[size_t(part)].show[kSideA] = show;
        savePlayerDesign(store_, design);
        // Without an openPlayerSide hook the dialog begins on the stored side. 1 makes that side
        // A, 0 side B.
        writeNumberSetting(store_, kSettingDispMode, 1);
    }
    // show() does not block, so the test can work the widgets after this returns. The dialog is
    // given the store by reference, so the caller keeps the store alive longer than the dialog.
    std::unique_ptr<DesignDialog> open(SettingsStore& store) {
        auto dialog = std::make_unique<DesignDialog>(store, hooks_);
        dialog->show();
        return dialog;
    }
    std::unique_ptr<DesignDialog> open() { return open(store_); }
    // Reads the design being edited in the dialog, not the store. To see what was stored, a test
    // opens a second dialog and asks that one.
    int show(const DesignDialog& dialog, int part, int side = kSideA) const {
        return dialog.design().parts[size_t(part)].show[size_t(side)];
    }

    MemorySettingsStore store_;
    DesignDialogHooks hooks_;
};

// Each case opens a new dialog on the same store and never presses OK, so a move made in one case
// is gone in the next and all of them start from the rows of SetUp.
TEST_F(DesignDialogTest, RowMovesThroughTheButtons) {
    struct Case {
        const char* name;
        const char* list;
        const char* entry;
        // The button acts on the entry picked before it. The two rows after it are what both lists
        // must hold once it was pressed; where they equal the starting rows, the press must change
        // nothing.
        const char* button;
        QStringList upper, lower;
    };
    // The rows as SetUp numbers them: places 0 to 2 and 1000 to 1003.
    const QStringList upper = {"File name", "Title", "Buttons"};
    const QStringList lower = {"Song number", "Time", "Tempo", "Position"};
    const Case cases[] = {
        {"into an upper row of 3", "ctl1011", "Logo", "ctl1029", upper + QStringList{"Logo"}, lower},
        {"into the lower row", "ctl1011", "Mode", "ctl1031", upper, lower + QStringList{"Mode"}},
        {"the second of 4 out", "ctl1005", "Time", "ctl1032", upper, {"Song number", "Tempo", "Position"}},
        {"up", "ctl1002", "Buttons", "ctl1071", {"File name", "Buttons", "Title"}, lower},
        {"up the first", "ctl1002", "File name", "ctl1071", upper, lower},
        {"down the last", "ctl1005", "Position", "ctl1074", upper, lower},
        {"down", "ctl1005", "Song number", "ctl1074", upper, {"Time", "Song number", "Tempo", "Position"}},
        {"the surface into a row", "ctl1011", "(Surface)", "ctl1029", upper, lower},
        {"a row's button on the other row", "ctl1002", "Title", "ctl1032", upper, lower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open();
        pick(dialog.get(), c.list, c.entry);
        press(dialog.get(), c.button);
        EXPECT_EQ(entries(dialog.get(), "ctl1002"), c.upper);
        EXPECT_EQ(entries(dialog.get(), "ctl1005"), c.lower);
        // The lists could look right over wrong numbers, so the design is checked too: a row's
        // numbers must stay without gaps. With Time taken out of the lower row, Tempo goes from
        // 1002 to 1001 and Position from 1003 to 1002.
        const SideShows shows = sideShows(dialog->design(), kSideA);
        for (int slot = 0; slot < c.upper.size(); ++slot)
            EXPECT_EQ(shows[size_t(designRowParts(shows, DesignRow::Upper)[size_t(slot)])], slot);
        for (int slot = 0; slot < c.lower.size(); ++slot)
            EXPECT_EQ(shows[size_t(designRowParts(shows, DesignRow::Lower)[size_t(slot)])], 1000 + slot);
        // The surface is no part of a row; it stays the first entry of the parts list even after
        // the attempt to put it into the upper row.
        EXPECT_EQ(entries(dialog.get(), "ctl1011").front(), QStringLiteral("(Surface)"));
    }
    // Two moves in one dialog, with the numbers spelled out: Logo is appended after 0, 1 and 2 and
    // gets 3, then Time leaves and the parts behind it close up.
    auto dialog = open();
    pick(dialog.get(), "ctl1011", "Logo");
    press(dialog.get(), "ctl1029");
    EXPECT_EQ(show(*dialog, kLogo), 3);
    pick(dialog.get(), "ctl1005", "Time");
    press(dialog.get(), "ctl1032");
    EXPECT_EQ(show(*dialog, kTime), -1);
    EXPECT_EQ(show(*dialog, kSongNumber), 1000);
    EXPECT_EQ(show(*dialog, kTempo), 1001);
    EXPECT_EQ(show(*dialog, kPosition), 1002);
}

// One dialog goes through all the entries, so each case also shows that the panel of the entry
// before it has gone.
TEST_F(DesignDialogTest, EachPartShowsItsPanelAndTheCopyButtonFollows) {
    struct Case {
        const char* list;
        const char* entry;
        const char* panel;  // nullptr: none
    };
    const Case cases[] = {
        {"ctl1011", "(Surface)", "panel122"}, {"ctl1002", "File name", "panel121"},
        {"ctl1002", "Title", "panel164"},     {"ctl1005", "Time", "panel124"},
        {"ctl1002", "Buttons", "panel123"},   {"ctl1011", "Logo", "panel165"},
        {"ctl1011", "Level", "panel166"},     {"ctl1011", "Level2", "panel167"},
        {"ctl1011", "POWER Button", nullptr}, {"ctl1011", "Pos. Bar", nullptr},
    };
    auto dialog = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        pick(dialog.get(), c.list, c.entry);
        QApplication::processEvents();  // the previous panel goes
        EXPECT_EQ(control<QLabel>(dialog.get(), "ctl1075")->text(),
                  QStringLiteral("選択されているパーツ：") + QString::fromUtf8(c.entry));
        // The copy button is enabled exactly for the parts that have a panel, so "POWER Button"
        // and "Pos. Bar" disable it.
        EXPECT_EQ(control<QPushButton>(dialog.get(), "ctl1070")->isEnabled(), c.panel != nullptr);
        // Counting the visible panels catches one left standing beside the new one, which looking
        // up the expected name alone would not.
        int panels = 0;
        for (QWidget* widget : dialog->findChildren<QWidget*>())
            if (widget->objectName().startsWith("panel") && widget->isVisible()) {
                ++panels;
                // With no panel expected the name to match is empty, so a visible panel fails here
                // as well as in the count.
                EXPECT_EQ(widget->objectName(), QString::fromUtf8(c.panel ? c.panel : "")) << c.entry;
            }
        EXPECT_EQ(panels, c.panel ? 1 : 0);
    }
}

TEST_F(DesignDialogTest, PanelsEditTheCurrentSideAndThePreviewFollows) {
    auto dialog = open();
    pick(dialog.get(), "ctl1005", "Song number");
    EXPECT_EQ(dialog->preview().displayText(kSongNumber), QStringLiteral(" 57/999"));  // 57 of 1024, style 0
    // Style 1 leaves room for four digits in both numbers: 57 gets one more blank in front and the
    // total is shown as 1024 instead of stopping at 999.
    control<QComboBox>(dialog.get(), "Style")->setCurrentIndex(1);
    EXPECT_EQ(dialog->design().parts[kSongNumber].style[kSideA], 1);
    EXPECT_EQ(dialog->preview().displayText(kSongNumber), QStringLiteral("  57/1024"));
    QCheckBox* erase = control<QCheckBox>(dialog.get(), "EraseZero");
    // A check box reacts on its indicator and text, not on its full width. The click goes near the
    // left edge, as the middle of a wide box could be empty.
    QTest::mouseClick(erase, Qt::LeftButton, {}, QPoint(6, erase->height() / 2));
    EXPECT_EQ(dialog->design().parts[kSongNumber].eraseZero[kSideA], 0);
    // With the zeros no longer erased, 57 fills its four places as 0057.
    EXPECT_EQ(dialog->preview().displayText(kSongNumber), QStringLiteral("0057/1024"));

    // None of this colour may be there beforehand, or the count after the change would prove
    // nothing.
    EXPECT_EQ(pixelsOf(*dialog, kSongNumber, QColor(10, 20, 30)), 0);
    // The answer is set up before the press: a modal chooser opened by the click holds the test
    // until something closes it.
    whenModalOpens<QColorDialog>([](QColorDialog* chooser) {
        chooser->setCurrentColor(QColor(10, 20, 30));
        chooser->accept();
    });
    press(dialog.get(), "BackColor");
    EXPECT_EQ(dialog->design().parts[kSongNumber].backColor[kSideA], rgb(10, 20, 30));
    EXPECT_GT(pixelsOf(*dialog, kSongNumber, QColor(10, 20, 30)), 0);  // the field is drawn anew
    // Side B still has the default colour here, so the panel wrote to the current side alone.
    EXPECT_EQ(dialog->design().parts[kSongNumber].backColor[kSideB],
              defaultPlayerDesign(installedDefaultFontTable()).parts[kSongNumber].backColor[kSideB]);

    press(dialog.get(), "ctl1070");  // the same part's settings on side B
    EXPECT_EQ(dialog->design().parts[kSongNumber].backColor[kSideB], rgb(10, 20, 30));
    EXPECT_EQ(dialog->design().parts[kSongNumber].style[kSideB], 1);
    // The copy takes the looks and leaves the place: Song number is at 1000 on side A but stays
    // hidden on side B.
    EXPECT_EQ(show(*dialog, kSongNumber, kSideB), -1);
}

TEST_F(DesignDialogTest, AClickOnThePreviewSelectsThePart) {
    auto dialog = open();
    auto* preview = dialog->findChild<QWidget*>(QStringLiteral("VorlaPreview"));
    ASSERT_NE(preview, nullptr);
    // The rectangle is used directly as a position in the preview widget, so this also needs the
    // picture to be drawn at the widget's origin and unscaled.
    QTest::mouseClick(preview, Qt::LeftButton, {}, dialog->preview().partRect(kTempo).center());
    EXPECT_EQ(dialog->selectedPart(), std::optional<int>(kTempo));
    auto* lower = control<QListWidget>(dialog.get(), "ctl1005");
    // The selection made in the preview has to show in the list of the part's row too; Tempo is at
    // 1002, so that is the lower one.
    ASSERT_NE(lower->currentItem(), nullptr);
    EXPECT_EQ(lower->currentItem()->text(), QStringLiteral("Tempo"));
}

TEST_F(DesignDialogTest, TabsKeepBothSidesChangesAndOkStoresThem) {
    std::optional<int> playerSide;
    int reloads = 0;
    // The hooks capture by reference, so changing playerSide later changes what the next dialog is
    // told.
    hooks_.openPlayerSide = [&playerSide] { return playerSide; };
    hooks_.reloadPlayer = [&reloads] { ++reloads; };
    // The stored side becomes B, so that side A in the second round can only come from the hook.
    writeNumberSetting(store_, kSettingDispMode, 0);
    for (std::optional<int> open : {std::optional<int>(), std::optional<int>(kSideA)}) {
        playerSide = open;
        DesignDialog dialog(store_, hooks_);
        EXPECT_EQ(dialog.side(), open ? kSideA : kSideB);  // the open player's side, else the stored one
        EXPECT_EQ(dialog.findChild<QTabBar*>()->currentIndex(), open ? 0 : 1);
    }
    playerSide = kSideA;
    auto dialog = open();
    pick(dialog.get(), "ctl1011", "Logo");
    press(dialog.get(), "ctl1029");
    // The Logo move on side A is not stored yet; it has to survive the trip to the other tab and
    // back.
    dialog->findChild<QTabBar*>()->setCurrentIndex(1);  // Side-B
    EXPECT_EQ(dialog->side(), kSideB);
    // The selection does not carry over to the other side, so the label is empty.
    EXPECT_EQ(control<QLabel>(dialog.get(), "ctl1075")->text(), QString());
    // These are the default design's parts, since SetUp changed only side A.
    EXPECT_EQ(entries(dialog.get(), "ctl1002"), (QStringList{"Title", "Time", "Level2", "Buttons", "POWER Button"}));
    pick(dialog.get(), "ctl1002", "Time");
    press(dialog.get(), "ctl1030");
    dialog->findChild<QTabBar*>()->setCurrentIndex(0);
    EXPECT_EQ(entries(dialog.get(), "ctl1002"), (QStringList{"File name", "Title", "Buttons", "Logo"}));
    press(dialog.get(), "ctl1");
    // The earlier dialogs were destroyed without OK and must not have counted, so the one reload
    // comes from this press.
    EXPECT_EQ(reloads, 1);

    // A new dialog reads from the store, so these are stored values. On side B Time had place 1,
    // and with it gone Level2 moves from 2 to 1.
    auto reopened = open();
    EXPECT_EQ(show(*reopened, kLogo, kSideA), 3);
    EXPECT_EQ(show(*reopened, kTime, kSideB), -1);
    EXPECT_EQ(show(*reopened, kLevel2, kSideB), 1);
}

// This test uses a real settings file, so that a write of any kind shows up as a changed byte.
TEST_F(DesignDialogTest, CancelAfterChangesOnBothSidesStoresNothing) {
    const test::ScratchFolder folder("vorla-design-cancel");
    const std::string path = folder.file("settings.ini");
    {
        // The block ends the first store before the file is read and opened again.
        IniSettingsStore file(path);
        savePlayerDesign(file, defaultPlayerDesign(installedDefaultFontTable()));
        ASSERT_TRUE(file.flush());
    }
    // Binary mode keeps line ends as they are on disk, so the comparison covers the file exactly.
    auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const std::string before = bytes();
    {
        IniSettingsStore file(path);
        // The store is declared before the dialog and therefore destroyed after it.
        auto dialog = open(file);
        pick(dialog.get(), "ctl1002", "Title");
        press(dialog.get(), "ctl1030");
        pick(dialog.get(), "ctl1011", "(Surface)");
        // The scroll bar is set directly; its value change reaches the panel just as a drag would.
        control<QScrollBar>(dialog.get(), "Opacity")->setValue(90);
        dialog->findChild<QTabBar*>()->setCurrentIndex(1);
        pick(dialog.get(), "ctl1002", "Time");
        press(dialog.get(), "ctl1070");
        press(dialog.get(), "ctl1072");
        press(dialog.get(), "ctl2");
        EXPECT_FALSE(dialog->isVisible());
        // Flushing after the cancel matters: a change the dialog had left in the store would reach
        // the file only now.
        ASSERT_TRUE(file.flush());
    }
    EXPECT_EQ(bytes(), before);
}

TEST_F(DesignDialogTest, EnterIsOkOnlyFromTheListsAndThePreview) {
    struct Case {
        const char* focus;
        bool accepted;
    };
    for (const Case& c : {Case{"ctl1011", true}, Case{"ctl1005", true}, Case{"VorlaPreview", true},
                          Case{"ctl1029", false}, Case{"ctl1070", false}, Case{"Style", false}}) {
        SCOPED_TRACE(c.focus);
        auto dialog = open();
        pick(dialog.get(), "ctl1005", "Time");
        // "Style" belongs to the panel of Time, and the copy button can take the focus only with
        // such a part selected, so the selection must have taken effect first.
        QApplication::processEvents();
        QWidget* target = dialog->findChild<QWidget*>(QLatin1String(c.focus));
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // result() is Rejected from the start, so a false here does not tell an open dialog from a
        // cancelled one. The visibility check below does.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
    }
}

TEST_F(DesignDialogTest, TabAndShiftTabFollowThePageAndThePanel) {
    struct Case {
        const char* selected;  // entry of the lower list or the parts list; nullptr: none
        const char* from;
        bool forward;
        const char* to;
    };
    // The order runs from the tabs over the lists, row buttons and move buttons to the copy
    // button, the panel, OK and Cancel, and round again. A disabled copy button is passed over.
    // The preview lies before OK on the way back, while the forward steps listed here go past it.
    const Case cases[] = {
        {nullptr, "tabs", true, "ctl1011"},
        {nullptr, "ctl1011", true, "ctl1002"},
        {nullptr, "ctl1005", true, "ctl1029"},
        {nullptr, "ctl1032", true, "ctl1071"},
        {nullptr, "ctl1011", false, "tabs"},
        {nullptr, "ctl1074", true, "ctl1"},
        {"POWER Button", "ctl1074", true, "ctl1"},
        {"Time", "ctl1074", true, "ctl1070"},
        {"Time", "ctl1070", true, "ForeColor"},
        {"Time", "Style", true, "ctl1"},
        {"Time", "ForeColor", false, "ctl1070"},
        {"Time", "ctl1070", false, "ctl1074"},
        {"(Surface)", "ctl1070", true, "TopColor"},
        {"(Surface)", "Texture", true, "browse"},
        {"(Surface)", "Opacity", true, "ctl1"},
        {"Time", "ctl1", false, "VorlaPreview"},
        {nullptr, "VorlaPreview", false, "ctl1074"},  // the copy button is disabled
        {nullptr, "ctl1", true, "ctl2"},
        {nullptr, "ctl2", true, "tabs"},
        {nullptr, "tabs", false, "ctl2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected ? c.selected : "nothing") + ": " + c.from +
                     (c.forward ? " Tab" : " Shift+Tab"));
        auto dialog = open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // string_view compares the characters; == on two char pointers would compare addresses.
        // Time is in the lower row, the other selected entries are in the parts list.
        if (c.selected) pick(dialog.get(), std::string_view(c.selected) == "Time" ? "ctl1005" : "ctl1011", c.selected);
        QApplication::processEvents();
        QWidget* from = dialog->findChild<QWidget*>(QLatin1String(c.from));
        ASSERT_NE(from, nullptr);
        from->setFocus();
        // A hidden or disabled widget does not take the focus, and the key would then be tested
        // from the wrong place.
        ASSERT_EQ(dialog->focusWidget(), from);
        if (c.forward) {
            QTest::keyClick(from, Qt::Key_Tab);
        } else {
            // Qt reports Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab.
            QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        }
        ASSERT_NE(dialog->focusWidget(), nullptr);
        EXPECT_EQ(dialog->focusWidget()->objectName().toStdString(), c.to);
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(DesignDialogTest, EscapeAnywhereClosesWithoutSaving) {
    for (const char* focus : {"ctl1011", "VorlaPreview", "ctl1070", "Texture", "Opacity"}) {
        SCOPED_TRACE(focus);
        {
            auto dialog = open();
            pick(dialog.get(), "ctl1005", "Time");
            // A change is needed, or a dialog that saved on Escape would look the same as one that
            // did not.
            press(dialog.get(), "ctl1032");  // Time leaves the lower row
            ASSERT_FALSE(entries(dialog.get(), "ctl1005").contains(QStringLiteral("Time")));
            // The surface's panel holds "Texture" and "Opacity", and selecting it also enables the
            // copy button, so every target of the loop can be focused.
            pick(dialog.get(), "ctl1011", "(Surface)");
            QApplication::processEvents();
            QWidget* target = dialog->findChild<QWidget*>(QLatin1String(focus));
            ASSERT_NE(target, nullptr);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(dialog->isVisible());
        }
        // Opened on the same store after the first dialog is destroyed: Time is back in the lower
        // row because nothing was written.
        auto again = open();
        EXPECT_TRUE(entries(again.get(), "ctl1005").contains(QStringLiteral("Time")));
    }
}

TEST_F(DesignDialogTest, EveryButtonShowsItsText) {
    auto dialog = open();
    pick(dialog.get(), "ctl1005", "Time");
    // The window is fitted to the panel just shown before the widths are measured.
    dialog->adjustSize();
    QApplication::processEvents();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible()) {
            // A button narrower than its size hint would cut its text.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    // Pictures are saved only when the variable is set. The folder must already exist, since
    // saving does not create it and the check would fail.
    if (const char* dir = std::getenv("VORLA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(dir) + "/design_dialog.png"));
        pick(dialog.get(), "ctl1011", "(Surface)");
        QApplication::processEvents();
        dialog->adjustSize();
        EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(dir) + "/design_dialog_surface.png"));
    }
}

}  // namespace
}  // namespace vorla
