#pragma once
// The lap times of one driver's day as a line, the best lap marked and the
// cut laps (under the minimum lap time) apart on the axis, so a driver's
// pace shows at a glance beside the "Pilota" grid.

#include "store/LapStore.h"

#include <QtCharts/QChartView>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

class LapChart : public QChartView {
    Q_OBJECT
public:
    explicit LapChart(QWidget *parent = nullptr);

    // laps: any order; only laps of the newest day among them are drawn.
    void ShowLaps(const QList<LapRow> &laps, int tMinimo);

    // What is drawn, for the window's tests: (lap number, seconds); cut
    // laps are drawn on the floor of the scale.
    QList<QPointF> LapPoints() const;
    QList<QPointF> CutPoints() const;
    QList<QPointF> BestPoints() const;

private:
    QLineSeries *laps = nullptr;
    QScatterSeries *best = nullptr;
    QScatterSeries *cut = nullptr;
    QValueAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
};
