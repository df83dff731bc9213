#pragma once
// What the operator does with a row: the pop-up menus of the lap grids
// (disable, enable, delete laps, name, manual pits), of the disabled
// transponders and of the race grid, the search and the lap deletion. The
// questions are asked here; the work is the station's (LapActions).

#include "store/LapStore.h"

#include <QObject>

#include <functional>
#include <optional>

class LapPages;
class OperatorPrompts;
class QAction;
class QMenu;
class QTableView;
class StationRuntime;

class LapMenus : public QObject {
    Q_OBJECT
public:
    LapMenus(StationRuntime &runtime, LapPages &pages, QTableView *raceGrid, OperatorPrompts &prompts,
             QWidget *window);

    void Disabilita1Click();
    void Abilita1Click();
    void CancellaGiri1Click();
    void Riabilita1Click();
    void RiabilitaTutti1Click();
    void ACT_nome1Execute();
    void ACT_pitInExecute(int tipo); // 1 pit in, 2 pit out
    void ACT_cancellaPitExecute();
    void BBT_cercaClick();
    // Corrections of the lap clicked: a double lap split (asks the first
    // part's time, empty for the middle), two laps merged (the false
    // crossing that ends the lap clicked taken out), the crossing given to
    // another transponder; and the list of corrections, each undoable.
    void ACT_dividiExecute();
    void ACT_unisciExecute();
    void ACT_spostaExecute();
    void ACT_correzioniExecute();
    // The lap deletion dialog; the day's records go to the feed after it.
    void BUT_cancellaClick();
    // Asks for and stores a driver's name; false when nothing was stored.
    bool EditDriverName(int32_t transp);
    // A public display: every entry of the three menus stays disabled.
    void LockForPublic();

    QMenu *LMDPopupMenu1 = nullptr; // lap grids
    QMenu *LMDPopupMenu2 = nullptr; // disabled transponders
    QMenu *LMDPopupMenu3 = nullptr; // race grid
    QAction *ACT_nome = nullptr;
    QAction *ACT_pitIn = nullptr;
    QAction *ACT_pitOut = nullptr;
    QAction *ACT_cancellaPit = nullptr;
    QAction *ACT_dividi = nullptr;
    QAction *ACT_unisci = nullptr;
    QAction *ACT_sposta = nullptr;
    QAction *ACT_correzioni = nullptr;

private:
    void BeforePopup();
    QString Who() const; // "%d (%s %s)" of the selection
    int CurrentPitKind() const;
    // The row under the grid's cursor, when a lap grid shows one.
    std::optional<LapRow> CurrentRow() const;
    // "Giro 3 del n.: 12 (Rossi Ada) - 2:00.000"
    QString WhichLap(const LapRow &lap) const;
    void Corrected(const QString &why);
    // Hands a correction to the station; the operator hears when it cannot take it.
    void Correct(const std::function<void()> &make);
    void Refresh();

    StationRuntime &runtime;
    LapPages &pages;
    QTableView *raceGrid;
    OperatorPrompts &prompts;
    QWidget *window;
    bool locked = false;
};
