// The program names what a Linux user has: the version box lists vorla95, libvorla95.so and the
// libraries behind it with one version number, the other-settings sheet and the mode page name
// no Windows file, and --version of both programs says the same number.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include "app/commands/command_ids.h"
#include "app/shell/windows/version_box.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

// A Windows file or system name: "VORLA95.DLL", "SMFK32.DLL", "VORLA95.EXE", "Windows95".
const QRegularExpression kWindowsName(QStringLiteral(R"(\.(dll|exe)\b|windows ?9[58]|vorla16t)"),
                                      QRegularExpression::CaseInsensitiveOption);

// Every text a dialog shows: labels, buttons, group box titles, its caption.
QStringList shownTexts(QWidget* dialog) {
    // The title goes in first, even when blank, so the result has at least one entry. Visibility
    // is not tested, so texts on a hidden page are collected and checked too.
    QStringList texts{dialog->windowTitle()};
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) texts << group->title();
    return texts;
}

class LinuxNamesTest : public testing::Test {
protected:
    void SetUp() override {
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
    }
    // The texts of the modal dialog a menu command opens.
    QStringList textsOf(int command) {
        QStringList texts;
        // trigger() below blocks while the dialog is open, so the reading is queued first; the
        // zero timer fires inside the dialog's own event loop. Closing the dialog there lets
        // trigger() return with texts filled.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr) << command;
            texts = shownTexts(dialog);
            dialog->close();
        });
        QAction* item = commandAction(&rig_.frame(), command);
        // ASSERT_NE contains a plain return and so does not compile in a function that returns a
        // value; hence EXPECT_NE followed by an explicit test of the pointer.
        EXPECT_NE(item, nullptr) << command;
        if (item) item->trigger();
        return texts;
    }
    ProgramRig rig_;
};

TEST_F(LinuxNamesTest, TheVersionBoxNamesTheProgramItsLibrariesAndOneVersion) {
    QStringList lines;
    // Queued before the command for the same reason as in textsOf, but the cast also makes sure
    // that the modal window is the version box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<VersionBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Labels are found by object name, line0, line1 and so on, up to the first missing number.
        // With six lines the loop ends at n = 6.
        for (int n = 0;; ++n) {
            auto* line = box->findChild<QLabel*>(QStringLiteral("line%1").arg(n));
            if (!line) break;
            lines << line->text();
        }
        box->accept();
    });
    commandAction(&rig_.frame(), kCmdVersionBox)->trigger();
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    const QString version = QStringLiteral(VORLA_PROJECT_VERSION);
    EXPECT_EQ(lines[0], QStringLiteral("vorla95: Version ") + version);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("libvorla95.so: Version ") + version)) << lines[1].toStdString();
    // Anchored at both ends with three numeric parts: "RtMidi: Version 1.2.3" matches, "RtMidi:
    // Version 1.2" does not. The pattern accepts the three names in any row; the prefix checks
    // after it fix their order.
    const QRegularExpression dotted(QStringLiteral(R"(^(FluidSynth|RtMidi|libarchive): Version \d+\.\d+\.\d+$)"));
    for (int i : {2, 3, 4}) EXPECT_TRUE(dotted.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("FluidSynth")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("RtMidi")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("libarchive")));
    EXPECT_EQ(lines[5], QString());  // no converter plug-in here
    for (const QString& line : lines) EXPECT_FALSE(kWindowsName.match(line).hasMatch()) << line.toStdString();
}

TEST_F(LinuxNamesTest, TheSettingsDialogsNameNoWindowsFile) {
    struct Case {
        int command;
        // A text that proves the intended dialog was read. Without it, the search for Windows
        // names would also pass on a wrong or blank dialog.
        const char* mustShow;
    };
    for (const Case& c :
         {Case{kCmdOtherSettings, "デスクトップ設定"}, Case{kCmdMidiSettings, "libsmfk32.soを使用する"}}) {
        const QStringList texts = textsOf(c.command);
        // An empty list means that no dialog was read, since shownTexts returns at least the
        // title.
        ASSERT_FALSE(texts.isEmpty()) << c.command;
        // QStringList::contains compares whole entries, so a label, button or title must equal
        // this text exactly; a longer text that includes it does not count.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.mustShow)))
            << c.command << ": " << texts.join(u'|').toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(kWindowsName.match(text).hasMatch()) << c.command << ": " << text.toStdString();
    }
}

TEST_F(LinuxNamesTest, HelpWithoutABrowserSaysWhereTheManualIs) {
    struct Case {
        bool browserStarts;
        size_t boxes;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        // Both cases run in the same program, so boxes recorded by the first pass must not count
        // in the second.
        rig_.boxes.shown.clear();
        std::string asked;
        // Replaces the opening of the browser: it records what was asked for and reports success
        // or failure as the case says. It captures locals of this pass by reference, so it is set
        // anew in each pass.
        rig_.app->openUrl = [&](const std::string& manual) {
            asked = manual;
            return c.browserStarts;
        };
        commandAction(&rig_.frame(), kCmdHelpContents)->trigger();
        ASSERT_FALSE(asked.empty());
        // What is handed over is a plain file path, not a URL, so it can be checked on disk
        // directly.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(asked))) << asked;
        ASSERT_EQ(rig_.boxes.shown.size(), c.boxes) << c.browserStarts;
        if (c.boxes) {
            // If the browser does not start, the warning must contain the very path that was
            // tried, so the user can open the manual by hand. The size check above makes shown[0]
            // valid here.
            EXPECT_NE(rig_.boxes.shown[0].text.find(asked), std::string::npos) << rig_.boxes.shown[0].text;
            EXPECT_EQ(rig_.boxes.shown[0].icon, MessageIcon::Warning);
        }
    }
}

// Needs no rig: both programs run as separate processes, and their output is compared with the
// version this test was built with.
TEST(LinuxNamesVersionTest, BothProgramsAnswerVersionWithTheOneNumber) {
    struct Case {
        const char* program;
        const char* name;
    };
    for (const Case& c : {Case{VORLA_PROGRAM, "vorla95"}, Case{VORLA_CLI, "vorla-cli"}}) {
        QProcess run;
        run.start(QString::fromUtf8(c.program), {QStringLiteral("--version")});
        // Waits up to a minute. The result is also false if the program could not be started, so
        // the exit code and output are read only after a finished run.
        ASSERT_TRUE(run.waitForFinished(60000)) << c.program;
        EXPECT_EQ(run.exitCode(), 0) << c.program;
        // An exact match, newline included: the name, one space, the version, and nothing else on
        // standard output.
        EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()),
                  QStringLiteral("%1 %2\n").arg(QLatin1String(c.name), QStringLiteral(VORLA_PROJECT_VERSION)));
    }
}

}  // namespace
}  // namespace vorla
