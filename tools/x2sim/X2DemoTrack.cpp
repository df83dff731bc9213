/*
 * A worker thread polls the server clock with a 50 ms sleep between turns and reports loop
 * crossings that have fallen due, at most one per kart per turn. The constructor adds loops and
 * transponders before starting the thread, because Run refers to them by name and number. The
 * fixed random seed gives the karts the same paces on each run.
 */
#include "x2sim/X2DemoTrack.h"

#include <QRandomGenerator>

#include <chrono>
#include <vector>

namespace {
constexpr int FirstTransponder = 101;
constexpr int64_t StatusEveryMicros = 10000000;

struct Kart {
    int transponder = 0;
    int64_t lapMicros = 0; // this kart's pace
    int64_t lapStart = 0;  // server time its lap began
    int lap = 0;
    int next = 0;          // index of the next loop of the lap
};

// Where each loop lies on a lap, as a share of it.
struct Crossing {
    const char *loop;
    double at;
};
constexpr Crossing Lap[] = {{"I1", 1.0 / 3}, {"I2", 2.0 / 3}, {"SF", 1.0}};
// PO lies past 1.0, so a pit lap runs long: at a 30 s pace it falls due at 31.5 s, and the next
// lap counts from there.
constexpr Crossing PitLap[] = {{"I1", 1.0 / 3}, {"I2", 2.0 / 3}, {"PI", 0.9}, {"PO", 1.05}};
} // namespace

X2DemoTrack::X2DemoTrack(SimulatedX2System &system, int karts) : System(system)
{
    for (const char *loop : {"SF", "I1", "I2", "PI", "PO"})
        System.AddLoop(loop);
    for (int k = 0; k < karts; ++k)
        System.AddTransponder(FirstTransponder + k);
    Worker = std::thread([this, karts] { Run(karts); });
}

X2DemoTrack::~X2DemoTrack()
{
    // Must precede the join, which waits out the current turn, sleep included.
    Stopping = true;
    Worker.join();
}

void X2DemoTrack::Run(int karts)
{
    QRandomGenerator random(20061);
    std::vector<Kart> field;
    const int64_t start = System.Now();
    for (int k = 0; k < karts; ++k)
        field.push_back({FirstTransponder + k, 30000000 + random.bounded(8000000), start - k * 1500000, 0, 0});
    int64_t lastStatus = 0;
    while (!Stopping) {
        const int64_t now = System.Now();
        for (Kart &kart : field) {
            const bool pits = kart.lap % 5 == 4;
            const Crossing &c = pits ? PitLap[kart.next] : Lap[kart.next];
            const int64_t due = kart.lapStart + int64_t(c.at * double(kart.lapMicros));
            if (due > now)
                continue;
            // Stamped with the computed time, not the poll time, so polling delay never adds up in
            // the lap times.
            System.Pass(c.loop, kart.transponder, due, uint16_t(3 + random.bounded(20)),
                        int16_t(-6000 - random.bounded(2000)));
            const int crossings = pits ? int(std::size(PitLap)) : int(std::size(Lap));
            if (++kart.next == crossings) {
                kart.next = 0;
                kart.lapStart = due;
                ++kart.lap;
            }
        }
        if (now - lastStatus >= StatusEveryMicros) {
            for (const char *loop : {"SF", "I1", "I2", "PI", "PO"})
                System.ReportStatus(x2::EventInsert, {System.LoopId(loop), 124, 21, -70.0f});
            lastStatus = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
