/*
 * Draws one day of laps on a chart with three series that share one pair of axes. The constructor
 * builds the series and axes once; ShowLaps then refills them from scratch on each call, so
 * nothing carries over from the rows shown before. It picks the newest day, splits its laps into
 * normal and cut ones, finds the best, and fits the scale to the normal laps. The point getters
 * read back what the series hold.
 */
#include "app/LapChart.h"

#include "app/LapGridStyle.h"
#include "codec/TimeValues.h"

#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

LapChart::LapChart(QWidget *parent) : QChartView(parent)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    laps = new QLineSeries(chart);
    laps->setName(tr("Giri"));
    laps->setPointsVisible(true);
    best = new QScatterSeries(chart);
    best->setName(tr("Migliore"));
    best->setColor(LapGridStyle::PAN_meglio.darker(130));
    best->setMarkerSize(14);
    cut = new QScatterSeries(chart);
    cut->setName(QStringLiteral("cut"));
    cut->setColor(LapGridStyle::PAN_err);
    cut->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    cut->setMarkerSize(9);
    axisX = new QValueAxis(chart);
    axisX->setTitleText(tr("Giro"));
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setTickType(QValueAxis::TicksDynamic);
    axisY = new QValueAxis(chart);
    axisY->setTitleText(tr("Tempo (s)"));
    axisY->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // A series must belong to the chart, and the axes too, before attachAxis can tie them
    // together, hence addAxis above and addSeries first here.
    for (QXYSeries *s : {static_cast<QXYSeries *>(laps), static_cast<QXYSeries *>(best), static_cast<QXYSeries *>(cut)}) {
        chart->addSeries(s);
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}

void LapChart::ShowLaps(const QList<LapRow> &rows, int tMinimo)
{
    // Starts as a null date, which sorts before real ones. Rows with a tipo other than 0 do not
    // count towards the day, but laps without a time do, so the newest day can win and still draw
    // no points.
    QDate day;
    for (const LapRow &r : rows)
        if (r.tipo == 0 && r.data.date() > day)
            day = r.data.date();
    QList<const LapRow *> ofDay;
    for (const LapRow &r : rows)
        if (r.tipo == 0 && r.data.date() == day && r.tempo && *r.tempo > 0 && *r.tempo != NoLapYetMs)
            ofDay << &r;
    // Time order is what makes i + 1 below a usable lap number for rows without one. The pointers
    // refer into rows, which must stay unchanged until the end.
    std::sort(ofDay.begin(), ofDay.end(), [](const LapRow *a, const LapRow *b) { return a->data < b->data; });

    QList<QPointF> lapPoints, cutLaps;
    int32_t bestMs = 0;
    for (qsizetype i = 0; i < ofDay.size(); ++i) {
        const int32_t ms = *ofDay[i]->tempo;
        // The grid's lap number where there is one, so the two agree.
        const double x = ofDay[i]->nGiro >= 1 ? ofDay[i]->nGiro : double(i + 1);
        if (ms < tMinimo * 1000) {
            cutLaps << QPointF(x, ms / 1000.0);
            continue;
        }
        lapPoints << QPointF(x, ms / 1000.0);
        // Laps of 1000 ms or less are drawn but cannot be the best; 0 means no best yet.
        if (ms > 1000 && (bestMs == 0 || ms < bestMs))
            bestMs = ms;
    }
    QList<QPointF> bestPoints;
    // Rounding undoes the division, so 23.456 s compares as 23456 ms. Laps that tie for the best
    // are all marked, and a bestMs of 0 matches none, since the drawn times are above zero.
    for (const QPointF &p : lapPoints)
        if (qRound(p.y() * 1000) == bestMs)
            bestPoints << p;

    // The scale is the real laps'; cut laps sit on its floor, apart.
    double low = 0, high = 1;
    if (!lapPoints.isEmpty()) {
        low = high = lapPoints.first().y();
        for (const QPointF &p : std::as_const(lapPoints)) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    }
    const QList<QPointF> all = lapPoints + cutLaps;
    double first = all.isEmpty() ? 1 : all.first().x(), last = first;
    for (const QPointF &p : all) {
        first = std::min(first, p.x());
        last = std::max(last, p.x());
    }
    // Laps from 20 to 30 s give a pad of 0.8, so the axis runs from 18.4 to 30.8. A single lap of
    // 25 s falls back to 0.5 and gets 24 to 25.5. The floor stops at zero.
    const double pad = std::max(0.5, (high - low) * 0.08);
    const double floor = std::max(0.0, low - 2 * pad);
    QList<QPointF> cutPoints;
    for (const QPointF &p : std::as_const(cutLaps))
        cutPoints << QPointF(p.x(), floor);
    laps->replace(lapPoints);
    cut->replace(cutPoints);
    best->replace(bestPoints);
    axisY->setRange(floor, high + pad);
    axisX->setRange(first - 0.5, last + 0.5);
    axisX->setTickAnchor(0);
    // Keeps the labels to about a dozen: laps 1 to 50 give 50 / 12, rounded up to 5. With the
    // anchor at 0 the ticks fall on multiples of the step, and a step of at least 1 keeps them on
    // whole laps.
    axisX->setTickInterval(std::max(1.0, std::ceil((last - first + 1) / 12.0)));
    chart()->setTitle(day.isValid() ? tr("Giri del %1").arg(day.toString(QStringLiteral("dd/MM/yyyy"))) : QString());
}

QList<QPointF> LapChart::LapPoints() const { return laps->points(); }
QList<QPointF> LapChart::CutPoints() const { return cut->points(); }
QList<QPointF> LapChart::BestPoints() const { return best->points(); }
