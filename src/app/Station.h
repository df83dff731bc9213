#pragma once
// The process: start-up in its fixed order, the message loop, the shutdown.
int RunStation(int argc, char *argv[]);
