/*
 * Paints the program icon, the play button's two pictures and the version box's banner with
 * QPainter at run time, so no image file is loaded. The icon's sizes go through one drawing helper
 * that works on a 32-unit grid, while the button pictures are drawn in device-independent units.
 * The banner is painted in full colour and then mapped to a fixed colour table, which lets its
 * user recolour it without touching a pixel. The functions share no state and hand their result
 * back by value.
 */
#include "app/shell/windows/shell_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

namespace vorla {
namespace {

// Coordinates are on a 32 x 32 grid and s turns them into pixels: at size 16, s is 0.5 and the
// 30-unit box becomes 15 pixels wide. The yellow heads are painted last so that they cover the
// lower ends of the white stems at x 12 and 25.
void drawNote(QPainter& p, qreal size) {
    const qreal s = size / 32.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x0b, 0x18, 0x38), 1.0 * s));
    p.setBrush(QColor(0x1f, 0x3a, 0x7a));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 5 * s, 5 * s);
    QPen stem(Qt::white, 2.4 * s);
    stem.setJoinStyle(Qt::RoundJoin);
    p.setPen(stem);
    p.setBrush(Qt::NoBrush);
    QPainterPath beam;
    beam.moveTo(12 * s, 24 * s);
    beam.lineTo(12 * s, 7 * s);
    beam.lineTo(25 * s, 4 * s);
    beam.lineTo(25 * s, 21 * s);
    p.drawPath(beam);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd5, 0x4a));
    p.drawEllipse(QPointF(9 * s, 24 * s), 4 * s, 3 * s);
    p.drawEllipse(QPointF(22 * s, 21 * s), 4 * s, 3 * s);
}

}  // namespace

QIcon programIcon() {
    QIcon icon;
    // Drawn afresh at each size instead of scaled from one bitmap, so the edges are smoothed for
    // the pixels really there.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        drawNote(p, size);
        // The painter is finished before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap buttonPicture(int resource, qreal devicePixelRatio) {
    // A ratio of 1.5 gives a bitmap of 24 x 24 pixels. The ratio is set on the pixmap before the
    // painter starts, so the drawing below keeps its 16 x 16 coordinates at whatever ratio.
    const int side = qRound(16 * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Any number other than 145 gets the play triangle.
    if (resource == 145) {
        p.setPen(QPen(QColor(0x5a, 0x0a, 0x0a), 1));
        p.setBrush(QColor(0xb0, 0x20, 0x20));
        // With a pen 1 wide, edges at 3.5 and 12.5 cover whole pixels at ratio 1 (3 to 4 and 12 to
        // 13), which keeps the border sharp.
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else {
        QPainterPath triangle;
        triangle.moveTo(4.5, 2.5);
        triangle.lineTo(13, 8);
        triangle.lineTo(4.5, 13.5);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x0b, 0x4a, 0x12), 1));
        p.setBrush(QColor(0x1a, 0x8a, 0x2a));
        p.drawPath(triangle);
    }
    return pixmap;
}

QImage versionPicture() {
    // Drawn in full colour, then reduced to 16 fixed colours: a blue night with a keyboard and
    // the program's name.
    QImage full(307, 50, QImage::Format_RGB32);
    QPainter p(&full);
    QLinearGradient sky(0, 0, 0, 50);
    sky.setColorAt(0, QColor(10, 20, 70));
    sky.setColorAt(1, QColor(40, 70, 150));
    p.fillRect(full.rect(), sky);
    // A keyboard along the bottom.
    for (int x = 0, key = 0; x < 307; x += 9, ++key) {
        p.fillRect(x, 36, 8, 14, QColor(235, 235, 235));
        // Of seven white keys in a row, the third and the seventh have no black key after them, as
        // in an octave that starts at C.
        if (key % 7 != 2 && key % 7 != 6) p.fillRect(x + 6, 36, 5, 8, QColor(20, 20, 20));
    }
    QFont title("DejaVu Sans");
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 210, 70));
    p.drawText(QRect(12, 2, 290, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorla95"));
    QFont small("DejaVu Sans");
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(200, 220, 255));
    p.drawText(QRect(130, 2, 170, 32), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("MIDI Player"));
    p.end();
    QVector<QRgb> table{qRgb(0, 0, 0),      qRgb(10, 20, 70),    qRgb(20, 35, 95),    qRgb(30, 50, 120),
                        qRgb(40, 70, 150),  qRgb(60, 95, 180),   qRgb(200, 220, 255), qRgb(255, 210, 70),
                        qRgb(180, 140, 40), qRgb(235, 235, 235), qRgb(20, 20, 20),    qRgb(128, 128, 128),
                        qRgb(90, 120, 200), qRgb(255, 255, 255), qRgb(120, 90, 30),   qRgb(160, 180, 230)};
    // Threshold dithering takes the nearest table entry for a pixel, so the sky turns into plain
    // bands instead of a speckled pattern.
    return full.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

}  // namespace vorla
