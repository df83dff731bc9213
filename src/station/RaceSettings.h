#pragma once
// The race page's choices, kept across runs in the settings file under the
// names of their controls, so a station run without a window races the way
// the operator last set it up.

#include "core/TimingCore.h"

class FormStateStore;

struct RaceSettings {
    RaceControls controls;         // EDI_tDurata, EDI_gDurata, CHB_autostart, CBX_arrivo
    int closeAfterSeconds = 0;     // EDI_chiusura; 0: no automatic close
    bool closeOnlyWhenEnding = false; // CHB_seGaraFinita
    bool printAuto = true;         // CHB_stampaAuto
    bool preview = false;          // CHB_anteprima
    bool onlyRegistered = false;   // CHB_pagato ("Solo Iscritti")

    static RaceSettings Load(const FormStateStore &state);
    void Save(FormStateStore &state) const;
};
