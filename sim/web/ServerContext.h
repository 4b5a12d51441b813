#pragma once
#include <functional>

class AccessGate;
class EventHub;
class LiveDevice;
class Routes;
class ScreenEncoder;

// What the server's connections share, all of it owned by the DeviceServer
// and living as long as its event loop. Connections use it on the loop.
struct ServerContext {
    using Task = std::function<void()>;

    LiveDevice& device;
    Routes& routes;
    const AccessGate& gate;
    ScreenEncoder& encoder;
    EventHub& events;
    // Runs a task that may wait for a host on a worker thread of its own, off
    // the loop; the task posts its result back with onLoop.
    std::function<void(Task)> offLoop;
    std::function<void(Task)> onLoop;
};
