#include "ZELCrossLine.h"

#include <QColor>

#include <algorithm>

namespace {

constexpr CrossLineGeometry::Margins kFullScreenMargins{36, 6, 25};
constexpr CrossLineGeometry::Margins kCellMargins{38, 4, 27};

}  // namespace

CrossLineGeometry::Margins CrossLineGeometry::MarginsFor(bool fullScreen)
{
    return fullScreen ? kFullScreenMargins : kCellMargins;
}

QSize CrossLineGeometry::UsableArea(const QSize& gridSize, bool fullScreen)
{
    const Margins m = MarginsFor(fullScreen);
    // A grid smaller than its margins leaves no room rather than a negative one.
    return QSize(std::max(0, gridSize.width() - m.sides), std::max(0, gridSize.height() - m.bottom - m.top));
}

CrossLineGeometry CrossLineGeometry::Compute(const CrossLineInput& in)
{
    const Margins m = MarginsFor(in.fullScreen);
    const QSize area = UsableArea(in.gridSize, in.fullScreen);
    const int w = area.width();
    const int v = area.height();

    // Centre of the grid's rectangle (0, 0)-(width - 1, height - 1), and the top-left corner
    // of the usable area.
    const QPoint centre((in.gridSize.width() - 1) / 2, (in.gridSize.height() - 1) / 2);
    const QPoint origin(m.sides / 2, m.top);

    // The crossing point sits in the middle of the usable area, moved by the offsets.
    const int x = centre.x() + in.xOffset;
    const int y = centre.y() + in.yOffset + m.top / 2 - m.bottom / 2;

    const int lengthH = in.widthPercent * w / 100;
    const int lengthV = in.heightPercent * v / 100;

    // Each line keeps its length and is pushed back inside the area along its own axis.
    int left = x - in.widthPercent * w / 200;
    if (left < origin.x())
        left = origin.x();
    else if (left + lengthH > origin.x() + w)
        left = origin.x() + w - lengthH;
    const int topH = y - in.thickness / 2;

    const int leftV = x - in.thickness / 2;
    int top = y - in.heightPercent * v / 200;
    if (top < origin.y())
        top = origin.y();
    else if (top + lengthV > origin.y() + v)
        top = origin.y() + v - lengthV;

    CrossLineGeometry out;
    out.horizontal = QRect(left, topH, lengthH, in.thickness);
    out.vertical = QRect(leftV, top, in.thickness, lengthV);
    out.usableArea = area;
    return out;
}

// A child of the render grid, not a window of its own: the grid clips it, and a dialog or
// the configurator over the main window covers it.
ZELCrossLine::ZELCrossLine(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

ZELCrossLine::~ZELCrossLine() = default;

QString ZELCrossLine::StyleSheetFor(const QColor& color)
{
    return QStringLiteral("QWidget{background-color:%1}").arg(color.name());
}

void ZELCrossLine::SetLineColor(const QColor& color)
{
    setStyleSheet(StyleSheetFor(color));
}
