#pragma once
#include <mutex>
#include <string>

#include "LiveDevice.h"
#include "ScreenServer.h"

// The live device's screen as PNG, encoded once for each picture: the page asks
// for it many times a second, and most of those asks find the same picture.
class ScreenPngCache {
public:
    explicit ScreenPngCache(LiveDevice& device) : device_(device) {}

    // The PNG bytes of the picture the screen shows. LiveFailure noPicture
    // before the first; ApiError 500 when it cannot be encoded.
    std::string png();

private:
    LiveDevice& device_;
    std::mutex mutex_;
    ScreenServer::PictureId picture_;  // the picture that png_ holds
    std::string png_;
};
