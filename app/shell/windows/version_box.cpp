/*
 * Formats component versions into text lines and shows them under a randomly tinted picture.
 * versionBoxLines() does the formatting without any widget; the VersionBox constructor recolours
 * its own copy of the picture, then makes one label per line.
 */
#include "app/shell/windows/version_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "app/shell/version_tint.h"
#include "app/shell/windows/shell_pictures.h"

namespace vorla {

// Returns six lines in a fixed order, whatever is absent. The engine number is split by bytes, and
// %.2d pads the minor part to two digits: 0x030B gives 3.11 and 0x0105 gives 1.05. snprintf cuts a
// long suffix to fit the buffer.
QStringList versionBoxLines(const VersionLines& lines) {
    char text[160];
    QStringList out{QStringLiteral("vorla95: Version %1").arg(QString::fromStdString(lines.programVersion))};
    std::snprintf(text, sizeof text, "libvorla95.so: Version %d.%.2d%s", (lines.engineVersion >> 8) & 0xFF,
                  lines.engineVersion & 0xFF, lines.engineSuffix.c_str());
    out << QString::fromUtf8(text);
    auto library = [&out](const char* name, const std::string& version) {
        out << (version.empty()
                    ? QStringLiteral("%1: Not loaded").arg(QLatin1String(name))
                    : QStringLiteral("%1: Version %2").arg(QLatin1String(name), QString::fromStdString(version)));
    };
    library("FluidSynth", lines.fluidSynthVersion);
    library("RtMidi", lines.rtMidiVersion);
    out << QString::fromStdString(lines.lzhLine);
    // An absent converter yields an empty line, which keeps the line count. Otherwise the number
    // is split in decimal, unlike the engine's: 105 gives 1.05.
    if (lines.converterVersion == 0xFFFF) {
        out << QString();
    } else {
        std::snprintf(text, sizeof text, "libsmfk32.so: Version %d.%.2d", lines.converterVersion / 100,
                      lines.converterVersion % 100);
        out << QString::fromUtf8(text);
    }
    return out;
}

VersionBox::VersionBox(const VersionLines& lines, const std::function<int(int)>& below, QWidget* parent)
    : QDialog(parent), picture_(versionPicture()) {
    setObjectName(QStringLiteral("dialog57664"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // Drawn once, so all palette entries share the same three factors. Only the colour table
    // changes; the pixels are indexes into it and stay as they are. This must come before the
    // pixmap is made below, as that is a separate copy.
    factors_ = drawTintFactors(below);
    for (int i = 0; i < picture_.colorCount(); ++i) picture_.setColor(i, tintColour(picture_.color(i), factors_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("picture"));
    image->setPixmap(QPixmap::fromImage(picture_));
    image->setFixedSize(picture_.size());
    layout->addWidget(image, 0, Qt::AlignLeft | Qt::AlignTop);
    int n = 0;
    for (const QString& line : versionBoxLines(lines)) {
        auto* label = new QLabel(line, this);
        label->setObjectName(QStringLiteral("line%1").arg(n++));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, Qt::AlignCenter);
    // Holds the dialog at the size its contents need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vorla
