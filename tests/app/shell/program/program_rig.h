// One run of the program in a scratch folder for the program's tests: its settings file, data
// folder, instance folder and songs, on the real engine with the capture devices.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/command_handlers.h"
#include "app/control/vorla_view.h"
#include "app/library/song_library.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/program/vorla_app.h"
#include "app/shell/windows/main_frame.h"
#include "tests/app/support/scripted_message_boxes.h"
#include "tests/app/support/widget_driver.h"
#include "tests/engine/support/smf_builder.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace program_test {

using test::press;
using test::whenModalOpens;

namespace fs = std::filesystem;

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A song of about two seconds: one note, then the end.
inline std::string shortSong() {
    test::TrackBuilder track;
    track.event(0, {0x90, 60, 100}).event(1920, {0x80, 60, 0}).end();
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

// count notes of ticks each at 120 bpm, 480 ticks a quarter: noteRun(40, 480) plays twenty seconds.
inline std::string noteRun(int count, int ticks) {
    test::TrackBuilder track;
    for (int i = 0; i < count; ++i) track.event(0, {0x90, 60, 100}).event(ticks, {0x80, 60, 0});
    track.end();
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

// The engine reads the capture folder once per process: one folder for every run. The engine
// also stays mapped for the whole process, as in the program's one run, although each run here
// binds and unbinds it.
inline const std::string& captureFolder() {
    static const std::string folder = [] {
        dlopen(VORLA_ENGINE_SO, RTLD_NOW);
        std::string pattern = (fs::temp_directory_path() / "vorla-program-capture-XXXXXX").string();
        std::string made = mkdtemp(pattern.data());
        setenv("VORLA_MIDI_CAPTURE", made.c_str(), 1);
        test::removeAtExit(made);
        return made;
    }();
    return folder;
}

// One program run in a scratch folder: its settings file, data folder, instance folder, songs.
class ProgramRig {
public:
    ProgramRig() {
        std::string pattern = (fs::temp_directory_path() / "vorla-program-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        captureFolder();
        useRoot();
    }
    // A run below root, which stays the caller's, for a program in a process of its own: the
    // capture devices write into root too.
    explicit ProgramRig(const std::string& root) : root_(root) {
        setenv("VORLA_MIDI_CAPTURE", (root_ + "/capture").c_str(), 1);
        fs::create_directories(root_ + "/capture");
        useRoot();
    }
    void useRoot() {
        env.settingsPath = root_ + "/config/settings.ini";
        env.dataFolder = root_ + "/data/Vorla95";
        env.instanceFolder = root_ + "/run";
        env.engineLibrary = VORLA_ENGINE_SO;
        env.boxes = &boxes;
        env.quickSetup = [this](CVorlaView&) { ++quickSetups; };
    }
    ~ProgramRig() {
        stop();
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }
    std::string song(const std::string& name) const {
        writeFile(at(name), shortSong());
        return at(name);
    }
    // A song written under name and added to the running program's file list; its index there.
    int addSong(const std::string& name, const std::string& bytes) const {
        writeFile(at(name), bytes);
        return app->library()->files().addSong(at(name), at(name));
    }
    // Settings as INI lines; a short start blank so playing starts soon.
    void settings(const std::string& lines) { writeFile(env.settingsPath, "[Settings]\nStartMargin=10\n" + lines); }

    bool start(const std::vector<std::string>& args) {
        app = std::make_unique<CVorlaApp>(env);
        const bool started = app->initInstance(args);
        QApplication::processEvents();
        return started;
    }
    void stop() {
        if (!app) return;
        app->exitInstance();
        app.reset();
    }
    CMainFrame& frame() const { return *app->mainFrame(); }
    QWidget* player() const { return app->windows()->playerWindow(); }
    bool playing() const {
        return QTest::qWaitFor([&] { return app->view()->statusState() == 3; }, 20000);
    }

    AppEnvironment env;
    test::ScriptedMessageBoxes boxes;
    std::unique_ptr<CVorlaApp> app;
    int quickSetups = 0;

private:
    std::string root_;
};

}  // namespace program_test
}  // namespace vorla
