#pragma once
// A station for the window tests: its own SQLite file in a temporary folder,
// compatible no-timer decoders on the given detection points, a feed on
// loopback, the station runtime, and the operator's answers scripted.

#include "dialogs/OperatorPrompts.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"

#include <QMap>

class ScriptedPrompts : public OperatorPrompts {
public:
    void error(QWidget *, const QString &text) override { errors << text; }
    void warning(QWidget *, const QString &text) override { warnings << text; }
    void information(QWidget *, const QString &text) override { infos << text; }
    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    bool confirmOk(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    std::optional<QDateTime> pitTime(QWidget *) override { return pitAt; }
    std::optional<QString> saveFileName(QWidget *, const QString &suggested) override
    {
        asked << QStringLiteral("save=") + suggested;
        return saveTo;
    }
    std::optional<QString> askText(QWidget *, const QString &caption, const QString &, const QString &initial) override
    {
        asked << caption + QLatin1Char('=') + initial;
        return texts.isEmpty() ? std::nullopt : std::optional(texts.takeFirst());
    }
    QStringList errors, warnings, infos, questions;
    QStringList asked;                   // "caption=initial" of each text box
    QList<std::optional<QString>> texts; // the answers to the text boxes, in order
    std::optional<QDateTime> pitAt;      // the pit time dialog's answer
    std::optional<QString> saveTo;       // the file chosen to save in
    bool answer = false;
};

struct Station {
    // ports: detection point -> porta setting; more: further settings.
    explicit Station(const QMap<int, QString> &ports = {}, const std::function<void(SettingsStore &)> &more = {},
                     const StationClock &clock = {})
    {
        fixture.Settings().WriteInt("tipoTransp", 1);
        for (auto it = ports.cbegin(); it != ports.cend(); ++it)
            fixture.Settings().WriteText(QStringLiteral("porta%1").arg(it.key()), it.value());
        if (more)
            more(fixture.Settings());
        db = fixture.OpenClean();
        if (db) {
            net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
            runtime = std::make_unique<StationRuntime>(*db, *net, clock);
        }
    }
    StationFixture fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> runtime;
    ScriptedPrompts prompts;
};
