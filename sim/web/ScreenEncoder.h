#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LiveDevice;

// Encodes what the screen's watchers ask for once, however many ask at the
// same time: a screen update from a sequence they have (see
// ScreenUpdateMessage), and the whole screen as PNG. It lives on the event
// loop: every call and every callback happens there; the encoding itself runs
// off the loop, so a large screen never holds up a connection.
class ScreenEncoder {
public:
    using Task = std::function<void()>;
    using Post = std::function<void(Task)>;
    using Bytes = std::shared_ptr<const std::string>;
    // Given the encoded update (null: nothing changed since) and the sequence it
    // brings its watcher to.
    using UpdateDone = std::function<void(Bytes message, std::uint64_t sequence)>;
    // Given the PNG; null while the screen has no picture.
    using PngDone = std::function<void(Bytes png)>;

    // `offLoop` runs a task on a worker thread, `onLoop` on the event loop.
    ScreenEncoder(const LiveDevice& device, Post offLoop, Post onLoop);

    void update(std::uint64_t since, UpdateDone done);
    void png(PngDone done);

private:
    // One encoding, from its start to its result, kept while the screen stays
    // at the sequence it reached.
    struct Job {
        bool running = false;
        bool done = false;
        std::uint64_t sequence = 0;
        Bytes bytes;
        std::vector<UpdateDone> waiting;
    };
    using Work = std::function<std::pair<std::uint64_t, Bytes>()>;

    void request(Job& job, UpdateDone done, Work work);
    void finished(Job& job, std::uint64_t sequence, Bytes bytes);
    // Forgets the finished updates that the screen has moved past.
    void forgetOld(std::uint64_t now);

    const LiveDevice& device_;
    Post offLoop_, onLoop_;
    std::map<std::uint64_t, Job> updates_;  // by the sequence they start from
    Job png_;
};
