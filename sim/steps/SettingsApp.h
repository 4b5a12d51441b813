#pragma once
#include "coregraphics/CGGeometry.h"
#include "preferences/PSRootController.h"
#include "uikit/UIWindow.h"

// What a player of steps needs of the Settings app that shows the pages:
// the window, where touches and pictures start; the navigation stack, whose
// top page is the visible one; and the screen, which a picture of a whole page
// makes taller for a moment. The one-shot `settings` verb's host and the live
// device's Settings app process are both one.
class SettingsApp {
public:
    virtual ~SettingsApp() = default;

    virtual UIWindow& window() const = 0;
    virtual PSRootController& navigation() const = 0;
    virtual CGSize screenSize() const = 0;
    // Lays the window out for a screen of another size.
    virtual void setScreenSize(CGSize size) = 0;
};
