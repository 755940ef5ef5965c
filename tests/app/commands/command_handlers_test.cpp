// The handler registry of a window's commands: one handler per id, rules for greying and ticks.
#include <gtest/gtest.h>

#include "app/commands/command_handlers.h"
#include "app/commands/command_table.h"

namespace vorla {
namespace {

TEST(CommandHandlers, EachIdHasOneHandlerAndItsRules) {
    CommandHandlers handlers;
    std::vector<int> ran;
    bool enabled = false;
    bool ticked = true;
    // Both rules capture their variables by reference, so changing enabled below changes the
    // registry's answer without a new registration.
    EXPECT_TRUE(handlers.add(
        1, [&] { ran.push_back(1); }, [&] { return enabled; }, [&] { return ticked; }));
    // Had this handler replaced the first one, run(1) would push -1 and the last comparison of ran
    // would fail.
    EXPECT_FALSE(handlers.add(1, [&] { ran.push_back(-1); }));  // the first registration stays
    // One handler serves both ids: run(3) pushes 23, just as run(2) would.
    EXPECT_TRUE(handlers.add({2, 3}, [&] { ran.push_back(23); }));
    EXPECT_FALSE(handlers.add(4, {}));  // no handler, no registration

    EXPECT_EQ(handlers.ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(handlers.enabled(1));
    enabled = true;
    EXPECT_TRUE(handlers.enabled(1));
    EXPECT_TRUE(handlers.enabled(2));   // no rule: enabled
    EXPECT_FALSE(handlers.enabled(4));  // unknown: not
    EXPECT_EQ(handlers.checked(1), std::optional<bool>(true));
    EXPECT_EQ(handlers.checked(2), std::nullopt);

    EXPECT_TRUE(handlers.run(1));
    EXPECT_TRUE(handlers.run(3));
    EXPECT_FALSE(handlers.run(4));
    EXPECT_EQ(ran, (std::vector<int>{1, 23}));
}

TEST(CommandTable, EveryMenuNamesKnownCommandsAndClosesItsSubmenus) {
    for (int resource : menuResources()) {
        // Counts the open submenus: Submenu, Command, EndSubmenu takes depth through 1, 1 and 0.
        int depth = 0;
        int commands = 0;
        for (const MenuEntry& entry : menuEntries(resource)) {
            if (entry.kind == MenuEntryKind::Command) {
                ++commands;
                EXPECT_NE(findCommandInfo(entry.id), nullptr) << resource << " " << entry.id;
            }
            if (entry.kind == MenuEntryKind::Submenu) ++depth;
            if (entry.kind == MenuEntryKind::EndSubmenu) {
                // Checked at each step, because an EndSubmenu that comes too early could be
                // balanced by a later Submenu and still leave the final depth at 0.
                EXPECT_GE(--depth, 0) << resource;
            }
        }
        EXPECT_EQ(depth, 0) << resource;
        // A resource with no entries would pass the loop unchecked, so at least one command is
        // required.
        EXPECT_GT(commands, 0) << resource;
    }
    EXPECT_TRUE(menuEntries(999).empty());
    EXPECT_EQ(findCommandInfo(1), nullptr);
}

}  // namespace
}  // namespace vorla
