// The recordings' video files, read back through FFmpeg's decoder as a
// browser plays them: each picture at its millisecond with its colours, a
// picture of no time replaced, a turned picture fitted, and the same pictures
// giving the same bytes.

#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "support/DecodedVideo.h"
#include "RecordingError.h"
#include "WebmWriter.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The sizes make the bars easy to place: a fraction of 0.25 is 40 px and 0.5 is 80 px. Width and
// height differ so that a turned picture needs fitting.
constexpr int width = 160, height = 120;
constexpr std::uint32_t navy = 0xff1d3461, black = 0xff000000, red = 0xffff0000, green = 0xff00ff00,
                        white = 0xffffffff;
// What a colour may move by through VP9 at the recorder's quality.
constexpr int tolerance = 12;

// A status bar (black, 20 px) over navy, with a bar 4 px high at its top,
// filled over `fraction` of the width in `colour`.
Surface screen(double fraction, std::uint32_t colour, int w = width, int h = height) {
    // The pointer owns the surface, so a temporary passed as screen(...).get() lives until the
    // call it is passed to returns.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    // Cairo asks for a flush before its pixels are touched directly, and for the surface to be
    // marked dirty afterwards.
    cairo_surface_flush(surface.get());
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    // The stride is in bytes and a pixel takes four, so this is the step from one row to the next
    // in pixels. It may exceed w, which is why rows are indexed by it.
    const int stride = cairo_image_surface_get_stride(surface.get()) / 4;
    // With fraction 0.25 and w 160, rows 0 to 3 hold the colour for x 0 to 39 and black beyond.
    // Rows 4 to 19 are black, and navy starts at row 20.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * stride + x] = y < 4 && x < fraction * w ? colour : y < 20 ? black : navy;
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WebmWriterTest : public ::testing::Test {
protected:
    TemporaryDevice folder;
    // Built from folder, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    fs::path file = folder.root() / "screen.webm";
};

TEST_F(WebmWriterTest, PicturesComeBackAtTheirTimesWithTheirColours) {
    {
        // The inner block ends the writer's life before the file is read back.
        WebmWriter writer(file, width, height);
        writer.add(screen(0.25, red).get(), 0);
        writer.add(screen(0.5, green).get(), 500);
        writer.add(screen(1.0, white).get(), 1250);
        // The end time gives the last picture its length: added at 1250, it lasts 750 ms.
        writer.finish(2000);
        // Counts the pictures added, not the repeat at the end, so it is 3 here while the decoder
        // gives 4.
        EXPECT_EQ(writer.frames(), 3u);
    }
    const DecodedVideo video = DecodedVideo::read(file);
    EXPECT_EQ(video.codec, "vp9");
    EXPECT_EQ(video.pixelFormat, "yuv444p");  // every pixel keeps its own colour
    EXPECT_EQ(video.width, width);
    EXPECT_EQ(video.height, height);
    EXPECT_EQ(video.durationMs, 2000);
    // The last picture comes once more where it ends.
    ASSERT_EQ(video.pictures.size(), 4u);
    const std::vector<std::int64_t> starts = {video.pictures[0].ms, video.pictures[1].ms, video.pictures[2].ms,
                                              video.pictures[3].ms};
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 500, 1250, 2000}));

    struct Expected {
        std::size_t picture;
        int x, y;
        std::uint32_t colour;
    };
    // The points lie on both sides of each edge. Picture 0 has a bar 40 px wide, so x 10 is red
    // and x 50 black, and y 4 is the first row below it. Picture 1 has one of 80 px, between x 70
    // and x 90. Picture 3 is the repeat at the end and has to look like picture 2.
    for (const Expected& e : {Expected{0, 10, 1, red}, Expected{0, 50, 1, black}, Expected{0, 10, 4, black},
                              Expected{1, 70, 2, green}, Expected{1, 90, 2, black}, Expected{2, 150, 3, white},
                              Expected{2, 80, 60, navy}, Expected{3, 150, 3, white}})
        EXPECT_TRUE(closeColours(video.pixel(e.picture, e.x, e.y), e.colour, tolerance))
            << "picture " << e.picture << " at " << e.x << "," << e.y << ": " << std::hex
            << video.pixel(e.picture, e.x, e.y) << " for " << e.colour;
}

TEST_F(WebmWriterTest, APictureOfNoTimeIsReplacedByTheNext) {
    {
        WebmWriter writer(file, width, height);
        writer.add(screen(0.25, red).get(), 0);
        // Same time as the red picture, which therefore lasts 0 ms and gives way. Two frames
        // remain, and the decoder sees three with the closing repeat.
        writer.add(screen(0.5, green).get(), 0);
        writer.add(screen(1.0, white).get(), 100);
        writer.finish(200);
        EXPECT_EQ(writer.frames(), 2u);
    }
    const DecodedVideo video = DecodedVideo::read(file);
    ASSERT_EQ(video.pictures.size(), 3u);
    // The red bar would end at x 40 and the green one at x 80, so x 70 is green only if the second
    // picture took the place of the first.
    EXPECT_TRUE(closeColours(video.pixel(0, 70, 2), green, tolerance));
    EXPECT_EQ(video.pictures[1].ms, 100);
}

TEST_F(WebmWriterTest, ATurnedPictureFitsCentredOnBlack) {
    {
        WebmWriter writer(file, width, height);
        // Height and width are swapped, giving a picture 120 wide and 160 high for a video of 160
        // x 120.
        writer.add(screen(1.0, red, height, width).get(), 0);
        writer.finish(100);
    }
    const DecodedVideo video = DecodedVideo::read(file);
    ASSERT_FALSE(video.pictures.empty());
    // 120 x 160 scaled to 90 x 120, from x 35 to 125.
    EXPECT_TRUE(closeColours(video.pixel(0, 10, 60), black, tolerance));
    EXPECT_TRUE(closeColours(video.pixel(0, 150, 60), black, tolerance));
    // At a scale of 120/160 = 0.75 the 4 px bar becomes 3 rows and the status bar ends at row 15,
    // so y 1 is red and y 100 navy.
    EXPECT_TRUE(closeColours(video.pixel(0, 80, 1), red, tolerance));
    EXPECT_TRUE(closeColours(video.pixel(0, 80, 100), navy, tolerance));
}

TEST_F(WebmWriterTest, TheSamePicturesAtTheSameTimesGiveTheSameBytes) {
    const auto write = [&](const fs::path& to) {
        WebmWriter writer(to, width, height);
        // The bar grows and its colour alternates, so each picture differs from the one before.
        // The last starts at 29 * 40 = 1160 ms and ends at 1200.
        for (int i = 0; i < 30; ++i) writer.add(screen(i / 30.0, i % 2 ? red : green).get(), i * 40);
        writer.finish(30 * 40);
    };
    write(file);
    write(folder.root() / "again.webm");
    const std::string first = bytesOf(file);
    // Two files that could not be read would both give an empty string and compare equal, so the
    // first must hold something.
    EXPECT_GT(first.size(), 0u);
    EXPECT_TRUE(first == bytesOf(folder.root() / "again.webm"));
}

TEST_F(WebmWriterTest, AFileThatCannotBeWrittenIsRefused) {
    try {
        WebmWriter writer(folder.root() / "no-such-folder" / "screen.webm", width, height);
        // Reached only if the constructor did not throw: the refusal has to come on opening,
        // before a picture is added.
        FAIL() << "a file in a missing folder was opened";
    } catch (const RecordingError& e) {
        EXPECT_EQ(e.kind(), RecordingError::Kind::cannotWrite);
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
}

}  // namespace
