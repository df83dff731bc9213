#pragma once
// The tables of the station (laps, races, drivers, values, the day's
// schedule and its results), the resume points of its decoders, their
// indices and version stamps.

#include "store/StationTables.h"

#include <QString>

class StoreEngine;

// Creates what is missing and adds the fields that older lap, race and
// drivers tables lack; existing rows keep their values. The table creations
// raise StoreError (lastSql then holds the statement); the upgrades and the
// indices are best effort.
void CreateOrUpgradeSchema(StoreEngine &engine, const StationTables &own, QString *lastSql);

// The spool file's table: the passings a station keeps while its database
// server is away. Raises StoreError.
void CreateSpoolSchema(StoreEngine &engine);
