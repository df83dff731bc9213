#pragma once
// The window's "File" menu: the day's laps, the best laps and the race
// results saved as CSV, the same files the web pages offer for download.

class OperatorPrompts;
class QMenuBar;
class QWidget;
class StationRuntime;

void AddCsvExport(QMenuBar *menus, StationRuntime &runtime, OperatorPrompts &prompts, QWidget *window);
