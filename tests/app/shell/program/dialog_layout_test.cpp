// The dialogs' layout as the program opens them: the design dialog keeps its lists, row buttons,
// preview and size whatever part or side is chosen.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>

#include <map>

#include "app/commands/command_ids.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

// Where the fixed controls of the design dialog are, in the dialog's coordinates.
std::map<QString, QRect> designGeometry(QDialog* dialog) {
    std::map<QString, QRect> rects;
    for (const char* name : {"ctl1011", "ctl1002", "ctl1005", "ctl1029", "ctl1030", "ctl1031", "ctl1032", "ctl1071",
                             "ctl1072", "ctl1073", "ctl1074", "ctl1070", "ctl1021", "ctl1", "ctl2"}) {
        auto* widget = dialog->findChild<QWidget*>(QLatin1String(name));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. A missing control is reported and left out of the map.
        EXPECT_NE(widget, nullptr) << name;
        // mapTo gives the position relative to the dialog however deeply the control is nested, so
        // a shift of any parent between them shows up too.
        if (widget) rects[QLatin1String(name)] = QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
    }
    rects[QStringLiteral("dialog")] = QRect(QPoint(0, 0), dialog->size());
    return rects;
}

TEST(DialogLayoutTest, TheDesignDialogKeepsItsGeometryForEveryPartOfBothSides) {
    ProgramRig rig;
    rig.settings("");
    ASSERT_TRUE(rig.start({}));
    bool ran = false;
    // Set up before the trigger below, because the dialog holds that call until the callback
    // rejects it.
    whenModalOpens("vorla::DesignDialog", [&](QDialog* dialog) {
        ran = true;
        QApplication::processEvents();
        // The baseline, taken after pending events so that layout work still queued from opening
        // is not mistaken for a later change.
        const std::map<QString, QRect> first = designGeometry(dialog);
        auto* tabs = dialog->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        int chosen = 0;
        for (int tab : {0, 1}) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            ASSERT_EQ(tabs->currentIndex(), tab);
            // Every entry of the three lists: "(Surface)", the hidden parts and both rows.
            for (const char* listName : {"ctl1011", "ctl1002", "ctl1005"}) {
                auto* list = dialog->findChild<QListWidget*>(QLatin1String(listName));
                ASSERT_NE(list, nullptr);
                for (int row = 0; row < list->count(); ++row) {
                    QListWidgetItem* item = list->item(row);
                    // Copied before the click, so the failure message names the part even if the
                    // click changes the list.
                    const QString part = item->text();
                    // visualItemRect() is in viewport coordinates; for a row scrolled out of view
                    // its centre would lie outside and the click would miss.
                    list->scrollToItem(item);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                    QApplication::processEvents();
                    ++chosen;
                    const std::map<QString, QRect> now = designGeometry(dialog);
                    for (const auto& [name, rect] : first)
                        EXPECT_EQ(now.at(name), rect)
                            << name.toStdString() << " after " << part.toStdString() << " on tab " << tab;
                }
            }
        }
        // Guards against lists that are empty or too short, with which the loops would pass having
        // compared little: 2 sides of 16 entries need at least 32 clicks.
        EXPECT_GE(chosen, 2 * 16);  // all fifteen parts and the surface, on each side
        dialog->reject();
    });
    QAction* item = commandAction(&rig.frame(), kCmdPlayerDesign);
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Without this the test would pass if the dialog never opened, since the other checks are
    // inside the callback.
    EXPECT_TRUE(ran);
}

TEST(DialogLayoutTest, TheOpenDialogShowsItsColumnsWhole) {
    ProgramRig rig;
    const std::string folder = rig.at("lists");
    // This list and the song below are the two rows awaited later; the 977 bytes give the list a
    // size of its own to show.
    writeFile(folder + "/my songs.mls", std::string(977, 'x'));
    rig.song("lists/a song with a rather long name.mid");
    // Makes the folder just filled the one the dialog opens in, so its contents are known.
    rig.settings("[File List]\nListFileDir=" + folder + "\n");
    ASSERT_TRUE(rig.start({}));
    bool ran = false;
    // Queued before the trigger and run by the dialog's own event loop, as the trigger does not
    // return while the dialog is open.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ran = true;
        auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        // Qt's file system model reads the folder in the background, so the rows arrive some time
        // after the dialog opens; measuring earlier would check no cells.
        ASSERT_TRUE(QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) == 2; }, 20000));
        QApplication::processEvents();
        // Every column is at least as wide as its widest text: nothing shows "...".
        for (int column = 0; column < files->model()->columnCount(); ++column) {
            // A hidden column has width 0 and would fail against any text.
            if (files->isColumnHidden(column)) continue;
            for (int row = 0; row < 2; ++row) {
                const QModelIndex cell = files->model()->index(row, column, files->rootIndex());
                EXPECT_GE(files->columnWidth(column), files->sizeHintForIndex(cell).width())
                    << "column " << column << ": " << cell.data().toString().toStdString();
            }
        }
        EXPECT_GE(dialog->width(), 760);
        // Ends the modal loop, which lets trigger() return and the test finish.
        dialog->reject();
    });
    QAction* item = commandAction(&rig.frame(), kCmdFileOpen);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vorla
