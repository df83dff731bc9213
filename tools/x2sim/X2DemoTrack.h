#pragma once
// Karts lapping an X2 system of the simulation, for demonstrations: the
// finish line SF, the splits I1 and I2 a third and two thirds round, and
// every fifth lap through the pits (PI, PO) instead. Loop status every 10 s.

#include "x2sim/SimulatedX2.h"

#include <atomic>
#include <thread>

class X2DemoTrack {
public:
    // Starts at once; the karts stop when the track is destroyed.
    X2DemoTrack(SimulatedX2System &system, int karts);
    ~X2DemoTrack();
    X2DemoTrack(const X2DemoTrack &) = delete;
    X2DemoTrack &operator=(const X2DemoTrack &) = delete;

private:
    void Run(int karts);

    SimulatedX2System &System;
    std::atomic<bool> Stopping{false};
    std::thread Worker;
};
