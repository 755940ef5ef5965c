// The sheet over the real controller: it opens on the controller's values and OK hands them
// back, so what the controller writes at exit is what the sheet stored.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include "app/control/vorla_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/windows/other_settings_controller.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "shared/engine_api.h"
#include "tests/app/support/scripted_message_boxes.h"

namespace vorla {
namespace {

TEST(OtherSettingsController, TheSheetOpensOnTheControllersValuesAndOkHandsThemBack) {
    // Kept mapped to the end, as the program keeps its engine.
    ASSERT_NE(dlopen(VORLA_ENGINE_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    EngineApi api;
    ASSERT_TRUE(api.load(VORLA_ENGINE_SO)) << api.error();
    MemorySettingsStore store;
    test::ScriptedMessageBoxes boxes;
    {
        CVorlaView view(api, store, boxes);
        view.onCreateWindow();
        view.onInitialUpdate();
        PlaybackOptions running = view.options();
        running.repeat = true;  // changed while running, not yet in the store
        running.startMargin = 1500;
        view.setOptions(running);
        view.viewSettings().startupOption[1] = 0x06;

        OtherSettingsHooks hooks;
        hooks.applyPlayback = [&view](const OtherSettings& values) { applyToView(view, values); };
        OtherSettingsSheet sheet(store, otherSettingsOf(view, store), hooks, boxes);
        sheet.show();
        auto* repeat = sheet.findChild<QCheckBox*>("ctl1092");
        EXPECT_TRUE(repeat->isChecked());
        EXPECT_EQ(sheet.findChild<QScrollBar*>("ctl1142")->value(), 1500);
        EXPECT_EQ(sheet.values().startupOptions[1], 0x06);
        QTest::mouseClick(repeat, Qt::LeftButton, {}, QPoint(6, repeat->height() / 2));
        sheet.findChild<QComboBox*>("ctl1003")->setCurrentIndex(8);  // 400 ms
        sheet.findChild<QComboBox*>("ctl1004")->setCurrentIndex(1);
        QTest::mouseClick(sheet.findChild<QAbstractButton*>("ctl1"), Qt::LeftButton);

        EXPECT_FALSE(view.options().repeat);
        EXPECT_EQ(view.options().startMargin, 1500u);
        EXPECT_EQ(view.options().displayInterval, 400u);
        EXPECT_EQ(view.viewSettings().selectionType, 1);
        EXPECT_EQ(view.viewSettings().startupOption[1], 0x06);  // rebuilt only by the options dialog
        view.onDestroyWindow();
    }
    EXPECT_EQ(readNumberSetting(store, kSettingRepeat), 0);
    EXPECT_EQ(readNumberSetting(store, kSettingTimer), 400);
    EXPECT_EQ(readNumberSetting(store, kSettingStartMargin), 1500);
    EXPECT_EQ(readNumberSetting(store, kSettingSelectionType), 1);
    EXPECT_EQ(readNumberSetting(store, kSettingStartupOption2), 0x06);
}

}  // namespace
}  // namespace vorla
