#include <gtest/gtest.h>

#include <algorithm>

#include "RenderedImage.h"
#include "uikit/UIStatusBar.h"

namespace {

struct Region {
    const char* name;
    double from, to;  // points along the bar
};

struct WhiteInk {
    int pixels = 0;
    int left = 1 << 30, right = -1;  // columns
};

WhiteInk whiteIn(const PngImage& image, const Region& region, double scale) {
    WhiteInk ink;
    for (int x = int(region.from * scale); x < int(region.to * scale); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const Pixel p = image.at(x, y);
            if (p.r >= 200 && p.g >= 200 && p.b >= 200) {
                ++ink.pixels;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    return ink;
}

}  // namespace

TEST(UIStatusBar, DrawsItsItemsInWhiteOnBlack) {
    auto bar = UIStatusBar::alloc();
    ASSERT_TRUE(bar->initWithFrame(CGRectMake(0, 0, 320, 20)));
    const Region items[] = {{"signal", 0, 60}, {"time", 120, 200}, {"battery", 270, 320}};
    const Region empty[] = {{"between signal and time", 60, 120}, {"between time and battery", 200, 270}};
    Renderings renderings;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        auto image = renderings.render(*bar, scale);
        ASSERT_TRUE(image->valid());
        ASSERT_EQ(image->width(), 320 * scale);
        ASSERT_EQ(image->height(), 20 * scale);
        // Opaque grey everywhere: white, black, and the grey of anti-aliased edges.
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const Pixel p = image->at(x, y);
                ASSERT_TRUE(p.a == 255 && p.r == p.g && p.g == p.b) << p << " at (" << x << ", " << y << ")";
            }
        for (const Region& item : items) {
            SCOPED_TRACE(item.name);
            EXPECT_GE(whiteIn(*image, item, scale).pixels, 10 * scale * scale);
        }
        for (const Region& gap : empty) {
            SCOPED_TRACE(gap.name);
            EXPECT_EQ(whiteIn(*image, gap, scale).pixels, 0);
        }
        const WhiteInk time = whiteIn(*image, items[1], scale);
        EXPECT_NEAR((time.left + time.right + 1) / 2.0, 160 * scale, 2 * scale) << "the time is centred";
    }
}
