#include "station/RaceSettings.h"

#include "store/FormState.h"

RaceSettings RaceSettings::Load(const FormStateStore &state)
{
    const RaceSettings d;
    RaceSettings s;
    s.controls.minutes = state.Value(QStringLiteral("EDI_tDurata"), d.controls.minutes).toInt();
    s.controls.laps = state.Value(QStringLiteral("EDI_gDurata"), d.controls.laps).toInt();
    s.controls.autostart = state.Value(QStringLiteral("CHB_autostart"), d.controls.autostart).toBool();
    s.controls.finish = state.Value(QStringLiteral("CBX_arrivo"), int(d.controls.finish)).toInt() == int(RaceFinish::AtTime)
                            ? RaceFinish::AtTime
                            : RaceFinish::Flag;
    s.closeAfterSeconds = state.Value(QStringLiteral("EDI_chiusura"), d.closeAfterSeconds).toInt();
    s.closeOnlyWhenEnding = state.Value(QStringLiteral("CHB_seGaraFinita"), d.closeOnlyWhenEnding).toBool();
    s.printAuto = state.Value(QStringLiteral("CHB_stampaAuto"), d.printAuto).toBool();
    s.preview = state.Value(QStringLiteral("CHB_anteprima"), d.preview).toBool();
    s.onlyRegistered = state.Value(QStringLiteral("CHB_pagato"), d.onlyRegistered).toBool();
    return s;
}

void RaceSettings::Save(FormStateStore &state) const
{
    state.SetValue(QStringLiteral("EDI_tDurata"), controls.minutes);
    state.SetValue(QStringLiteral("EDI_gDurata"), controls.laps);
    state.SetValue(QStringLiteral("CHB_autostart"), controls.autostart);
    state.SetValue(QStringLiteral("CBX_arrivo"), int(controls.finish));
    state.SetValue(QStringLiteral("EDI_chiusura"), closeAfterSeconds);
    state.SetValue(QStringLiteral("CHB_seGaraFinita"), closeOnlyWhenEnding);
    state.SetValue(QStringLiteral("CHB_stampaAuto"), printAuto);
    state.SetValue(QStringLiteral("CHB_anteprima"), preview);
    state.SetValue(QStringLiteral("CHB_pagato"), onlyRegistered);
}
