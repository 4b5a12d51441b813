#include "EventHub.h"

void EventHub::subscribe(const std::shared_ptr<Subscriber>& subscriber) { subscribers_.push_back(subscriber); }

void EventHub::deliver(const DeviceEvent& event) {
    std::erase_if(subscribers_, [](const auto& subscriber) { return subscriber.expired(); });
    // A subscriber may subscribe another (or fail and go) while it is told.
    const auto subscribers = subscribers_;
    for (const auto& weak : subscribers)
        if (auto subscriber = weak.lock()) subscriber->deliver(event);
}
