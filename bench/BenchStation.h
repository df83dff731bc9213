#pragma once
// A whole station for a benchmark: a fresh SQLite file in a temporary
// folder, its lap feed listening on loopback, and the runtime on them;
// settings (decoder ports...) written before it opens.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/DataBase.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

struct BenchStation {
    QTemporaryDir dir;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> station;

    // False when the store did not open cleanly.
    bool Open(const std::function<void(SettingsStore &)> &settings = {})
    {
        const StoreFolders folders{dir.filePath("config"), dir.filePath("data"), dir.filePath("temp"),
                                   dir.filePath("program")};
        if (settings) {
            SettingsStore store(folders.config, false);
            settings(store);
        }
        OpenOptions options;
        options.useKeychain = false;
        OpenOutcome opened = TDataB::Open(folders, options);
        if (!opened.db || !opened.messages.isEmpty())
            return false;
        db = std::move(opened.db);
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        net->SetListening(true);
        station = std::make_unique<StationRuntime>(*db, *net);
        return true;
    }

    // Passings handed straight to the core: it times on the finish line,
    // and with split 1 when asked (that loop opens each lap's row).
    void TimeOnLoops(bool split1)
    {
        TimingCore &core = station->timing();
        core.freeLaps.pointConfigured = {true, split1, false, false, false};
        core.state.rowCreatingPort = split1 ? Split1 : FinishLine;
    }
};
