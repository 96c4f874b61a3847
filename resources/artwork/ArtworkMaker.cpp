// Draws the programs' artwork (buttons, tree and state icons, placeholders, program icons)
// from a manifest and writes the resource collection that rcc turns into "rcc/zel.rcc".
//
//   dorv_artwork <manifest> <output folder>
//
// Manifest lines: <resource path> <glyph> <size> <colour> [label ...]
// A path ending in "*" stands for four files: <name>.png, <name>_hov.png, <name>_sel.png
// and <name>_dis.png, drawn in the looks of a button at rest, hovered, pressed and disabled.
// A size "WxH" draws a picture of that size; a single number a square icon.
// Blank lines and lines starting with '#' are skipped.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <QtMath>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// An icon file holding one PNG picture: the header and the one directory entry before it.
#pragma pack(push, 1)
struct IcoHeader {
    uint16_t reserved;  // 0
    uint16_t type;      // 1 = icon
    uint16_t count;
};
struct IcoEntry {
    uint8_t width;   // 0 means 256
    uint8_t height;  // 0 means 256
    uint8_t colours;
    uint8_t reserved;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t bytes;
    // Counted from the start of the file. The picture follows the two structs directly, so this is
    // 6 + 16 = 22.
    uint32_t offset;
};
#pragma pack(pop)
// encodeIco copies both structs into the file byte for byte, so padding between fields would shift
// what follows. These checks stop the build if that happens.
static_assert(sizeof(IcoHeader) == 6, "icon header layout");
static_assert(offsetof(IcoHeader, count) == 4, "icon header layout");
static_assert(sizeof(IcoEntry) == 16, "icon entry layout");
static_assert(offsetof(IcoEntry, planes) == 4, "icon entry layout");
static_assert(offsetof(IcoEntry, bytes) == 8, "icon entry layout");
static_assert(offsetof(IcoEntry, offset) == 12, "icon entry layout");

enum class Look { Normal, Hover, Pressed, Disabled };

// One manifest line after parsing. The path still carries its trailing "*" if it had one, and the
// label is empty when the line ends at the colour.
struct Item {
    QString path;
    QString glyph;
    QSize size;
    QColor colour;
    QString label;
};

// Hover multiplies the colour's brightness by 1.25 and Pressed divides it by 1.3. Disabled ignores
// the base, so disabled buttons share one grey. The parts that glyphs paint in fixed white don't
// pass through here and look the same in all four states.
QColor lookColour(const QColor& base, Look look)
{
    switch (look) {
    case Look::Hover:
        return base.lighter(125);
    case Look::Pressed:
        return base.darker(130);
    case Look::Disabled:
        return QColor(0xB8, 0xB8, 0xB8);
    case Look::Normal:
        break;
    }
    return base;
}

// The width is in canvas units and scales with the icon: 7 units are 3.5 pixels in a 32-pixel
// icon. Round caps add half the width at both ends, so a line from 14 to 50 covers 10.5 to 53.5.
QPen strokePen(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Fills with the painter's current pen and brush, which the caller must set first. Angles run
// anticlockwise from the right, while y grows downwards, hence the negated sines. At angle 0 and
// length 14, a tip at (40, 32) puts the back corners at (26, 23.6) and (26, 40.4).
void drawArrowHead(QPainter& p, QPointF tip, qreal angleDegrees, qreal length)
{
    const qreal a = qDegreesToRadians(angleDegrees);
    const QPointF back(-std::cos(a) * length, std::sin(a) * length);
    const QPointF side(-std::sin(a) * length * 0.6, -std::cos(a) * length * 0.6);
    QPolygonF head;
    head << tip << tip + back + side << tip + back - side;
    p.drawPolygon(head);
}

void drawArcArrow(QPainter& p, const QRectF& r, bool clockwise, const QColor& c)
{
    p.setPen(strokePen(c, 6));
    p.setBrush(Qt::NoBrush);
    // Both arcs cover 270 degrees and mirror each other: clockwise runs from 120 down to -150 and
    // leaves the gap on the left, anticlockwise runs from 60 up to 330 and leaves it on the right.
    const int start = clockwise ? 120 : 60;
    const int span = clockwise ? -270 : 270;
    // drawArc takes sixteenths of a degree, and a negative span runs clockwise.
    p.drawArc(r, start * 16, span * 16);
    const qreal end = qDegreesToRadians(qreal(start + span));
    const QPointF centre = r.center();
    // The arc's end point, with the sine subtracted because y grows downwards. Clockwise in the
    // 36-unit square around (32, 32), the end at -150 degrees lies at about (16.4, 41).
    const QPointF tip(centre.x() + std::cos(end) * r.width() / 2, centre.y() - std::sin(end) * r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The head points along the arc's direction at its end.
    const qreal along = (start + span) + (clockwise ? -90 : 90);
    // The tip goes 6 units past the arc's end, so the head, 14 long, starts 8 units before the end
    // and hides the round cap of the stroke.
    drawArrowHead(p, tip + QPointF(std::cos(qDegreesToRadians(along)) * 6, -std::sin(qDegreesToRadians(along)) * 6),
                  along, 14);
}

void drawCameraBody(QPainter& p, const QColor& c, const QString& mark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 20, 48, 32), 6, 6);
    p.drawRect(QRectF(22, 14, 20, 8));
    // Later shapes cover earlier ones: the white disc must follow the body and the darker lens
    // must follow the disc, which leaves a white ring 4 units wide.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 36), 10, 10);
    p.setBrush(c.darker(140));
    p.drawEllipse(QPointF(32, 36), 6, 6);
    if (!mark.isEmpty()) {
        QFont font;
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(c.darker(150));
        // The mark goes into the strip from y 50 to 64, below the body that ends at 52. Without a
        // mark the strip stays transparent.
        p.drawText(QRectF(0, 50, 64, 14), Qt::AlignCenter, mark);
    }
}

// Glyphs are drawn on a 64 x 64 canvas and scaled to the requested size.
bool drawGlyph(QPainter& p, const QString& glyph, const QColor& c, const QString& label)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Shared by the plain line glyphs; the others set a pen of their own, since their details need
    // a thinner stroke or none.
    const QPen pen = strokePen(c, 7);
    if (glyph == QLatin1String("plus") || glyph == QLatin1String("minus")) {
        p.setPen(pen);
        p.drawLine(QPointF(14, 32), QPointF(50, 32));
        if (glyph == QLatin1String("plus"))
            p.drawLine(QPointF(32, 14), QPointF(32, 50));
    } else if (glyph == QLatin1String("cross")) {
        p.setPen(pen);
        p.drawLine(QPointF(16, 16), QPointF(48, 48));
        p.drawLine(QPointF(48, 16), QPointF(16, 48));
    } else if (glyph == QLatin1String("trash")) {
        p.setPen(strokePen(c, 5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 16), QPointF(52, 16));
        p.drawLine(QPointF(26, 10), QPointF(38, 10));
        p.drawRoundedRect(QRectF(17, 20, 30, 34), 4, 4);
        p.drawLine(QPointF(27, 28), QPointF(27, 46));
        p.drawLine(QPointF(37, 28), QPointF(37, 46));
    } else if (glyph == QLatin1String("refresh")) {
        drawArcArrow(p, QRectF(14, 14, 36, 36), true, c);
    } else if (glyph == QLatin1String("rotleft")) {
        drawArcArrow(p, QRectF(14, 14, 36, 36), false, c);
    } else if (glyph == QLatin1String("rotright")) {
        // The same drawing as "refresh"; only the name in the manifest differs.
        drawArcArrow(p, QRectF(14, 14, 36, 36), true, c);
    } else if (glyph == QLatin1String("copy")) {
        p.setPen(strokePen(c, 5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(12, 10, 28, 34), 4, 4);
        // The front sheet is filled so that it hides the part of the back sheet lying beneath it;
        // with no brush both outlines would show through each other.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(24, 20, 28, 34), 4, 4);
    } else if (glyph == QLatin1String("chevdown") || glyph == QLatin1String("chevup")) {
        p.setPen(pen);
        const bool down = glyph == QLatin1String("chevdown");
        QPolygonF v;
        // The outer points and the middle one swap heights between 24 and 40. As y grows
        // downwards, a middle point at 40 makes the chevron point down.
        v << QPointF(16, down ? 24 : 40) << QPointF(32, down ? 40 : 24) << QPointF(48, down ? 24 : 40);
        p.drawPolyline(v);
    } else if (glyph == QLatin1String("play")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF t;
        t << QPointF(20, 12) << QPointF(52, 32) << QPointF(20, 52);
        p.drawPolygon(t);
    } else if (glyph == QLatin1String("stop")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(16, 16, 32, 32), 4, 4);
    } else if (glyph == QLatin1String("pause")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(16, 14, 11, 36), 3, 3);
        p.drawRoundedRect(QRectF(37, 14, 11, 36), 3, 3);
    } else if (glyph == QLatin1String("record")) {
        p.setPen(strokePen(c, 4));
        p.setBrush(Qt::NoBrush);
        // The ring's inner edge is at radius 20, half the pen width inside 22, which leaves 7
        // units free around the dot of radius 13.
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(32, 32), 13, 13);
    } else if (glyph == QLatin1String("connect") || glyph == QLatin1String("disconnect")) {
        p.setPen(strokePen(c, 6));
        p.setBrush(Qt::NoBrush);
        const bool joined = glyph == QLatin1String("connect");
        // Moves each half away from the other along the diagonal, cable end and plug alike, so
        // they stay attached. The plug centres are (26, 38) and (38, 26) when joined, where the
        // blocks overlap, and (20, 44) and (44, 20) when apart.
        const qreal gap = joined ? 0 : 6;
        p.drawLine(QPointF(8, 56), QPointF(20 - gap, 44 + gap));
        p.drawLine(QPointF(56, 8), QPointF(44 + gap, 20 - gap));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(-10, -8, 20, 16).translated(26 - gap, 38 + gap), 3, 3);
        p.drawRoundedRect(QRectF(-10, -8, 20, 16).translated(38 + gap, 26 - gap), 3, 3);
    } else if (glyph == QLatin1String("capture") || glyph == QLatin1String("camera")) {
        drawCameraBody(p, c, label);
    } else if (glyph == QLatin1String("crossline")) {
        p.setPen(strokePen(c, 4));
        p.drawLine(QPointF(32, 6), QPointF(32, 58));
        p.drawLine(QPointF(6, 32), QPointF(58, 32));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 12, 12);
    } else if (glyph == QLatin1String("sliders")) {
        p.setPen(strokePen(c, 4));
        for (int i = 0; i < 3; ++i) {
            const qreal y = 16 + i * 16;
            p.drawLine(QPointF(10, y), QPointF(54, y));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The knobs repeat the line heights 16, 32 and 48 from the loop above, so a change of
        // spacing there must be made here too.
        p.drawEllipse(QPointF(22, 16), 6, 6);
        p.drawEllipse(QPointF(42, 32), 6, 6);
        p.drawEllipse(QPointF(28, 48), 6, 6);
    } else if (glyph == QLatin1String("folder")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath path;
        path.moveTo(8, 16);
        path.lineTo(26, 16);
        path.lineTo(31, 22);
        path.lineTo(56, 22);
        path.lineTo(56, 52);
        path.lineTo(8, 52);
        path.closeSubpath();
        p.drawPath(path);
    } else if (glyph == QLatin1String("dot")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(32, 32), 20, 20);
    } else if (glyph == QLatin1String("list")) {
        p.setPen(strokePen(c, 5));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(22, 18 + i * 14), QPointF(52, 18 + i * 14));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Same heights as the lines above, 18, 32 and 46, so each bullet stays level with its
        // line.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(13, 18 + i * 14), 4, 4);
    } else if (glyph == QLatin1String("checkbox")) {
        p.setPen(strokePen(c, 4));
        // The box is opaque inside, unlike "colourframe", whose middle stays transparent.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10, 10, 44, 44), 6, 6);
    } else if (glyph == QLatin1String("colourframe")) {
        p.setPen(strokePen(c, 4));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the rectangle's edge and covers 2 units on either side, so the
        // frame starts at 2 and isn't cut off by the canvas.
        p.drawRect(QRectF(4, 4, 56, 56));
    } else if (glyph == QLatin1String("badge")) {
        // Program icon: a rounded square carrying the program's initials.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        QFont font;
        // A label of three or more characters gets smaller type, so that it has room within the 60
        // units of the square.
        font.setPixelSize(label.size() > 2 ? 18 : 26);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 60, 60), Qt::AlignCenter, label);
    } else if (glyph == QLatin1String("page")) {
        // A file of a program's own: a page with its corner folded, carrying the program's
        // initials, so that a file manager tells it from the program itself.
        p.setPen(strokePen(c, 3));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(12, 4), QPointF(40, 4), QPointF(54, 18), QPointF(54, 60), QPointF(12, 60)}));
        // The fold is painted after the page and fills the triangle between the slanted edge and
        // the corner point (40, 18).
        p.setBrush(c.lighter(170));
        p.drawPolygon(QPolygonF({QPointF(40, 4), QPointF(40, 18), QPointF(54, 18)}));
        QFont font;
        font.setPixelSize(label.size() > 2 ? 12 : 16);
        font.setBold(true);
        p.setFont(font);
        p.setPen(c);
        // The text box starts at y 24, below the fold that ends at 18, so the initials don't run
        // into it.
        p.drawText(QRectF(12, 24, 42, 30), Qt::AlignCenter, label);
    } else {
        // An unknown name is the one way to fail. drawItem turns it into a null image, and main
        // then reports the manifest line.
        return false;
    }
    return true;
}

// Draws one item in one look and returns a null image for an unknown glyph. "picture" fills the
// whole rectangle and is laid out in real pixels; other glyphs go through the 64-unit canvas.
QImage drawItem(const Item& item, Look look)
{
    QImage image(item.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = lookColour(item.colour, look);
    if (item.glyph == QLatin1String("picture")) {
        // A placeholder picture: a calm background with its text in the middle. The picture is
        // drawn much smaller in the cells of the nine-cell view: its text is large and bright
        // enough to read there too.
        image.fill(colour);
        QFont font;
        // The text grows with the picture but stays at 12 pixels or more: a height of 1080 gives
        // 180, and a height of 60 gives 12 instead of 10.
        font.setPixelSize(qMax(12, item.size.height() / 6));
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(QColor(0xE8, 0xE8, 0xE8));
        p.drawText(QRect(QPoint(0, 0), item.size), Qt::AlignCenter | Qt::TextWordWrap, item.label);
        return image;
    }
    // Glyphs stay square and centred in an oblong picture. For 96 x 48 the side is 48, the shift
    // 24 and the scale 0.75, so the canvas covers x 24 to 72. The shift comes before the scale
    // because it is in real pixels.
    const qreal side = qMin(item.size.width(), item.size.height());
    p.translate((item.size.width() - side) / 2.0, (item.size.height() - side) / 2.0);
    p.scale(side / 64.0, side / 64.0);
    if (!drawGlyph(p, item.glyph, colour, item.label))
        return QImage();
    return image;
}

// Encodes into memory rather than a file, because encodeIco needs the finished length before it
// can write its directory entry.
QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray encodeIco(const QImage& image)
{
    const QByteArray png = encodePng(image);
    IcoHeader header = {0, 1, 1};
    IcoEntry entry;
    // Clears the fields not set below, colours and reserved, which would otherwise carry stray
    // bytes into the file.
    std::memset(&entry, 0, sizeof entry);
    // One byte ends at 255, so a side of 256 is stored as 0.
    entry.width = uint8_t(image.width() >= 256 ? 0 : image.width());
    entry.height = uint8_t(image.height() >= 256 ? 0 : image.height());
    entry.planes = 1;
    entry.bitsPerPixel = 32;
    entry.bytes = uint32_t(png.size());
    entry.offset = sizeof header + sizeof entry;
    QByteArray out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    out.append(png);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result isn't tested here: if the folder is still missing, opening the file fails and the
    // caller hears of it that way.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed run leaves an
    // earlier file untouched. commit also fails if the write before it did, which is why that
    // result isn't checked on its own.
    return file.commit();
}

// "48" gives 48 x 48 and "640x480" gives 640 x 480; "x48" fails because its left part is empty. On
// failure *size keeps its old value.
bool parseSize(const QString& text, QSize* size)
{
    bool okW = false;
    bool okH = false;
    const int x = text.indexOf(QLatin1Char('x'));
    int w = 0;
    int h = 0;
    if (x < 0) {
        w = h = text.toInt(&okW);
        okH = okW;
    } else {
        w = text.left(x).toInt(&okW);
        h = text.mid(x + 1).toInt(&okH);
    }
    // The upper limit bounds one image to 4096 x 4096 pixels, 64 MiB at four bytes each.
    if (!okW || !okH || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return false;
    *size = QSize(w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the first text is drawn, since Qt's fonts depend on it.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorv_artwork <manifest> <output folder>\n");
        return 2;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "dorv_artwork: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outFolder = QString::fromLocal8Bit(argv[2]);
    QStringList written;
    QTextStream in(&manifest);
    // Without this the stream would decode labels and paths in the codec of the user's locale.
    in.setCodec("UTF-8");
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the one in an editor.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Paths may hold blanks ("function btn/add"): fields are separated by tabs.
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        Item item;
        // The count is tested first, so fields[2] is read only when it exists. Runs of tabs act as
        // one separator, which lets columns be aligned but leaves no way to write an empty field.
        if (fields.size() < 4 || !parseSize(fields[2].trimmed(), &item.size)) {
            std::fprintf(stderr, "dorv_artwork: %s:%d: expected <path> <glyph> <size> <colour> [label]\n", argv[1],
                         lineNumber);
            return 1;
        }
        item.path = fields[0].trimmed();
        item.glyph = fields[1].trimmed();
        item.colour = QColor(fields[3].trimmed());
        // Tabs inside a label split it into further fields; they are joined again with single
        // blanks.
        item.label = fields.size() > 4 ? fields.mid(4).join(QLatin1Char(' ')).trimmed() : QString();
        if (!item.colour.isValid()) {
            std::fprintf(stderr, "dorv_artwork: %s:%d: bad colour\n", argv[1], lineNumber);
            return 1;
        }
        struct Variant {
            const char* suffix;
            Look look;
        };
        const Variant single[] = {{"", Look::Normal}};
        const Variant states[] = {
            {"", Look::Normal}, {"_hov", Look::Hover}, {"_sel", Look::Pressed}, {"_dis", Look::Disabled}};
        const bool fourLooks = item.path.endsWith(QLatin1Char('*'));
        const QString base = fourLooks ? item.path.left(item.path.size() - 1) : item.path;
        // Without the star the path is used as it stands, with its own extension.
        const QString suffix = fourLooks ? QStringLiteral(".png") : QString();
        const Variant* variants = fourLooks ? states : single;
        const int count = fourLooks ? 4 : 1;
        for (int i = 0; i < count; ++i) {
            const QString path = fourLooks ? base + QLatin1String(variants[i].suffix) + suffix : base;
            const QImage image = drawItem(item, variants[i].look);
            if (image.isNull()) {
                std::fprintf(stderr, "dorv_artwork: %s:%d: unknown glyph\n", argv[1], lineNumber);
                return 1;
            }
            // The extension picks the format. Starred paths always end in ".png", so an icon file
            // needs a path of its own.
            const bool ico = path.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
            if (!writeFile(outFolder + QLatin1Char('/') + path, ico ? encodeIco(image) : encodePng(image))) {
                std::fprintf(stderr, "dorv_artwork: cannot write %s\n", qPrintable(path));
                return 1;
            }
            // Kept relative to the output folder, as the collection lists files relative to its
            // own place there.
            written << path;
        }
    }

    // Comes last: each error above returns before it, so the collection is written only when all
    // its files were.
    QByteArray qrc("<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const QString& path : written) {
        // An ampersand or angle bracket in a path would otherwise break the XML.
        QString escaped = path.toHtmlEscaped();
        qrc += "  <file>" + escaped.toUtf8() + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    if (!writeFile(outFolder + QStringLiteral("/zel.qrc"), qrc)) {
        std::fprintf(stderr, "dorv_artwork: cannot write the resource collection\n");
        return 1;
    }
    return 0;
}
