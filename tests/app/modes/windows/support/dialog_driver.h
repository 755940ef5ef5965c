// Driving the real dialogs headless (beside tests/app/support/widget_driver.h): the engine's
// capture devices as the device list, a field left as the user leaves it, pictures saved.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "shared/engine_api.h"
#include "tests/app/support/widget_driver.h"

namespace vorla::test {

// The engine library of this build with VORLA_MIDI_CAPTURE set: devices "Capture 0".."Capture 3".
// Loaded once for the test program; a program built with VORLA_SMFK_TEST_PLUGIN also has the
// stand-in SMF converter.
const EngineApi& captureEngine();

// Types text at the field's cursor.
void typeText(QLineEdit* edit, const QString& text);

// Types text into the field and leaves it (focus moves on), as a user does.
void typeAndLeave(QLineEdit* edit, const QString& text);

// Chooses entry index of a combo box as a user's pick does (the activated signal).
void pick(QComboBox* box, int index);

// Clicks a check box on its box, as a user does (its middle may lie past its text).
void tick(QCheckBox* box);

// Maps the stored face names to the installed IPA fonts, as the program does at start.
void installFontSubstitutions();

// Every visible control lies inside its window at the window's own size (nothing cut off); the
// picture is saved for a look.
void expectNothingClipped(QWidget* window, const std::string& picture);

// Renders the window into /tmp/<name>.png, and into docs/screenshots when VORLA_SCREENSHOTS is set.
void savePicture(QWidget* window, const std::string& name);

}  // namespace vorla::test
