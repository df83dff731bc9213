#include "app/LapChart.h"

#include "app/LapGridStyle.h"
#include "codec/TimeValues.h"

#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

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
    axisY = new QValueAxis(chart);
    axisY->setTitleText(tr("Tempo (s)"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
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
    QDate day;
    for (const LapRow &r : rows)
        if (r.tipo == 0 && r.data.date() > day)
            day = r.data.date();
    QList<const LapRow *> ofDay;
    for (const LapRow &r : rows)
        if (r.tipo == 0 && r.data.date() == day && r.tempo && *r.tempo > 0 && *r.tempo != NoLapYetMs)
            ofDay << &r;
    std::sort(ofDay.begin(), ofDay.end(), [](const LapRow *a, const LapRow *b) { return a->data < b->data; });

    QList<QPointF> lapPoints, cutPoints;
    int32_t bestMs = 0;
    for (qsizetype i = 0; i < ofDay.size(); ++i) {
        const int32_t ms = *ofDay[i]->tempo;
        // Numbered by the day's passings, so a cut lap keeps its place.
        const QPointF p(double(i + 1), ms / 1000.0);
        if (ms < tMinimo * 1000) {
            cutPoints << p;
            continue;
        }
        lapPoints << p;
        if (ms > 1000 && (bestMs == 0 || ms < bestMs))
            bestMs = ms;
    }
    QList<QPointF> bestPoints;
    for (const QPointF &p : lapPoints)
        if (qRound(p.y() * 1000) == bestMs)
            bestPoints << p;
    laps->replace(lapPoints);
    cut->replace(cutPoints);
    best->replace(bestPoints);

    double low = 0, high = 1;
    if (!lapPoints.isEmpty() || !cutPoints.isEmpty()) {
        low = 1e9;
        high = 0;
        for (const QPointF &p : lapPoints + cutPoints) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    }
    const double pad = std::max(0.5, (high - low) * 0.08);
    axisY->setRange(std::max(0.0, low - pad), high + pad);
    axisX->setRange(0.5, std::max<double>(2.0, double(ofDay.size()) + 0.5));
    axisX->setTickCount(std::clamp(int(ofDay.size()) + 1, 2, 11));
    chart()->setTitle(day.isValid() ? tr("Giri del %1").arg(day.toString(QStringLiteral("dd/MM/yyyy"))) : QString());
}

QList<QPointF> LapChart::LapPoints() const { return laps->points(); }
QList<QPointF> LapChart::CutPoints() const { return cut->points(); }
QList<QPointF> LapChart::BestPoints() const { return best->points(); }
