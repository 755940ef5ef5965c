// The version box "ﾊﾞｰｼﾞｮﾝ情報" (command 57664): the picture at (8, 8), tinted at random each
// time the box opens, and one centred line each for the program, the engine library, the
// libraries behind the devices (FluidSynth, RtMidi), the LZH library and the SMF converter.
#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <array>
#include <functional>

namespace vorla {

struct VersionLines {
    std::string programVersion;     // the program's own, "3.11"
    int engineVersion = 0;          // vorGetDllVersionEx: major in the high byte, minor in the low
    std::string engineSuffix;       // the text after the number
    std::string fluidSynthVersion;  // "2.3.1"; empty: not known
    std::string rtMidiVersion;      // "5.0.0"; empty: not known
    std::string lzhLine;            // ArchiveAccess::versionText()
    int converterVersion = 0xFFFF;  // vorGetSmfk32Version: major * 100 + minor; 0xFFFF: absent
};

QStringList versionBoxLines(const VersionLines& lines);

class VersionBox : public QDialog {
    Q_OBJECT
public:
    // below(n): a random number in 0..n-1 (the tint).
    VersionBox(const VersionLines& lines, const std::function<int(int)>& below, QWidget* parent = nullptr);
    const QImage& picture() const noexcept { return picture_; }
    const std::array<int, 3>& factors() const noexcept { return factors_; }

private:
    QImage picture_;
    std::array<int, 3> factors_{};
};

}  // namespace vorla
