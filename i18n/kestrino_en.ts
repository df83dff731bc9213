<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="it_IT">
<context>
    <name>CorrectionsDialog</name>
    <message>
        <source>kart %1</source>
        <translation>kart %1</translation>
    </message>
    <message>
        <source>n. %1</source>
        <translation>n. %1</translation>
    </message>
    <message>
        <source>Correzioni dei giri</source>
        <translation>Lap corrections</translation>
    </message>
    <message>
        <source>Quando</source>
        <translation>When</translation>
    </message>
    <message>
        <source>Stazione</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Correzione</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>Annullata</source>
        <translation>Undone</translation>
    </message>
    <message>
        <source>Annulla correzione</source>
        <translation>Undo correction</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Giro %1 del %2 (%3) diviso a %4</source>
        <translation>Lap %1 of %2 (%3) split at %4</translation>
    </message>
    <message>
        <source>Giro %1 del %2 (%3) diviso a metà</source>
        <translation>Lap %1 of %2 (%3) split in the middle</translation>
    </message>
    <message>
        <source>Giri %1 e %2 del %3 uniti (passaggio falso tolto)</source>
        <translation>Laps %1 and %2 of %3 merged (false crossing taken out)</translation>
    </message>
    <message>
        <source>Passaggio del giro %1 del %2 (%3) dato al %4</source>
        <translation>Crossing of lap %1 of %2 (%3) given to %4</translation>
    </message>
    <message>
        <source>Errore nella lettura delle correzioni!</source>
        <translation>Error reading the corrections!</translation>
    </message>
    <message>
        <source>Annullare la correzione?</source>
        <translation>Undo the correction?</translation>
    </message>
    <message>
        <source>Errore nell&apos;annullamento della correzione!</source>
        <translation>Error undoing the correction!</translation>
    </message>
</context>
<context>
    <name>KartMapDialog</name>
    <message>
        <source>Kart e transponder</source>
        <translation>Karts and transponders</translation>
    </message>
    <message>
        <source>La pista numera i kart (giri, pagine e stampe per kart)</source>
        <translation>The track numbers its karts (laps, pages and sheets by kart)</translation>
    </message>
    <message>
        <source>Kart</source>
        <translation>Kart</translation>
    </message>
    <message>
        <source>Transponder</source>
        <translation>Transponder</translation>
    </message>
    <message>
        <source>Assegna / cambia</source>
        <translation>Assign / swap</translation>
    </message>
    <message>
        <source>Il kart porta questo transponder da adesso; i suoi giri restano insieme</source>
        <translation>The kart carries this transponder from now on; its laps stay together</translation>
    </message>
    <message>
        <source>Libera kart</source>
        <translation>Release kart</translation>
    </message>
    <message>
        <source>Il kart non porta più nessun transponder da adesso</source>
        <translation>The kart carries no transponder from now on</translation>
    </message>
    <message>
        <source>Adesso</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Dal</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Storico</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Al</source>
        <translation>Until</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Numero di transponder non valido!</source>
        <translation>Transponder number not valid!</translation>
    </message>
    <message>
        <source>Il transponder %1 è sul kart %2. Spostarlo sul kart %3?</source>
        <translation>Transponder %1 is on kart %2. Move it to kart %3?</translation>
    </message>
    <message>
        <source>Kart non salvato: %1</source>
        <translation>Kart not saved: %1</translation>
    </message>
</context>
<context>
    <name>LapChart</name>
    <message>
        <source>Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>Migliore</source>
        <translation>Best</translation>
    </message>
    <message>
        <source>Giro</source>
        <translation>Lap</translation>
    </message>
    <message>
        <source>Tempo (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>Giri del %1</source>
        <translation>Laps of %1</translation>
    </message>
</context>
<context>
    <name>LapMenus</name>
    <message>
        <source>Disabilita</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Abilita</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Cancella Giri</source>
        <translation>Delete laps</translation>
    </message>
    <message>
        <source>Inserimento Nome</source>
        <translation>Inserting Name</translation>
    </message>
    <message>
        <source>Inserimento Pit IN</source>
        <translation>Inserting Pit IN</translation>
    </message>
    <message>
        <source>Inserimento Pit OUT</source>
        <translation>Inserting Pit OUT</translation>
    </message>
    <message>
        <source>Cancellazione Pit</source>
        <translation>Delete Pit</translation>
    </message>
    <message>
        <source>Riabilita</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Riabilita Tutti</source>
        <translation>Enable All</translation>
    </message>
    <message>
        <source>Confermi la disabilitazione del n.: %1?</source>
        <translation>Confirm disable of n.: %1?</translation>
    </message>
    <message>
        <source>Confermi la riabilitazione del n.: %1?</source>
        <translation>Confirm enable of n.: %1?</translation>
    </message>
    <message>
        <source>Confermi la riabilitazione di TUTTI i transponder?</source>
        <translation>Confirm enable of ALL transponders?</translation>
    </message>
    <message>
        <source>Cancellare tutti i giri del n.: %1?</source>
        <translation>Delete all laps of n.: %1?</translation>
    </message>
    <message>
        <source>Transponder: </source>
        <translation>Transponder: </translation>
    </message>
    <message>
        <source>Cognome e Nome concorrente?</source>
        <translation>Last name and Driver name?</translation>
    </message>
    <message>
        <source>Concorrente già inserito! Continuare?</source>
        <translation>Driver already inserted. Continue?</translation>
    </message>
    <message>
        <source>Confermi l&apos;inserimento di un Pit %1 alle ore: %2?</source>
        <translation>Confirm insertion of a Pit %1 at: %2?</translation>
    </message>
    <message>
        <source>Errore inserimento dati Pit!</source>
        <translation>Error insertion of Pit data!</translation>
    </message>
    <message>
        <source>Confermi la cancellazione del Pit %1?</source>
        <translation>Confirm deletion of Pit %1?</translation>
    </message>
    <message>
        <source>Cerca</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>N. transponder / Cognome?</source>
        <translation>Transponder n. / last name</translation>
    </message>
    <message>
        <source>Transponder non trovato</source>
        <translation>Transponder not found</translation>
    </message>
    <message>
        <source>Cognome non trovato</source>
        <translation>Last name not found</translation>
    </message>
    <message>
        <source>Dividi giro...</source>
        <translation>Split lap...</translation>
    </message>
    <message>
        <source>Unisci al giro seguente</source>
        <translation>Merge with the next lap</translation>
    </message>
    <message>
        <source>Sposta passaggio...</source>
        <translation>Move crossing...</translation>
    </message>
    <message>
        <source>Correzioni...</source>
        <translation>Corrections...</translation>
    </message>
    <message>
        <source>Giro %1 del n.: %2</source>
        <translation>Lap %1 of n.: %2</translation>
    </message>
    <message>
        <source>Correzione non eseguita!</source>
        <translation>Correction not made!</translation>
    </message>
    <message>
        <source>Dividi giro</source>
        <translation>Split lap</translation>
    </message>
    <message>
        <source>Tempo della prima parte? (vuoto: a metà)</source>
        <translation>Time of the first part? (empty: the middle)</translation>
    </message>
    <message>
        <source>Tempo non valido: deve stare dentro il giro (%1).</source>
        <translation>Time not valid: it must lie inside the lap (%1).</translation>
    </message>
    <message>
        <source>Togliere il passaggio alla fine di questo giro e unirlo al seguente?</source>
        <translation>Take out the crossing at the end of this lap and merge it with the next one?</translation>
    </message>
    <message>
        <source>Sposta passaggio</source>
        <translation>Move crossing</translation>
    </message>
    <message>
        <source>A quale transponder?</source>
        <translation>To which transponder?</translation>
    </message>
    <message>
        <source>Transponder non valido!</source>
        <translation>Transponder not valid!</translation>
    </message>
</context>
<context>
    <name>LapPages</name>
    <message>
        <source>Tutti</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Pilota</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>Oggi</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Migliori</source>
        <translation>Best</translation>
    </message>
    <message>
        <source>Transp</source>
        <translation>Transp</translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Disabilitati</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>Aggiorna</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>n. %1  %2 %3</source>
        <translation>n. %1  %2 %3</translation>
    </message>
    <message>
        <source>Sel.: %1</source>
        <translation>Sel.: %1</translation>
    </message>
    <message>
        <source>Kart %1  </source>
        <translation>Kart %1  </translation>
    </message>
</context>
<context>
    <name>LapTableModel</name>
    <message>
        <source>Transp.</source>
        <translation>Transp.</translation>
    </message>
    <message>
        <source>Transponder</source>
        <translation>Transponder</translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Giro</source>
        <translation>Lap</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Velocita&apos;</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Velocita&apos; media in km/h</source>
        <translation>Average speed in km/h</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Categ.</source>
        <translation>Categ.</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Temp.</source>
        <translation>Temp.</translation>
    </message>
    <message>
        <source>Temperatura transponder</source>
        <translation>Transponder temperature</translation>
    </message>
    <message>
        <source>Tensione transponder</source>
        <translation>Transponder voltage</translation>
    </message>
    <message>
        <source>Tensione Batteria</source>
        <translation>Battery voltage</translation>
    </message>
    <message>
        <source>Transp</source>
        <translation>Transp</translation>
    </message>
    <message>
        <source>Categ</source>
        <translation>Categ</translation>
    </message>
    <message>
        <source>Temp</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>Interm1</source>
        <translation>Split1</translation>
    </message>
    <message>
        <source>Interm2</source>
        <translation>Split2</translation>
    </message>
    <message>
        <source>Interm3</source>
        <translation>Split3</translation>
    </message>
    <message>
        <source>Hits</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Strength</translation>
    </message>
    <message>
        <source>Volt</source>
        <translation>Volt</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Pit</source>
        <translation>Pit</translation>
    </message>
    <message>
        <source>transp</source>
        <translation>transp</translation>
    </message>
    <message>
        <source>Kart</source>
        <translation>Kart</translation>
    </message>
    <message>
        <source>Numero del kart che portava il transponder</source>
        <translation>Number of the kart that carried the transponder</translation>
    </message>
</context>
<context>
    <name>RaceMode</name>
    <message>
        <source>+%1 s</source>
        <translation>+%1 s</translation>
    </message>
    <message>
        <source>-1 giro</source>
        <translation>-1 lap</translation>
    </message>
    <message>
        <source>-%1 giri</source>
        <translation>-%1 laps</translation>
    </message>
    <message>
        <source>stop&amp;go</source>
        <translation>stop&amp;go</translation>
    </message>
    <message>
        <source>squalificato</source>
        <translation>disqualified</translation>
    </message>
</context>
<context>
    <name>RacePage</name>
    <message>
        <source>Errore nell&apos;azzeramento della gara!</source>
        <translation>Error during race reset!</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Start (F9)</source>
        <translation>Start (F9)</translation>
    </message>
    <message>
        <source>durata Minuti</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>durata Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>Chiudi dopo</source>
        <translation>Close after</translation>
    </message>
    <message>
        <source>Stampa Auto</source>
        <translation>Auto print</translation>
    </message>
    <message>
        <source>Anteprima</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Se gara finita</source>
        <translation>If race ended</translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Pos.</source>
        <translation>Pos.</translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation>Transp.</translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>T.Totale</source>
        <translation>T.Time</translation>
    </message>
    <message>
        <source>T.Giro</source>
        <translation>T. Lap</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Best</translation>
    </message>
    <message>
        <source>Categ.</source>
        <translation>Categ.</translation>
    </message>
    <message>
        <source>Hits</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Strength</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Confermi lo stop della gara in corso?</source>
        <translation>Confirm the stop of current race?</translation>
    </message>
    <message>
        <source>Nessun decoder sulla linea d&apos;arrivo: la gara non puo&apos; partire.</source>
        <translation>No decoder on the finish line: the race cannot start.</translation>
    </message>
    <message>
        <source>FINE!</source>
        <translation>END!</translation>
    </message>
    <message>
        <source>In Stop</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>Bandiera</source>
        <translation>Flag</translation>
    </message>
    <message>
        <source>Allo scadere</source>
        <translation>When time is up</translation>
    </message>
    <message>
        <source>Bandiera: raggiunti i minuti o i giri, ognuno finisce al passaggio successivo. Allo scadere: finiti i minuti la gara e&apos; chiusa per tutti.</source>
        <translation>Flag: once the minutes or the laps are reached, each racer finishes at his next crossing. When time is up: at the end of the minutes the race is over for everyone.</translation>
    </message>
    <message>
        <source>Arrivo</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Penalita&apos;...</source>
        <translation>Penalty...</translation>
    </message>
    <message>
        <source>Penalita&apos;</source>
        <translation>Penalty</translation>
    </message>
    <message>
        <source>Ora</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Togli penalita&apos;</source>
        <translation>Take back penalty</translation>
    </message>
    <message>
        <source>Giri da verificare</source>
        <translation>Laps to check</translation>
    </message>
    <message>
        <source>Giro</source>
        <translation>Lap</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Perche&apos;</source>
        <translation>Why</translation>
    </message>
    <message>
        <source>La penalita&apos; non e&apos; stata registrata!</source>
        <translation>The penalty was not stored!</translation>
    </message>
    <message>
        <source>La penalita&apos; non e&apos; stata tolta!</source>
        <translation>The penalty was not taken back!</translation>
    </message>
    <message>
        <source>sotto il minimo, non contato</source>
        <translation>under the minimum, not counted</translation>
    </message>
    <message>
        <source>sopra il massimo, non e&apos; best</source>
        <translation>over the maximum, no best lap</translation>
    </message>
    <message>
        <source>Bandiera: non ancora</source>
        <translation>Flag: not yet</translation>
    </message>
    <message>
        <source>Bandiera a scacchi: arrivati %1 di %2</source>
        <translation>Chequered flag: %1 of %2 finished</translation>
    </message>
    <message>
        <source>Risultati finali</source>
        <translation>Final results</translation>
    </message>
    <message>
        <source>Kart %1</source>
        <translation>Kart %1</translation>
    </message>
    <message>
        <source>Transp. %1</source>
        <translation>Transp. %1</translation>
    </message>
    <message>
        <source>Nessun concorrente selezionato!</source>
        <translation>No driver selected!</translation>
    </message>
    <message>
        <source>Concorrente</source>
        <translation>Racer</translation>
    </message>
    <message>
        <source>Kart %1 (%2)</source>
        <translation>Kart %1 (%2)</translation>
    </message>
</context>
<context>
    <name>RacePenaltyDialog</name>
    <message>
        <source>Penalita&apos;</source>
        <translation>Penalty</translation>
    </message>
    <message>
        <source>Tempo aggiunto</source>
        <translation>Added time</translation>
    </message>
    <message>
        <source>Giri tolti</source>
        <translation>Laps taken away</translation>
    </message>
    <message>
        <source>Stop &amp; go</source>
        <translation>Stop &amp; go</translation>
    </message>
    <message>
        <source>Squalifica</source>
        <translation>Disqualification</translation>
    </message>
    <message>
        <source>Secondi</source>
        <translation>Seconds</translation>
    </message>
    <message>
        <source>Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>obbligatorio</source>
        <translation>required</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Concorrente</source>
        <translation>Racer</translation>
    </message>
</context>
<context>
    <name>ReceiverPanel</name>
    <message>
        <source>Settaggio Sensibilità</source>
        <translation>Sensibility setting</translation>
    </message>
    <message>
        <source>Valore (0-1):</source>
        <translation>Value (0-1):</translation>
    </message>
    <message>
        <source>Settaggio Livello</source>
        <translation>Level setting</translation>
    </message>
    <message>
        <source>Noise:</source>
        <translation>Noise:</translation>
    </message>
    <message>
        <source>Input:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>Temp:</source>
        <translation>Temp:</translation>
    </message>
    <message>
        <source>Transp:</source>
        <translation>Transp:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Sat: %1</source>
        <translation>Sat: %1</translation>
    </message>
    <message>
        <source>Valore (1-5):</source>
        <translation>Value (1-5):</translation>
    </message>
</context>
<context>
    <name>ReportCaptions</name>
    <message>
        <source>Stampato il</source>
        <translation>Printed on</translation>
    </message>
    <message>
        <source>Foglio tempi</source>
        <translation>Lap sheet</translation>
    </message>
    <message>
        <source>Giri migliori</source>
        <translation>Best laps</translation>
    </message>
    <message>
        <source>Concorrenti di oggi</source>
        <translation>Today&apos;s drivers</translation>
    </message>
    <message>
        <source>Classifica gara</source>
        <translation>Race results</translation>
    </message>
    <message>
        <source>Pilota</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>Transponder</source>
        <translation>Transponder</translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation>Transp.</translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Pos.</source>
        <translation>Pos.</translation>
    </message>
    <message>
        <source>Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>Giro</source>
        <translation>Lap</translation>
    </message>
    <message>
        <source>Giro migliore</source>
        <translation>Best lap</translation>
    </message>
    <message>
        <source>Ora</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation>Lap time</translation>
    </message>
    <message>
        <source>Tempo totale</source>
        <translation>Total time</translation>
    </message>
    <message>
        <source>Distacco</source>
        <translation>Gap</translation>
    </message>
    <message>
        <source>Interm. 1</source>
        <translation>Split 1</translation>
    </message>
    <message>
        <source>Interm. 2</source>
        <translation>Split 2</translation>
    </message>
    <message>
        <source>Interm. 3</source>
        <translation>Split 3</translation>
    </message>
    <message>
        <source>In pista dalle</source>
        <translation>On track since</translation>
    </message>
    <message>
        <source>Soste ai box</source>
        <translation>Pit stops</translation>
    </message>
    <message>
        <source>Pit out</source>
        <translation>Pit out</translation>
    </message>
    <message>
        <source>Pit in</source>
        <translation>Pit in</translation>
    </message>
    <message>
        <source>Sosta</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Totale</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Sec.</source>
        <translation>Sec.</translation>
    </message>
    <message>
        <source>giro migliore · «cut» sotto il tempo minimo · «no» transponder disabilitato</source>
        <translation>best lap · «cut» under the minimum time · «no» transponder disabled</translation>
    </message>
    <message>
        <source>Risultati della sessione</source>
        <translation>Session results</translation>
    </message>
    <message>
        <source>Inizio</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Penalita&apos;</source>
        <translation>Penalty</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Squalificato</source>
        <translation>Disqualified</translation>
    </message>
    <message>
        <source>Kart</source>
        <translation>Kart</translation>
    </message>
</context>
<context>
    <name>ReportData</name>
    <message>
        <source>Tempi del: %1</source>
        <translation>Time of: %1</translation>
    </message>
    <message numerus="yes">
        <source>+%n giri</source>
        <translation>
            <numerusform>+%n lap</numerusform>
            <numerusform>+%n laps</numerusform>
        </translation>
    </message>
    <message>
        <source>+1 giro</source>
        <translation>+1 lap</translation>
    </message>
    <message>
        <source>Prove libere</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>Qualifica</source>
        <translation>Qualifying</translation>
    </message>
    <message>
        <source>Gara</source>
        <translation>Race</translation>
    </message>
</context>
<context>
    <name>ReportOutput</name>
    <message>
        <source>Nessuna stampante installata</source>
        <translation>No printer installed</translation>
    </message>
    <message>
        <source>Stampante non trovata: %1</source>
        <translation>Printer not found: %1</translation>
    </message>
    <message>
        <source>Stampante non valida: %1</source>
        <translation>Printer not valid: %1</translation>
    </message>
    <message>
        <source>Errore della stampante %1</source>
        <translation>Printer error %1</translation>
    </message>
</context>
<context>
    <name>ReportTemplate</name>
    <message>
        <source>riga %1</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>Il modello stampa un campo senza protezione HTML (%1): usare {{%2}}</source>
        <translation>The template prints a field without HTML escaping (%1): use {{%2}}</translation>
    </message>
    <message>
        <source>Tag non ammesso nel modello (%1): %2</source>
        <translation>Tag not allowed in the template (%1): %2</translation>
    </message>
    <message>
        <source>Campo sconosciuto nel modello (%1): %2</source>
        <translation>Unknown field in the template (%1): %2</translation>
    </message>
    <message>
        <source>Errore nel modello: %1</source>
        <translation>Template error: %1</translation>
    </message>
</context>
<context>
    <name>SchedulePage</name>
    <message>
        <source>da fare</source>
        <translation>to run</translation>
    </message>
    <message>
        <source>in attesa</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>in corso</source>
        <translation>running</translation>
    </message>
    <message>
        <source>bandiera a scacchi</source>
        <translation>chequered flag</translation>
    </message>
    <message>
        <source>finita</source>
        <translation>done</translation>
    </message>
    <message>
        <source>saltata</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>Avvia la prossima</source>
        <translation>Start the next</translation>
    </message>
    <message>
        <source>Avvia</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Ferma</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Salta</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Riapri</source>
        <translation>Reopen</translation>
    </message>
    <message>
        <source>Griglia</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Stampa risultati</source>
        <translation>Print results</translation>
    </message>
    <message>
        <source>Sessione</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Durata</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Partecipanti</source>
        <translation>Entrants</translation>
    </message>
    <message>
        <source>Avvio</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stato</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Minuti</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>Giri</source>
        <translation>Laps</translation>
    </message>
    <message>
        <source>tutti</source>
        <translation>all</translation>
    </message>
    <message>
        <source>I transponder che partecipano, separati da virgole; vuoto: tutti</source>
        <translation>The transponders taking part, separated by commas; empty: all</translation>
    </message>
    <message>
        <source>Parte da sola dopo la precedente</source>
        <translation>Starts by itself after the previous one</translation>
    </message>
    <message>
        <source>Pausa (s)</source>
        <translation>Pause (s)</translation>
    </message>
    <message>
        <source>Griglia dalla qualifica</source>
        <translation>Grid from qualifying</translation>
    </message>
    <message>
        <source>Quanti dei più veloci partono in ordine inverso (0: nessuno)</source>
        <translation>How many of the fastest start in reverse order (0: none)</translation>
    </message>
    <message>
        <source>Inverti i primi</source>
        <translation>Reverse the first</translation>
    </message>
    <message>
        <source>Aggiungi</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Applica</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Rimuovi</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Su</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Giù</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Pos.</source>
        <translation>Pos.</translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation>Transp.</translation>
    </message>
    <message>
        <source>Pilota</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>Giro migliore</source>
        <translation>Best lap</translation>
    </message>
    <message>
        <source>Tempo totale</source>
        <translation>Total time</translation>
    </message>
    <message>
        <source>Confermi la fine della sessione %1?</source>
        <translation>Confirm the end of session %1?</translation>
    </message>
    <message>
        <source>I risultati della sessione %1 saranno cancellati. Confermi?</source>
        <translation>The results of session %1 will be deleted. Confirm?</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message numerus="yes">
        <source>%n giri</source>
        <translation>
            <numerusform>%n lap</numerusform>
            <numerusform>%n laps</numerusform>
        </translation>
    </message>
    <message>
        <source>, inversa</source>
        <translation>, reversed</translation>
    </message>
    <message>
        <source>, primi %1 invertiti</source>
        <translation>, first %1 reversed</translation>
    </message>
    <message>
        <source>dopo %1 s</source>
        <translation>after %1 s</translation>
    </message>
    <message>
        <source>a mano</source>
        <translation>by hand</translation>
    </message>
    <message>
        <source>nessuna</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Nessuna sessione in programma</source>
        <translation>No session in the schedule</translation>
    </message>
    <message>
        <source>mancano %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>giro %1 di %2</source>
        <translation>lap %1 of %2</translation>
    </message>
    <message>
        <source>parte fra %1</source>
        <translation>starts in %1</translation>
    </message>
    <message>
        <source>poi: %1</source>
        <translation>then: %1</translation>
    </message>
    <message>
        <source>Partecipanti: solo numeri di transponder, separati da virgole.</source>
        <translation>Entrants: transponder numbers only, separated by commas.</translation>
    </message>
    <message>
        <source>Sessione %1</source>
        <translation>Session %1</translation>
    </message>
    <message>
        <source>Togliere la sessione %1 e i suoi risultati?</source>
        <translation>Remove session %1 and its results?</translation>
    </message>
</context>
<context>
    <name>ScheduleRunner</name>
    <message>
        <source>La sessione in corso non si può togliere.</source>
        <translation>The running session cannot be removed.</translation>
    </message>
    <message>
        <source>Il programma non è stato salvato:</source>
        <translation>The schedule was not saved:</translation>
    </message>
    <message>
        <source>Una sessione è già in corso.</source>
        <translation>A session is already running.</translation>
    </message>
    <message>
        <source>Nessuna sessione da avviare.</source>
        <translation>No session to start.</translation>
    </message>
    <message>
        <source>Manca il decoder del traguardo: la gara non può partire.</source>
        <translation>No finish-line decoder: the race cannot start.</translation>
    </message>
    <message>
        <source>I risultati della sessione %1 non sono stati salvati:</source>
        <translation>The results of session %1 were not saved:</translation>
    </message>
    <message>
        <source>La gara %1 non ha una qualifica da cui fare la griglia.</source>
        <translation>Race %1 has no qualifying to build its grid from.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Impostazioni non salvate: impossibile scrivere %1</source>
        <translation>Settings not saved: cannot write %1</translation>
    </message>
    <message>
        <source>Password %1 non salvata in %2</source>
        <translation>Password %1 not saved in %2</translation>
    </message>
</context>
<context>
    <name>Station</name>
    <message>
        <source>&quot;%1&quot; è già in esecuzione.</source>
        <translation>&quot;%1&quot; is already running.</translation>
    </message>
    <message>
        <source>errore sconosciuto</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>Vortak Kestrino non può partire:
%1</source>
        <translation>Vortak Kestrino cannot start:
%1</translation>
    </message>
    <message>
        <source>I dettagli sono nel registro:
%1</source>
        <translation>The details are in the log:
%1</translation>
    </message>
</context>
<context>
    <name>StationRuntime</name>
    <message>
        <source>Porta transponder %1</source>
        <translation>Transponder %1 port</translation>
    </message>
</context>
<context>
    <name>TDLG_pitMan</name>
    <message>
        <source>Inserimento orario Pit</source>
        <translation>Pit time entry</translation>
    </message>
    <message>
        <source>Orario</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>TDataB</name>
    <message>
        <source>Confermi la cancellazione dell&apos;indirizzo del DBServer?</source>
        <translation>Confirm deletion of DBServer address?</translation>
    </message>
    <message>
        <source>Il programma ripartira&apos; con il DB locale.</source>
        <translation>The program will resume with the local DB.</translation>
    </message>
    <message>
        <source>Impostazione &quot;istanza&quot; non valida: %1 (il numero di istanza va da 0 in su).</source>
        <translation>Setting &quot;istanza&quot; not valid: %1 (the instance number starts at 0).</translation>
    </message>
    <message>
        <source>Percorso archivio piloti non valido!</source>
        <translation>Drivers archive path not valid!</translation>
    </message>
    <message>
        <source>Errore nell&apos;apertura del database concorrenti!</source>
        <translation>Error opening drivers database!</translation>
    </message>
</context>
<context>
    <name>TFormCancella</name>
    <message>
        <source>Cancellazione giri</source>
        <translation>Lap deletion</translation>
    </message>
    <message>
        <source>Canc. fino al...</source>
        <translation>Del. up to...</translation>
    </message>
    <message>
        <source>Canc. solo il...</source>
        <translation>Del. only on...</translation>
    </message>
    <message>
        <source>Cancellare tutti i giri fino al </source>
        <translation>Delete all laps up to </translation>
    </message>
    <message>
        <source>Cancellare tutti i giri in data </source>
        <translation>Delete all laps of the day </translation>
    </message>
    <message>
        <source>Errore durante la cancellazione!</source>
        <translation>Error while deleting!</translation>
    </message>
</context>
<context>
    <name>TFormImposta</name>
    <message>
        <source>Compatibile no timer</source>
        <translation>Compatible no timer</translation>
    </message>
    <message>
        <source>Porta 1 Traguardo</source>
        <translation>Port 1 Finish line</translation>
    </message>
    <message>
        <source>Porta 2 Intermedio 1</source>
        <translation>Port 2 Intermediate 1</translation>
    </message>
    <message>
        <source>Porta 3 Intermedio 2</source>
        <translation>Port 3 Intermediate 2</translation>
    </message>
    <message>
        <source>Porta 4 Pit IN</source>
        <translation>Port 4 Pit IN</translation>
    </message>
    <message>
        <source>Porta 5 Pit OUT</source>
        <translation>Port 5 Pit OUT</translation>
    </message>
    <message>
        <source>Impostazioni programma</source>
        <translation>Parameters setup</translation>
    </message>
    <message>
        <source>Tipo Decoder</source>
        <translation>Decoder type</translation>
    </message>
    <message>
        <source>Scegliere la porta o inserire l&apos;indirizzo IP in formato x.x.x.x</source>
        <translation>Choose the port or enter the IP address in x.x.x.x format</translation>
    </message>
    <message>
        <source>Nome del Decoder se di tipo X2</source>
        <translation>Name of the Decoder if type X2</translation>
    </message>
    <message>
        <source>Stampante</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Stampante Termica</source>
        <translation>Thermal printer</translation>
    </message>
    <message>
        <source>Stampante Gara</source>
        <translation>Race printer</translation>
    </message>
    <message>
        <source>Percorso Archivio Piloti</source>
        <translation>Drivers archive path</translation>
    </message>
    <message>
        <source>Percorso dell&apos;archivio piloti di Vortak per il collegamento del transponder con il nome del concorrente.
&quot;Default&quot; per usare il percorso di  Vortak5</source>
        <translation>Vortak drivers archive Path to link the transponder with the name of the driver.
&quot;Default&quot; to use the Vortak5 path</translation>
    </message>
    <message>
        <source>Attiva</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Indirizzo Server Dati</source>
        <translation>Address Data Server</translation>
    </message>
    <message>
        <source>Indirizzo del server di Vortak per il collegamento del transponder con il nome del concorrente</source>
        <translation>Vortak server address for link transponder with the name of the driver</translation>
    </message>
    <message>
        <source>Percorso Stampe</source>
        <translation>Path Prints</translation>
    </message>
    <message>
        <source>Tasto destro per editare il layout</source>
        <translation>Right-click to edit layout</translation>
    </message>
    <message>
        <source>Personalizza stampa Giri</source>
        <translation>Customize printing Laps</translation>
    </message>
    <message>
        <source>Personalizza stampa Giri Termica</source>
        <translation>Customize printing Laps Thermal</translation>
    </message>
    <message>
        <source>Personalizza stampa Gara</source>
        <translation>Customize printing Race</translation>
    </message>
    <message>
        <source>Personalizza stampa tempi Migliori</source>
        <translation>Customize printing Best Laps</translation>
    </message>
    <message>
        <source>Personalizza stampa Oggi</source>
        <translation>Customize printing Today</translation>
    </message>
    <message>
        <source>Indirizzo programma Master</source>
        <translation>Address Master program</translation>
    </message>
    <message>
        <source>Indirizzo IP del programma master in caso di funzionamento Client/Server</source>
        <translation>IP address of the master program for Client / Server operation</translation>
    </message>
    <message>
        <source>Tempo minimo</source>
        <translation>Minimum time</translation>
    </message>
    <message>
        <source>(sec) Tempo minimo sotto il quale il tempo non viene segnato</source>
        <translation>(Sec) Minimum time at which time is not counted</translation>
    </message>
    <message>
        <source>Lunghezza m.</source>
        <translation>Length m.</translation>
    </message>
    <message>
        <source>Lunghezza in metri del circuito</source>
        <translation>Length in meters of the track</translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Istanza</source>
        <translation>Instance</translation>
    </message>
    <message>
        <source>N. di istanza sul server nel caso di attivazioni multiple</source>
        <translation>Instance n. of the server in case of multiple programs</translation>
    </message>
    <message>
        <source>Porta scanner:</source>
        <translation>Scanner port:</translation>
    </message>
    <message>
        <source>Configura Porta Scanner</source>
        <translation>Scanner port setting</translation>
    </message>
    <message>
        <source>Tasto destro per cancellare la porta</source>
        <translation>Right-click to delete the port</translation>
    </message>
    <message>
        <source>Password Server Dati</source>
        <translation>Server password</translation>
    </message>
    <message>
        <source>Password X2</source>
        <translation>X2 password</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;Ok</translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Confermi l&apos;azzeramento della porta?</source>
        <translation>Confirm reset the port?</translation>
    </message>
    <message>
        <source>indirizzo mancante</source>
        <translation>address missing</translation>
    </message>
    <message>
        <source>porta di rete non valida (1-65535)</source>
        <translation>network port not valid (1-65535)</translation>
    </message>
    <message>
        <source>indirizzo non valido</source>
        <translation>address not valid</translation>
    </message>
    <message>
        <source>il dispositivo %1 non esiste</source>
        <translation>the device %1 does not exist</translation>
    </message>
    <message>
        <source>la porta %1 non esiste</source>
        <translation>port %1 does not exist</translation>
    </message>
    <message>
        <source>Archivio locale o su server</source>
        <translation>Local database or data server</translation>
    </message>
    <message>
        <source>Riavviare il programma per attivare le nuove impostazioni:</source>
        <translation>Restart the program to activate the new settings:</translation>
    </message>
    <message>
        <source>Personalizza stampa Sessione</source>
        <translation>Customize printing Session</translation>
    </message>
    <message>
        <source>Annunci vocali</source>
        <translation>Voice announcements</translation>
    </message>
    <message>
        <source>Annuncia il miglior giro del giorno, l&apos;ultimo giro, il vincitore e il podio</source>
        <translation>Announces the best lap of the day, the last lap, the winner and the podium</translation>
    </message>
    <message>
        <source>Kart senza voce</source>
        <translation>Karts not announced</translation>
    </message>
    <message>
        <source>Numeri dei kart (o dei transponder) da non annunciare, separati da virgole</source>
        <translation>Numbers of the karts (or transponders) not to announce, separated by commas</translation>
    </message>
    <message>
        <source>Foglio a ogni pilota a fine sessione</source>
        <translation>Every driver&apos;s sheet at a session&apos;s end</translation>
    </message>
    <message>
        <source>Sulla stampante termica, alla fine di ogni gara</source>
        <translation>On the thermal printer, at the end of every race</translation>
    </message>
    <message>
        <source>Tempo massimo</source>
        <translation>Maximum time</translation>
    </message>
    <message>
        <source>(sec) Un giro di gara piu&apos; lungo conta ma non e&apos; giro migliore ed e&apos; da verificare; 0 = nessun massimo</source>
        <translation>(sec) A longer race lap counts but is no best lap and is to be checked; 0 = no maximum</translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <source>Esporta giri di oggi (CSV)...</source>
        <translation>Export today&apos;s laps (CSV)...</translation>
    </message>
    <message>
        <source>Esporta migliori di oggi (CSV)...</source>
        <translation>Export today&apos;s best laps (CSV)...</translation>
    </message>
    <message>
        <source>Esporta risultati gara (CSV)...</source>
        <translation>Export race results (CSV)...</translation>
    </message>
    <message>
        <source>Gara</source>
        <translation>Race</translation>
    </message>
    <message>
        <source>Cancella</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Cerca</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Solo Iscritti</source>
        <translation>Only in race</translation>
    </message>
    <message>
        <source>Visualizza i tempi solo se confermati in gara</source>
        <translation>Show the times only when confirmed in the race</translation>
    </message>
    <message>
        <source>Configura</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>Errore archivio: %1</source>
        <translation>Store error: %1</translation>
    </message>
    <message>
        <source>Archivio non raggiungibile: i giri non vengono salvati</source>
        <translation>Store not reachable: the laps are not saved</translation>
    </message>
    <message>
        <source>Verificare il percorso degli archivi</source>
        <translation>Check archive path</translation>
    </message>
    <message>
        <source>Versione: %1  Build: %2</source>
        <translation>Version: %1  Build: %2</translation>
    </message>
    <message>
        <source>Confermi l&apos;uscita dal programma?</source>
        <translation>Confirm program exit?</translation>
    </message>
    <message>
        <source> - Client</source>
        <translation> - Client</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Laps: %1</source>
        <translation>Laps: %1</translation>
    </message>
    <message>
        <source>Nw: %1</source>
        <translation>Nw: %1</translation>
    </message>
    <message>
        <source>Impossibile salvare %1: %2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>Archivio di nuovo raggiungibile: %1 giri tenuti in locale da trasferire</source>
        <translation>Server back: %1 laps kept locally still to transfer</translation>
    </message>
    <message>
        <source>Archivio non raggiungibile: %1 giri tenuti in locale</source>
        <translation>Server lost: %1 laps kept locally</translation>
    </message>
    <message>
        <source>Archivio non raggiungibile: i giri vengono tenuti in locale</source>
        <translation>Server lost: the laps are kept locally</translation>
    </message>
    <message>
        <source>Feed giri spento: addrFeed non è un indirizzo</source>
        <translation>Lap feed off: addrFeed is not an address</translation>
    </message>
    <message>
        <source>Feed giri spento: %1 non disponibile (%2)</source>
        <translation>Lap feed off: %1 not available (%2)</translation>
    </message>
    <message>
        <source>Programma</source>
        <translation>Schedule</translation>
    </message>
    <message>
        <source>&amp;Web</source>
        <translation>&amp;Web</translation>
    </message>
    <message>
        <source>Pagine web spente (impostazione addrWeb)</source>
        <translation>Web pages off (setting addrWeb)</translation>
    </message>
    <message>
        <source>Tabellone per la TV: %1</source>
        <translation>Board for the TV: %1</translation>
    </message>
    <message>
        <source>Copia l&apos;indirizzo del tabellone</source>
        <translation>Copy the board&apos;s address</translation>
    </message>
    <message>
        <source>Pagine per i telefoni: %1</source>
        <translation>Pages for phones: %1</translation>
    </message>
    <message>
        <source>Archivio non risponde: i giri attendono di essere salvati</source>
        <translation>Database not answering: the laps wait to be stored</translation>
    </message>
    <message>
        <source>&amp;Kart</source>
        <translation>&amp;Kart</translation>
    </message>
    <message>
        <source>Kart e transponder...</source>
        <translation>Karts and transponders...</translation>
    </message>
</context>
<context>
    <name>TFormStampa</name>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Inserimento Dati</source>
        <translation>Data entry</translation>
    </message>
    <message>
        <source>Cognome del pilota?</source>
        <translation>Driver&apos;s last name?</translation>
    </message>
    <message>
        <source>Salva come PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>Documenti PDF (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>Tutti i giri</source>
        <translation>All laps</translation>
    </message>
    <message>
        <source>solo Non stampati</source>
        <translation>only Not printed</translation>
    </message>
    <message>
        <source>Ordinamento</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>giro migliore</source>
        <translation>best lap</translation>
    </message>
    <message>
        <source>dal + vecchio</source>
        <translation>oldest first</translation>
    </message>
    <message>
        <source>dal + recente</source>
        <translation>newest first</translation>
    </message>
    <message>
        <source>Anteprima</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Modulo Continuo</source>
        <translation>Continuous form</translation>
    </message>
    <message>
        <source>&amp;Stampa</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Salva PDF...</source>
        <translation>Save PDF...</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nessun concorrente selezionato!</source>
        <translation>No driver selected!</translation>
    </message>
    <message>
        <source>Errore nella preparazione della stampa!</source>
        <translation>Error in printing preparation!</translation>
    </message>
    <message>
        <source>Errore nella stampa della gara!</source>
        <translation>Error in printing race!</translation>
    </message>
    <message>
        <source>Non ci sono giri da stampare!</source>
        <translation>There are no laps to print!</translation>
    </message>
    <message>
        <source>Non ci sono concorrenti da stampare!</source>
        <translation>There are no drivers to print!</translation>
    </message>
    <message>
        <source>concorrenti di oggi</source>
        <translation>today&apos;s drivers</translation>
    </message>
</context>
<context>
    <name>TemplateDesigner</name>
    <message>
        <source>Modello di stampa: %1</source>
        <translation>Report template: %1</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Originale</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Riporta il modello a quello fornito con il programma</source>
        <translation>Brings the template back to the one supplied with the program</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Il modello non è stato salvato in %1:
%2</source>
        <translation>The template was not saved in %1:
%2</translation>
    </message>
</context>
<context>
    <name>TfStartApp</name>
    <message>
        <source>Cronometraggio giri liberi</source>
        <translation>Free practice lap timing</translation>
    </message>
</context>
</TS>
