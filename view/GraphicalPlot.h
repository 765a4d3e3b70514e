#pragma once
// A small view that plots up to two series as 5 x 5 squares on white: series 0 in red, series 1
// in green on top, one point per x index spread evenly across the width.

#include <QWidget>

namespace quorlith {

class GraphicalPlot : public QWidget {
    Q_OBJECT
public:
    /// Most points per series.
    static constexpr int MaxPoints = 256;

    explicit GraphicalPlot(QWidget* parent = nullptr);

    /// 1 draws the data; any other value shows the white background only. UI thread.
    void setState(int state);
    /// Points per series to draw, 0..MaxPoints (others are drawn as the nearest of the two).
    void setXMax(int xMax);
    /// Point `index` (0..MaxPoints-1) of series 0 or 1, as a fraction of the height from the
    /// bottom (0) to the top (1). Outside those indices nothing is stored.
    void setXYValue(int series, int index, double value);
    /// Requests a redraw.
    void refreshPlot();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int varMyState = 0;
    int varXmax = 0;
    double varYData[2][MaxPoints] = {};
};

}  // namespace quorlith
