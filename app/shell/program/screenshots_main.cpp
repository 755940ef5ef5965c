// vorla_screenshots OUTDIR: starts the program in a scratch folder with the demo songs, shows
// every window it knows and saves each as OUTDIR/<name>.png. scripts/screenshots runs it under
// Xvfb. To add a window, add a row to the table in main(): a name and a function that builds
// the window (shown, not exec()'d) from the running program, or, for a modal dialog, the command
// that opens it (the dialog is grabbed from inside its own event loop).
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/command_ids.h"
#include "app/control/vorla_view.h"
#include "app/files/windows/song_properties_dialog.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/modes/port_setup.h"
#include "app/modes/windows/midi_settings_dialog.h"
#include "app/modes/windows/quick_port_setup_dialog.h"
#include "app/modes/windows/song_mode_dialog.h"
#include "app/player/windows/mp_frame.h"
#include "app/shell/other_settings_model.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/program/vorla_app.h"
#include "app/shell/windows/main_frame.h"
#include "app/shell/windows/other_settings_font_dialog.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/shell/windows/other_settings_startup_dialog.h"
#include "app/shell/windows/text_viewer_window.h"
#include "app/shell/windows/tray_icon.h"
#include "app/shell/windows/version_box.h"
#include "app/widgets/command_menus.h"
#include "shared/engine_api.h"

namespace {

// Answers every question with its default and keeps no window open.
class SilentBoxes final : public vorla::MessageBoxes {
public:
    vorla::MessageAnswer show(std::string_view text, std::string_view, vorla::MessageIcon,
                              vorla::MessageButtons) override {
        // A string_view need not end in a zero byte, so the length goes along with the pointer.
        // The text goes to stderr because stdout lists the saved files.
        std::fprintf(stderr, "vorla_screenshots: message: %.*s\n", static_cast<int>(text.size()), text.data());
        return vorla::MessageAnswer::Ok;
    }
};

// One row of the table in main(). Either build returns a window that is already shown, or
// modalCommand names the menu command that opens a modal dialog.
struct Shot {
    const char* name;
    std::function<QWidget*(vorla::CVorlaApp&)> build;
    // Nonzero selects the modal path in main(), where build is never called and may be null.
    int modalCommand = 0;                             // instead of build: the menu command that opens a modal dialog
    std::function<void(QWidget*)> prepare = nullptr;  // acts on the modal dialog before the grab
};

// Clicks the entry of a list of a dialog by its text.
void clickEntry(QWidget* dialog, const char* list, const char* entry) {
    auto* widget = dialog ? dialog->findChild<QListWidget*>(QLatin1String(list)) : nullptr;
    if (!widget) return;
    // The whole text must match, case included; an entry that is not found leaves the dialog as it
    // opened.
    const auto items = widget->findItems(QString::fromUtf8(entry), Qt::MatchExactly);
    if (items.isEmpty()) return;
    widget->setCurrentItem(items[0]);
    // setCurrentItem() does not emit itemClicked, so the signal is sent by hand for dialogs that
    // react to the click.
    emit widget->itemClicked(items[0]);
}

// Lets the windows be laid out and painted (and a song's display run) before a grab.
void settle(int milliseconds) {
    // processEvents() returns at once when nothing is pending, so the clock ends the loop and not
    // the number of passes. Each pass handles events for about 20 ms at most, so the wait can run
    // slightly over.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The player face's menu 150, opened by the space bar; runs one of its commands.
void runPlayerMenuCommand(QWidget* player, int id) {
    auto* frame = qobject_cast<vorla::CMpFrame*>(player);
    if (!frame) return;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent() delivers the key before it returns, so the menu can be looked up straight
    // afterwards.
    QApplication::sendEvent(frame, &space);
    auto* menu = player->findChild<QMenu*>(QStringLiteral("menu150"));
    if (!menu) return;
    // Menu actions are found by object name: id 32778 would look for "cmd32778". Triggering an
    // action from code does not hide the popup, hence the close() that follows.
    if (QAction* action = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(id))) action->trigger();
    menu->close();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorla_screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // The folder, like the boxes, is declared before the app and so destroyed after it: the app's
    // destructor still flushes the settings file in there.
    QTemporaryDir scratch;
    SilentBoxes boxes;
    vorla::AppEnvironment env;
    env.settingsPath = (scratch.path() + QStringLiteral("/settings.ini")).toStdString();
    env.dataFolder = (scratch.path() + QStringLiteral("/data")).toStdString();
    // A private instance folder keeps this run from handing its songs to a Vorla95 the user
    // already has open and ending at once.
    env.instanceFolder = (scratch.path() + QStringLiteral("/run")).toStdString();
    env.boxes = &boxes;
    // A first start without this function would call editModes(kCmdPortQuickSetup) instead; the
    // empty one lets start-up go on without it.
    env.quickSetup = [](vorla::CVorlaView&) {};
    vorla::CVorlaApp app(env);
    std::vector<std::string> songs;
    // Arguments after OUTDIR go to the program as its command line. A single file is opened as the
    // document, several join the file list.
    for (int i = 2; i < argc; ++i) songs.emplace_back(argv[i]);
    if (!app.initInstance(songs)) return app.exitCode();
    if (app.library()->plays().count() == 0) app.library()->selectAll();

    vorla::ProgramWindows& windows = *app.windows();
    // A copy of the program's modes for the song mode dialog. It is static, as is the engine
    // below, because that dialog is handed references to it. Without a mode table it stays zeroed.
    static vorla::ModeTable table{};
    if (const vorla::ModeTable* modes = app.view()->modeTable()) table = *modes;
    static vorla::EngineApi engine;
    engine.load();

    // The rows run in order in one program and build on each other: the player opened by
    // player_window is played, switched and docked by the rows after it.
    const std::vector<Shot> shots{
        {"main_frame",
         [&](vorla::CVorlaApp& a) {
             a.mainFrame()->show();
             a.mainFrame()->resize(640, 440);
             return static_cast<QWidget*>(a.mainFrame());
         }},
        {"player_window",
         [&](vorla::CVorlaApp& a) {
             a.windows()->commands().run(vorla::kCmdShowPlayer);
             return windows.playerWindow();
         }},
        {"player_side_a_playing",
         [&](vorla::CVorlaApp& a) {
             // Waits for state 3 in steps of 50 ms, for 10 seconds at most. When the time runs out
             // the player is grabbed as it is.
             a.view()->startPlayingFrom(0);
             QElapsedTimer waiting;
             waiting.start();
             while (a.view()->statusState() != 3 && waiting.elapsed() < 10000) settle(50);
             settle(1500);  // the meters and the position move
             return windows.playerWindow();
         }},
        {"player_side_b_playing",
         [&](vorla::CVorlaApp&) {
             runPlayerMenuCommand(windows.playerWindow(), vorla::kCmdSwitchSide);
             settle(500);
             return windows.playerWindow();
         }},
        {"player_docked",
         [&](vorla::CVorlaApp&) {
             // The same command ran in the row before, so this second run switches the side again
             // before docking.
             runPlayerMenuCommand(windows.playerWindow(), vorla::kCmdSwitchSide);
             auto* frame = qobject_cast<vorla::CMpFrame*>(windows.playerWindow());
             if (!frame) return static_cast<QWidget*>(nullptr);
             frame->setDockingEnabled(true);
             const QPoint from = frame->geometry().center();
             // The drag is made by direct calls instead of mouse events: it starts at the window's
             // centre and goes straight up to y = 0 with x unchanged.
             frame->beginMove(from);
             frame->dragTo(QPoint(from.x(), 0));  // the pointer at the screen's top edge
             frame->endDrag();
             settle(300);
             // A player that did not dock is only reported: the picture is still saved and does
             // not count as failed.
             if (!frame->docked())
                 std::fprintf(stderr, "vorla_screenshots: player_docked: the player did not dock%s\n",
                              frame->hasTaskbarButton() ? " (it has a taskbar button)" : "");
             return static_cast<QWidget*>(frame);
         }},
        {"midi_file_properties_32812",
         [&](vorla::CVorlaApp& a) {
             windows.showProperties(vorla::ListKind::Files, 0);
             const auto open = windows.propertiesWindows().windows();
             (void)a;
             // The open windows are listed oldest first, so back() is the one just opened. An
             // empty list gives null, which main() counts as a failure.
             return open.empty() ? nullptr : static_cast<QWidget*>(open.back());
         }},
        {"design_dialog_32778", nullptr, vorla::kCmdPlayerDesign},
        {"design_dialog_surface", nullptr, vorla::kCmdPlayerDesign,
         [](QWidget* dialog) { clickEntry(dialog, "ctl1011", "(Surface)"); }},
        {"design_dialog_time", nullptr, vorla::kCmdPlayerDesign,
         [](QWidget* dialog) { clickEntry(dialog, "ctl1005", "Time"); }},
        {"add_files_32771", nullptr, vorla::kCmdAddFiles},
        {"tray_menu_152",
         [&](vorla::CVorlaApp&) {
             windows.tray().updateMenu();
             QMenu* menu = windows.tray().menu();
             // popup() returns at once, where exec() would block until the menu closes and no grab
             // could follow.
             menu->popup(QPoint(100, 100));
             return static_cast<QWidget*>(menu);
         }},
        {"text_viewer",
         [&](vorla::CVorlaApp&) {
             // Allocated on the heap because the window has to outlive this function; main() grabs
             // and closes it later.
             auto* viewer = new vorla::TextViewerWindow(app.settingsGroups().viewerFont);
             viewer->openText(
                 "\x95\xb6\x8f\x91\x82\xcc\x83\x65\x83\x58\x83\x67 (CP932)\r\nVorla95 text viewer: 81 x 30\r\n",
                 QStringLiteral("README.DOC"));
             viewer->show();
             return static_cast<QWidget*>(viewer);
         }},
        {"version_box_57664", nullptr, vorla::kCmdVersionBox},
        {"other_settings_32798", nullptr, vorla::kCmdOtherSettings},
        {"midi_settings_32779", nullptr, vorla::kCmdMidiSettings},
        {"port_quick_setup_32829", nullptr, vorla::kCmdPortQuickSetup},
        {"add_folder_32772", nullptr, vorla::kCmdAddFolder},
        {"open_57601", nullptr, vorla::kCmdFileOpen},
        {"refresh_dialog", nullptr, vorla::kCmdRefreshFileList},
        {"string_search_dialog", nullptr, vorla::kCmdStringSearch},
        {"song_mode_settings",
         [&](vorla::CVorlaApp&) {
             // A copy of the first mode, so that what the dialog does to its own record leaves the
             // table as it was.
             static vorla::ModeRecord own = table.Modes[0];
             static vorla::EngineMidiDevices devices(engine);
             auto* dialog = new vorla::SongModeDialog(own, table, devices, boxes);
             dialog->show();
             return static_cast<QWidget*>(dialog);
         }},
        {"other_settings_list_font",
         [&](vorla::CVorlaApp&) {
             auto* dialog = new vorla::ListFontDialog(windows.fileList().appearance());
             dialog->show();
             return static_cast<QWidget*>(dialog);
         }},
        {"other_settings_startup_options",
         [&](vorla::CVorlaApp&) {
             auto* dialog = new vorla::StartupOptionsDialog({0, 0, 0x11});
             dialog->show();
             return static_cast<QWidget*>(dialog);
         }},
        {"colour_chooser",
         [&](vorla::CVorlaApp&) {
             auto* chooser = new QColorDialog(QColor(0x40, 0x80, 0xC0));
             // Qt's own chooser is a widget that grab() can paint; a native one would be drawn by
             // the desktop.
             chooser->setOption(QColorDialog::DontUseNativeDialog);
             chooser->show();
             return static_cast<QWidget*>(chooser);
         }},
        {"question_box",
         [&](vorla::CVorlaApp&) {
             // The form of every Yes/No question of the program (QtMessageBoxes).
             auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Vorla95"),
                                         QStringLiteral("ﾌｧｲﾙﾘｽﾄの全項目を消去します。よろしいですか？"),
                                         QMessageBox::Yes | QMessageBox::No);
             box->show();
             return static_cast<QWidget*>(box);
         }},
    };

    // The add-files dialog opens in the folder of the demo songs.
    if (!songs.empty())
        app.settingsGroups().folders.edit([&](vorla::FolderSettings& folders) {
            // Runs after initInstance(), since the settings groups exist only from then on, and
            // before the loop that opens the dialog. A song /demo/a.mid sets the folder /demo.
            folders.midiFileDir = QFileInfo(QString::fromStdString(songs[0])).absolutePath().toStdString();
        });

    int failed = 0;
    for (const Shot& shot : shots) {
        const QString file = out + QLatin1Char('/') + QString::fromLatin1(shot.name) + QStringLiteral(".png");
        if (shot.modalCommand) {
            bool saved = false;
            // The timer is set before the action is triggered, because trigger() does not return
            // while the dialog's event loop runs. The timer fires inside that loop, takes the
            // picture and closes the dialog, and only then does control come back here.
            QTimer::singleShot(0, [&] {
                settle(500);
                QWidget* dialog = QApplication::activeModalWidget();
                if (dialog && shot.prepare) {
                    shot.prepare(dialog);
                    settle(300);
                }
                // Stays false when no modal dialog is active or the file cannot be written; both
                // are reported below as "no dialog".
                saved = dialog && dialog->grab().save(file);
                // Closing the dialog ends its event loop. Without it trigger() would never return
                // and the run would hang on this row.
                if (dialog) dialog->close();
            });
            if (QAction* action = vorla::commandAction(app.mainFrame(), shot.modalCommand)) action->trigger();
            if (saved)
                std::printf("%s\n", qPrintable(file));
            else {
                std::fprintf(stderr, "vorla_screenshots: %s: no dialog\n", shot.name);
                ++failed;
            }
            continue;
        }
        QWidget* widget = shot.build(app);
        if (!widget) {
            std::fprintf(stderr, "vorla_screenshots: %s: no window\n", shot.name);
            ++failed;
            continue;
        }
        settle(300);
        if (!widget->grab().save(file))
            ++failed;
        else
            std::printf("%s\n", qPrintable(file));
        // The main frame and the player stay open because later rows use them: the modal commands
        // are looked up in the main frame, and several rows grab the same player. Other windows
        // go, so they do not pile up.
        if (widget != app.mainFrame() && widget != windows.playerWindow()) widget->close();
    }
    // Closing the frame closes the document and the program's windows. exitInstance() then stores
    // the custom colours and recent files and gives up the instance lock, while the settings store
    // is still alive.
    app.mainFrame()->close();
    app.exitInstance();
    // One failed picture is enough for exit code 1, though the remaining rows have still been
    // tried.
    return failed == 0 ? 0 : 1;
}
