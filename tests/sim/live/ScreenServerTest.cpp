// The screen server with hosts played by the test on the far ends of their
// real connections: one of them stops reading its messages, as a hung host
// does, and the screen's other watchers must not wait for it. And its dark
// screen, with no host behind it: what its watchers get while the device
// sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "HostRegistry.h"
#include "MessageChannel.h"
#include "ScreenServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct NoDelegate : HostConnection::Delegate {
    void hostFrameChanged(HostConnection&) override {}
    void hostAskedToOpen(HostConnection&, const std::string&) override {}
    void hostWrote(HostConnection&, const std::string&) override {}
    void hostBarSampled(HostConnection&, const HostMessages::Sample&) override {}
    void hostBarChanged(HostConnection&, const HostMessages::Bar&) override {}
};

// A host process as the test plays it: the far end of its channel.
struct FakeHost {
    ProcessSupervisor::Launch launch;
    std::unique_ptr<MessageChannel> channel;

    FakeHost(HostRegistry& hosts, const std::string& name, HostConnection::Delegate& delegate) {
        hosts.connect(name, launch, delegate);
        channel = std::make_unique<MessageChannel>(std::move(launch.descriptors[0]));
    }

    // Reads until a touch comes and answers it, then reads no more.
    void answerOneTouch() {
        for (;;) {
            std::vector<nlohmann::json> messages;
            if (!channel->receive(messages)) return;
            for (const auto& json : messages) {
                const auto message = HostMessages::decodeToHost(json);
                if (const auto* touch = message ? std::get_if<HostMessages::Touch>(&*message) : nullptr) {
                    channel->send(HostMessages::encode(HostMessages::Reply{touch->id, nullptr, {}}));
                    return;
                }
            }
        }
    }
};

TEST(ScreenServerTest, AHungHostDoesNotDelayAnotherClientsPictureUpdate) {
    const DeviceModel model = *DeviceModel::named("small");
    DeviceClock clock(DeviceClock::manualRate);
    DeviceEvents events;
    NoDelegate delegate;
    HostRegistry hosts(model, clock);
    FakeHost home(hosts, "SpringBoard", delegate);
    FakeHost settings(hosts, "Preferences", delegate);
    ScreenServer screen(model, hosts, events);

    // A finger is down on the Settings app, which then stops reading.
    screen.bringToFront("Preferences");
    std::thread answering([&] { settings.answerOneTouch(); });
    screen.touch(TouchPhase::began, 100, 100);
    answering.join();
    // Its channel fills up until a message waits for the host's whole send timeout.
    const auto connection = hosts.find("Preferences");
    for (;;) {
        const auto start = Clock::now();
        connection->notify(HostMessages::PowerSourcesChanged{});
        if (Clock::now() - start > HostConnection::sendTimeout / 2) break;
    }

    // The home button cancels that touch on the hung host, and meanwhile
    // another watcher asks for its picture.
    auto pressed = std::async(std::launch::async, [&] { screen.bringToFront("SpringBoard"); });
    std::this_thread::sleep_for(200ms);
    const auto asked = Clock::now();
    screen.update(0);
    const auto waited = Clock::now() - asked;
    pressed.get();
    EXPECT_LT(waited, std::chrono::milliseconds(HostConnection::sendTimeout) / 4)
        << "the picture waited " << std::chrono::duration<double>(waited).count() << " s for the hung host";
    EXPECT_EQ(screen.foreground(), "SpringBoard");
}

TEST(ScreenServerTest, AsleepTheScreenIsAWholeBlackPictureOfItsOwn) {
    const DeviceModel model = *DeviceModel::named("small");
    DeviceClock clock(DeviceClock::manualRate);
    HostRegistry hosts(model, clock);
    DeviceEvents events;
    ScreenServer screen(model, hosts, events);

    screen.sleep();
    screen.sleep();
    EXPECT_EQ(screen.screenVersion(), 1u) << "one new picture, however often asked";
    const ScreenUpdate update = screen.update(0);
    EXPECT_EQ(update.sequence, 1u);
    ASSERT_EQ(update.tiles.size(), 1u);
    const ScreenTile& tile = update.tiles.front();
    EXPECT_EQ(tile.rect.width, 640);
    EXPECT_EQ(tile.rect.height, 1136);
    ASSERT_EQ(tile.rgba.size(), 640u * 1136 * 4);
    for (std::size_t i = 0; i < tile.rgba.size(); i += 4)
        ASSERT_EQ((std::array<int, 4>{tile.rgba[i], tile.rgba[i + 1], tile.rgba[i + 2], tile.rgba[i + 3]}),
                  (std::array<int, 4>{0, 0, 0, 255}))
            << "pixel " << i / 4;
    EXPECT_TRUE(screen.update(1).tiles.empty()) << "a watcher that has it gets nothing more";

    const ScreenPicture picture = screen.picture();
    ASSERT_TRUE(picture.image);
    EXPECT_EQ(picture.sequence, 1u);
    cairo_surface_flush(picture.image.get());
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture.image.get()));
    EXPECT_TRUE(std::all_of(pixels, pixels + 640 * 1136, [](std::uint32_t pixel) { return pixel == 0xff000000; }));

    EXPECT_TRUE(events.after(0).empty()) << "the pictures are no kept events";
    // No host has drawn: waking leaves nothing to show.
    screen.wake();
    EXPECT_EQ(screen.screenVersion(), 1u);
}

}  // namespace
