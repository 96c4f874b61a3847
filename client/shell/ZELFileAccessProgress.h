// The bar of the camera file transfer window: a flat grey track filled from the left in
// proportion to value / maximum. It draws no text.
#pragma once

#include <QProgressBar>

class ZELFileAccessProgress : public QProgressBar
{
    Q_OBJECT

public:
    explicit ZELFileAccessProgress(QWidget* parent = nullptr);
    ~ZELFileAccessProgress() override;

    // Width in pixels of the filled part for a bar `width` pixels wide.
    static int FilledWidth(qint64 value, qint64 maximum, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
};
