<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="it_IT">
<context>
    <name>LapChart</name>
    <message>
        <source>Giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migliore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Giro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Giri del %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LapMenus</name>
    <message>
        <source>Disabilita</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abilita</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancella Giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserimento Nome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserimento Pit IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserimento Pit OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancellazione Pit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Riabilita</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Riabilita Tutti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi la disabilitazione del n.: %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi la riabilitazione del n.: %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi la riabilitazione di TUTTI i transponder?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancellare tutti i giri del n.: %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transponder: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome e Nome concorrente?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Concorrente già inserito! Continuare?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi l&apos;inserimento di un Pit %1 alle ore: %2?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore inserimento dati Pit!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi la cancellazione del Pit %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cerca</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N. transponder / Cognome?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transponder non trovato</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome non trovato</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LapPages</name>
    <message>
        <source>Tutti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pilota</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oggi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migliori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabilitati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aggiorna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LapTableModel</name>
    <message>
        <source>Transp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transponder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Giro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocita&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocita&apos; media in km/h</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Categ.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Categoria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperatura transponder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tensione transponder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tensione Batteria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Categ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temp</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Impossibile salvare %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RacePage</name>
    <message>
        <source>Errore nell&apos;azzeramento della gara!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start (F9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>durata Minuti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>durata Giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chiudi dopo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampa Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anteprima</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se gara finita</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T.Totale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T.Giro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Categ.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Battery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi lo stop della gara in corso?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nessun decoder sulla linea d&apos;arrivo: la gara non puo&apos; partire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FINE!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In Stop</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiverPanel</name>
    <message>
        <source>Settaggio Sensibilità</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valore (0-1):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settaggio Livello</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportData</name>
    <message>
        <source>Tempi del: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>+%n giri</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Impostazioni non salvate: impossibile scrivere %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password %1 non salvata in %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StationRuntime</name>
    <message>
        <source>Porta transponder %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TDLG_pitMan</name>
    <message>
        <source>Inserimento orario Pit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orario</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TDataB</name>
    <message>
        <source>Confermi la cancellazione dell&apos;indirizzo del DBServer?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Il programma ripartira&apos; con il DB locale.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impostazione &quot;istanza&quot; non valida: %1 (il numero di istanza va da 0 in su).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percorso archivio piloti non valido!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore nell&apos;apertura del database concorrenti!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormCancella</name>
    <message>
        <source>Cancellazione giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canc. fino al...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canc. solo il...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancellare tutti i giri fino al </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancellare tutti i giri in data </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore durante la cancellazione!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormImposta</name>
    <message>
        <source>Compatibile no timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta 1 Traguardo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta 2 Intermedio 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta 3 Intermedio 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta 4 Pit IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta 5 Pit OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impostazioni programma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tipo Decoder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scegliere la porta o inserire l&apos;indirizzo IP in formato x.x.x.x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nome del Decoder se di tipo X2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampante Termica</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampante Gara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percorso Archivio Piloti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percorso dell&apos;archivio piloti di Vortak per il collegamento del transponder con il nome del concorrente.
&quot;Default&quot; per usare il percorso di  Vortak5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attiva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indirizzo Server Dati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indirizzo del server di Vortak per il collegamento del transponder con il nome del concorrente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percorso Stampe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tasto destro per editare il layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personalizza stampa Giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personalizza stampa Giri Termica</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personalizza stampa Gara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personalizza stampa tempi Migliori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personalizza stampa Oggi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indirizzo programma Master</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indirizzo IP del programma master in caso di funzionamento Client/Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo minimo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(sec) Tempo minimo sotto il quale il tempo non viene segnato</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lunghezza m.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lunghezza in metri del circuito</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lingua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Istanza</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N. di istanza sul server nel caso di attivazioni multiple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Porta scanner:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configura Porta Scanner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tasto destro per cancellare la porta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password Server Dati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password X2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conferma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi l&apos;azzeramento della porta?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Riavviare il programma per attivare il nuovo percorso</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormMain</name>
    <message>
        <source>Esporta giri di oggi (CSV)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esporta migliori di oggi (CSV)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Esporta risultati gara (CSV)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stampa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancella</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cerca</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solo Iscritti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visualizza i tempi solo se confermati in gara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configura</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memoria transponder piena!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore archivio: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archivio non raggiungibile: i giri non vengono salvati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verificare il percorso degli archivi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Versione: %1  Build: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confermi l&apos;uscita dal programma?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TFormStampa</name>
    <message>
        <source>Stampa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inserimento Dati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cognome del pilota?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salva come PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documenti PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tutti i giri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>solo Non stampati</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ordinamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>giro migliore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dal + vecchio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dal + recente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anteprima</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modulo Continuo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Stampa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salva PDF...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nessun concorrente selezionato!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore nella preparazione della stampa!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errore nella stampa della gara!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TemplateDesigner</name>
    <message>
        <source>Modello di stampa: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salva</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Originale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Riporta il modello a quello fornito con il programma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Il modello non è stato salvato in %1:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfStartApp</name>
    <message>
        <source>Cronometraggio giri liberi</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
