#pragma once
// The names of the tables one station keeps to itself. On a foreign
// database server several stations share one database, each with its
// instance number (setting istanza) at the end of its tables' names:
// girifree3, garafree3, giriGaraFree3, blacklist3, impostaFree3,
// resumeFree3, kartTransp3, correzioniFree3, scheduleFree3,
// sessionResultsFree3. A race started on one station thus never empties
// another's, and each one's values, resume points, disabled transponders,
// kart numbers, lap corrections and day's schedule stay its own. Drivers and
// categories (nomi, cat, linkTransp) are the club's and stay shared.

#include <QList>
#include <QString>

#include <utility>

struct StationTables {
    QString laps = QStringLiteral("girifree");
    QString race = QStringLiteral("garafree");
    QString raceLaps = QStringLiteral("giriGaraFree");
    QString raceCrossings = QStringLiteral("passaggiGaraFree");
    QString penalties = QStringLiteral("penalitaGaraFree");
    QString blacklist = QStringLiteral("blacklist");
    QString values = QStringLiteral("impostaFree");
    QString resume = QStringLiteral("resumeFree");
    QString schedule = QStringLiteral("scheduleFree");
    QString sessionResults = QStringLiteral("sessionResultsFree");
    QString karts = QStringLiteral("kartTransp");
    QString corrections = QStringLiteral("correzioniFree");

    // The tables of one instance on a foreign server.
    static StationTables OfInstance(int istanza);

    // (shared name, this station's name) of each table.
    QList<std::pair<QString, QString>> Pairs() const;
    bool Shared() const { return *this == StationTables(); }

    // The SQL text, written with the shared names, with each of them (a
    // whole word) replaced by this station's.
    QString Sql(const QString &text) const;

    bool operator==(const StationTables &) const = default;
};
