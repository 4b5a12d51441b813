#pragma once
// Room sim/day: the day's record and its picture: what the battery truly did
// over device time beside what each process's level bar sampled and showed
// (DayRecord, this file), the recorder that keeps it from what the hosts tell
// (DayRecorder), and the chart drawn from it as SVG and PNG (DayChart). It
// uses sim/device (the battery model, the wall clock) and Cairo and Pango; no
// other room. The live device keeps a recorder as it runs, for the page's Day
// panel, and `quorvel-sim day` writes the chart of a replayed day.

#include <string>
#include <vector>

#include "BatteryModel.h"
#include "WallClock.h"

// What a day on the device looked like, over device time (seconds): the
// battery's true charge, the spans in which it charged and in which the device
// was locked, and in each process the level bar's life, its samples and its
// repaints, as the bar itself knew them. The chart of the day (DayChart) is
// drawn from it.
struct DayRecord {
    struct ChargePoint {
        double time = 0;
        double percent = 0;  // of the maximum
    };
    struct Span {
        double begin = 0, end = 0;
    };
    // A run of the bar's sampling timer: the bar's lastReading after it, the
    // new reading when it was accepted and the one before when it was dropped
    // (a fraction; -1 when reading the battery failed).
    struct Sample {
        double time = 0;
        double reading = 0;
    };
    // A drawing of the bar: the reading it showed and how wide the painted part was, in points.
    struct Repaint {
        double time = 0;
        double reading = 0;
        double width = 0;
    };
    struct BarLife {
        std::string process;  // SpringBoard, Preferences
        std::vector<Sample> samples;
        std::vector<Repaint> repaints;
    };

    WallClock clock;                  // the time of day of each device time
    double begin = 0, end = 0;        // the device times the day covers
    std::vector<ChargePoint> charge;  // in time order; two points at one time where the charge jumps
    std::vector<Span> charging;       // in time order, apart from each other
    std::vector<Span> locked;         // the device asleep, its screen dark; in time order
    std::vector<BarLife> bars;

    // Appends the model's charge from `from` to `to`: a point where each of its
    // segments begins and ends (the charge is linear between them), and a
    // charging span wherever it is charging.
    void recordBattery(const BatteryModel& model, double from, double to);
    // A point of the true charge; the same point twice in a row (to a billionth of a percent) is kept once.
    void addCharge(double time, double percent);
    // Charging from `from` to `to`; joins the last span when it reaches `from`.
    void addCharging(double from, double to);
    // The bar of a process, made empty the first time it is asked for.
    BarLife& bar(const std::string& process);
};
