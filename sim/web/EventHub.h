#pragma once
#include <memory>
#include <vector>

#include "DeviceEvent.h"

// The device's events as the event loop hands them to the streams that watch
// them (event streams, WebSocket streams). Lives on the loop: every call
// happens there. A subscriber is held weakly and goes when its stream goes.
class EventHub {
public:
    class Subscriber {
    public:
        virtual ~Subscriber() = default;
        virtual void deliver(const DeviceEvent& event) = 0;
    };

    void subscribe(const std::shared_ptr<Subscriber>& subscriber);
    void deliver(const DeviceEvent& event);

private:
    std::vector<std::weak_ptr<Subscriber>> subscribers_;
};
