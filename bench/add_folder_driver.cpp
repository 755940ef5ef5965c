// A folder of songs added to the program as a user adds it, timed from inside the real program
// (CVorlaApp with its windows, the platform Qt is given: xcb under Xvfb from bench/add_peers.py):
// "フォルダから追加" from the main frame's command, the folder's path typed into the dialog's
// path field and Enter (the dialog searches the folder), then OK. It prints one line of JSON:
//   search_ms   Enter -> the dialog's song list painted with every song of the folder
//   ok_ms       the OK click -> the file list painted with every song
//   closed_ms   the OK click -> the command has returned (the dialog closed, settings written)
//   lengths_ms  the OK click -> every song of the file list has its length (polled every 2 ms)
//   songs       how many songs the file list holds at the end
// The program's settings, data and runtime folders come from the environment (HOME, XDG_*), as
// for the program itself; the dialog starts in MidiFileDir of the settings file.
//
//   add_folder_driver FOLDER [EXPECTED_SONGS]
#include <stdio.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "app/commands/command_ids.h"
#include "app/commands/message_boxes.h"
#include "app/files/windows/add_files_dialog.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/program/vorla_app.h"
#include "app/shell/windows/main_frame.h"
#include "app/widgets/command_menus.h"

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A message box during the run is a failure of the run: it is counted and answered No.
class CountedBoxes final : public vorla::MessageBoxes {
public:
    vorla::MessageAnswer show(std::string_view text, std::string_view, vorla::MessageIcon,
                              vorla::MessageButtons) override {
        ++shown;
        last = std::string(text);
        return vorla::MessageAnswer::No;
    }
    int shown = 0;
    std::string last;
};

// Notes that a list was painted while it held at least rows rows.
class PaintedWith final : public QObject {
public:
    PaintedWith(vorla::ListWindow& list, int rows) : list_(list), rows_(rows) {
        list_.viewport()->installEventFilter(this);
    }
    ~PaintedWith() override { list_.viewport()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && list_.rowCount() >= rows_) painted = true;
        return false;
    }
    bool painted = false;

private:
    vorla::ListWindow& list_;
    int rows_;
};

// Runs the event loop until done() holds or limitMs passed; the timer wakes it every 2 ms.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QTimer tick;
    tick.start(2);
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool everyLengthKnown(const vorla::FileList& files, int songs) {
    if (files.count() < songs) return false;
    for (int i = 0; i < files.count(); ++i)
        if (files.getItem(i)->time() < 0) return false;
    return true;
}

int fail(const std::string& why) {
    printf("{\"error\": \"%s\"}\n", why.c_str());
    fflush(stdout);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: add_folder_driver FOLDER [EXPECTED_SONGS]\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla95"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int expected = argc > 2 ? atoi(argv[2]) : 1;
    constexpr int kLimitMs = 300000;

    CountedBoxes boxes;
    vorla::AppEnvironment env;
    env.engineLibrary = VORLA_ENGINE_SO;
    env.boxes = &boxes;
    env.quickSetup = [](vorla::CVorlaView&) {};  // the ports were set up on an earlier start
    vorla::CVorlaApp app(env);
    if (!app.initInstance({})) return fail("the program did not start");
    vorla::FileListWindow& fileList = app.windows()->fileList();
    if (!runUntil([&] { return fileList.isVisible(); }, kLimitMs)) return fail("no file list shown");
    QTest::qWait(300);  // the start settles, as before a user's first command

    Clock::time_point enter, listed, ok;
    bool dialogDone = false;
    std::string dialogError;
    QTimer watch;  // the dialog's part, once the command has opened it
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<vorla::AddFilesDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !QTest::qWaitForWindowExposed(dialog)) return;
        watch.stop();
        auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("ctl1088"));
        auto* songs = dialog->findChild<vorla::ListWindow*>();
        auto* okButton = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl1"));
        if (!path || !songs || !okButton) {
            dialogError = "the dialog's controls were not found";
            dialog->reject();
            return;
        }
        path->setFocus();
        path->selectAll();
        QTest::keyClicks(path, folder);
        QApplication::processEvents();
        PaintedWith shown(*songs, expected);
        enter = Clock::now();
        QTest::keyClick(path, Qt::Key_Return);
        if (!runUntil([&] { return shown.painted; }, kLimitMs)) {
            dialogError = "the dialog did not list the songs";
            dialog->reject();
            return;
        }
        listed = Clock::now();
        QTest::qWait(200);  // a user sees the list, then clicks OK
        ok = Clock::now();
        QTest::mouseClick(okButton, Qt::LeftButton);
        dialogDone = true;
    });
    watch.start(1);

    PaintedWith added(fileList, expected);
    Clock::time_point closed, shownInList, lengths;
    bool haveList = false;
    QTimer::singleShot(0, [&] {
        QAction* command = vorla::commandAction(app.mainFrame(), vorla::kCmdAddFolder);
        if (command) command->trigger();  // returns when the dialog has closed
        closed = Clock::now();
    });
    const vorla::FileList& files = app.library()->files();
    const bool finished = runUntil(
        [&] {
            if (!dialogError.empty()) return true;
            if (!dialogDone) return false;
            if (!haveList && added.painted) {
                shownInList = Clock::now();
                haveList = true;
            }
            if (haveList && everyLengthKnown(files, expected)) {
                lengths = Clock::now();
                return true;
            }
            return false;
        },
        kLimitMs);
    if (!dialogError.empty()) return fail(dialogError);
    if (!finished) return fail("the songs or their lengths did not come");
    if (boxes.shown) return fail("a message: " + boxes.last);
    printf("{\"search_ms\": %.2f, \"ok_ms\": %.2f, \"closed_ms\": %.2f, \"lengths_ms\": %.2f, \"songs\": %d}\n",
           msBetween(enter, listed), msBetween(ok, shownInList), msBetween(ok, closed), msBetween(ok, lengths),
           files.count());
    fflush(stdout);
    app.exitInstance();
    return 0;
}
