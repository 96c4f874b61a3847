// ZELCrossLine: one line of the alignment cross drawn over the live video, a small
// child of the render grid stacked above its cells. The central window owns two of them
// (horizontal and vertical) and places them; the geometry of both lines is computed by
// CrossLineGeometry so that it can be checked without any window.
#pragma once

#include <QWidget>
#include <QRect>
#include <QSize>

class QColor;

// What the placement of the cross depends on: the render grid (its size, whether a cell is
// shown full screen) and the configurator's values.
struct CrossLineInput {
    QSize gridSize;
    bool fullScreen = false;
    int widthPercent = 0;
    int heightPercent = 0;
    int xOffset = 0;
    int yOffset = 0;
    int thickness = 1;
};

// Both lines in the grid's own coordinates (the lines are its children), and the area the
// lines may use inside the grid (its size is the configurator's offset range).
struct CrossLineGeometry {
    QRect horizontal;
    QRect vertical;
    QSize usableArea;

    // Margins, in pixels from the grid's edges, of the area the lines may use: the cell's
    // title bar above, its status bar below, a frame left and right.
    struct Margins {
        int top;
        int sides;  // left and right together
        int bottom;
    };
    static Margins MarginsFor(bool fullScreen);
    // The usable width and height of a grid (never negative).
    static QSize UsableArea(const QSize& gridSize, bool fullScreen);
    static CrossLineGeometry Compute(const CrossLineInput& in);
};

class ZELCrossLine : public QWidget
{
    Q_OBJECT

public:
    explicit ZELCrossLine(QWidget* parent);
    ~ZELCrossLine() override;

    // Fills the line with the colour.
    void SetLineColor(const QColor& color);
    static QString StyleSheetFor(const QColor& color);
};
