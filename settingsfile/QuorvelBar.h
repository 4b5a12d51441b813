#pragma once
// Quorvel's level bar as the tweak library, and the simulator that plays its
// days, both know it: how often it samples the battery, and how far the
// charge must move before the bar takes the new reading and is drawn again.

namespace QuorvelBar {

// Seconds between two samples, from when the bar is made.
inline constexpr double samplingInterval = 300.0;
// A reading replaces the last one only when it differs by more than this fraction.
inline constexpr double redrawThreshold = 0.01;

}  // namespace QuorvelBar
