#pragma once
// A view tree rendered to a PNG file and read back.

#include <memory>
#include <string>

#include "support/PngImage.h"
#include "support/TemporaryDevice.h"
#include "uikit/UIRenderer.h"

class Renderings {
public:
    // The tree as PNG at the scale, read back; a failed render is a test failure.
    std::unique_ptr<PngImage> render(UIView& root, double scale) {
        const auto path = folder_.root() / ("view" + std::to_string(++written_) + ".png");
        std::string error;
        EXPECT_TRUE(UIRenderer::writePNG(root, scale, path, &error)) << error;
        return std::make_unique<PngImage>(path);
    }

    const std::filesystem::path& folder() const { return folder_.root(); }

private:
    TemporaryDevice folder_;
    int written_ = 0;
};

template <class View = UIView>
std::shared_ptr<View> makeView(CGRect frame, std::shared_ptr<UIColor> background = nullptr) {
    auto view = View::alloc();
    view->initWithFrame(frame);
    view->setBackgroundColor(std::move(background));
    return view;
}
