// The screen server's dark screen, with no host behind it: what its watchers
// get while the device sleeps.

#include <gtest/gtest.h>

#include <algorithm>

#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "HostRegistry.h"
#include "ScreenServer.h"

namespace {

struct NoDelegate : HostConnection::Delegate {
    void hostFrameChanged(HostConnection&) override {}
    void hostAskedToOpen(HostConnection&, const std::string&) override {}
    void hostWrote(HostConnection&, const std::string&) override {}
    void hostBarChanged(HostConnection&, const HostMessages::Bar&) override {}
};

TEST(ScreenServerTest, AsleepTheScreenIsAWholeBlackPictureOfItsOwn) {
    const DeviceModel model = *DeviceModel::named("small");
    DeviceClock clock(DeviceClock::manualRate);
    NoDelegate delegate;
    HostRegistry hosts(model, clock, delegate);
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

    std::vector<std::string> posted;
    for (const auto& event : events.after(0)) posted.push_back(event.type);
    EXPECT_EQ(posted, std::vector<std::string>{"screen"});
    // No host has drawn: waking leaves nothing to show.
    screen.wake();
    EXPECT_EQ(screen.screenVersion(), 1u);
}

}  // namespace
