/*
 * Turns each ask for an update or a PNG into a job, which one worker task fills while later asks
 * for the same thing wait in its list. request answers from a kept result, joins a running
 * encoding or starts one; finished stores the result back on the loop and calls those waiting.
 * Jobs need no lock, because the worker hands its result over through a task posted to the loop.
 */
#include "ScreenEncoder.h"

#include "LiveDevice.h"
#include "PngEncoder.h"
#include "ScreenUpdateMessage.h"

ScreenEncoder::ScreenEncoder(const LiveDevice& device, Post offLoop, Post onLoop)
    : device_(device), offLoop_(std::move(offLoop)), onLoop_(std::move(onLoop)) {}

void ScreenEncoder::update(std::uint64_t since, UpdateDone done) {
    const std::uint64_t now = device_.screenSequence();
    if (since == now) {
        done(nullptr, now);
        return;
    }
    // Must come before updates_[since]: a fresh Job is idle at sequence 0, so the sweep could
    // erase it.
    forgetOld(now);
    request(updates_[since], std::move(done), [this, since] {
        ScreenUpdate update = device_.screenUpdate(since);
        if (update.tiles.empty()) return std::pair<std::uint64_t, Bytes>(update.sequence, nullptr);
        return std::pair(update.sequence, std::make_shared<const std::string>(ScreenUpdateMessage::encode(update)));
    });
}

void ScreenEncoder::png(PngDone done) {
    request(png_, [done = std::move(done)](Bytes png, std::uint64_t) { done(std::move(png)); }, [this] {
        const ScreenPicture picture = device_.screenPicture();
        Bytes png;
        if (picture.image) {
            std::string bytes = PngEncoder::encode(picture.image.get());
            if (!bytes.empty()) png = std::make_shared<const std::string>(std::move(bytes));
        }
        return std::pair(picture.sequence, png);
    });
}

void ScreenEncoder::request(Job& job, UpdateDone done, Work work) {
    // A null result is not reused: the work runs again for the next caller.
    if (job.done && job.sequence == device_.screenSequence() && job.bytes) {
        done(job.bytes, job.sequence);
        return;
    }
    job.waiting.push_back(std::move(done));
    // Whoever joins here gets the sequence the running work read, which may already be behind the
    // screen.
    if (job.running) return;
    job.running = true;
    job.done = false;
    // The job stays where it is (a map keeps its elements in place) until it finished.
    offLoop_([this, &job, work = std::move(work)] {
        auto result = work();
        onLoop_([this, &job, result] { finished(job, result.first, result.second); });
    });
}

void ScreenEncoder::finished(Job& job, std::uint64_t sequence, Bytes bytes) {
    job.running = false;
    job.done = true;
    job.sequence = sequence;
    job.bytes = bytes;
    // The list is emptied first, as a callback may call update again, which can add to this job or
    // erase it; from here on the loop uses its own copies.
    for (auto& done : std::exchange(job.waiting, {})) done(bytes, sequence);
}

void ScreenEncoder::forgetOld(std::uint64_t now) {
    // A running job stays, since its task holds a reference to it.
    std::erase_if(updates_, [now](const auto& entry) {
        const Job& job = entry.second;
        return !job.running && job.waiting.empty() && job.sequence != now;
    });
}
