// UPower charge histories of any content, read as a replay reads them. Each
// either gets one error, on one line, naming the file; or it reads as lines in
// time order with charges from 0 to 100, whose charge at any time is in range,
// and a replay of it says what battery files can say, with changes that move on.
// Half the inputs are taken as raw text; the other half make a history line by
// line (times close together or far apart, jumps, markers), so that most of
// them read and the replay gets exercised.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "BatteryHistory.h"
#include "BatteryModel.h"
#include "Device.h"

namespace {

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void checkPiece(const BatteryHistory& history, double time) {
    const auto piece = history.pieceAt(time);
    check(std::isfinite(piece.percent) && piece.percent >= -1e-9 && piece.percent <= 100 + 1e-9,
          "the charge is a percentage");
    check(std::isfinite(piece.slope), "the charge moves at a finite rate");
    check(piece.end > time, "a piece ends after the time asked for");
}

// A replay from the recording's first line, walked change by change.
void checkReplay(const std::shared_ptr<const BatteryHistory>& history, long long maximum, long long step) {
    const auto model = BatteryModel::replay({0, {0, maximum, BatteryStatus::unknown}}, history, double(history->firstTime()));
    double time = 0;
    for (int changes = 0; changes < 200 && std::isfinite(time); ++changes) {
        const auto reading = model.at(time);
        check(reading.current >= 0 && reading.current <= maximum, "the charge is within the battery");
        check(reading.maximum == maximum, "the maximum holds");
        check(batteryStatusNamed(batteryStatusName(reading.status)) == reading.status, "a status the kernel has");
        const double next = model.nextChange(time, step);
        check(next > time, "the next change comes later");
        if (std::isfinite(next)) check(model.at(next) != reading, "something changed at the next change");
        time = next;
    }
}

constexpr const char* states[] = {"charging",          "discharging", "fully-charged", "pending-charge",
                                  "pending-discharge", "empty",       "unknown"};

std::string madeHistory(FuzzedDataProvider& input) {
    std::string text;
    long long time = input.ConsumeIntegralInRange<long long>(0, 4294967295LL);
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
            time += input.ConsumeIntegralInRange<long long>(0, 100000);
            break;
        case 1:
            break;  // the same second again
        default:
            time += input.ConsumeIntegralInRange<long long>(0, 200);
        }
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.3f", input.ConsumeIntegralInRange(0, 100000) / 1000.0);
        text += std::to_string(time) + "\t" + percent + "\t" + input.PickValueInArray(states) + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // Its last byte decides: even (a text file's last newline) takes the rest as raw text.
    const bool raw = !input.ConsumeBool();
    const std::string text = raw ? input.ConsumeRemainingBytesAsString() : madeHistory(input);
    std::shared_ptr<const BatteryHistory> history;
    try {
        history = std::make_shared<const BatteryHistory>(BatteryHistory::parse(text, "history-charge-fuzz.dat"));
    } catch (const BatteryHistory::Error& error) {
        const std::string message = error.what();
        check(message.rfind("history-charge-fuzz.dat:", 0) == 0, "an error names the file");
        check(message.find('\n') == std::string::npos, "an error is one line");
        return 0;
    }
    const auto& lines = history->lines();
    check(!lines.empty() && lines.size() <= BatteryHistory::maximumLines, "lines within the limit");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        check(lines[i].percent >= 0 && lines[i].percent <= 100, "a line's charge is a percentage");
        check(i == 0 || lines[i].time >= lines[i - 1].time, "times never go backwards");
        checkPiece(*history, double(lines[i].time));
        checkPiece(*history, double(lines[i].time) + 0.5);
    }
    checkPiece(*history, double(history->firstTime()) - 1);
    checkReplay(history, 100, 1);
    checkReplay(history, 100000, 1);
    checkReplay(history, 2147483647, 4000);
    return 0;
}
