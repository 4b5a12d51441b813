#include "StatusBarHook.h"

#include "QuorvelSettingsFile.h"
#include "QuorvelView.h"
#include "SettingsSnapshot.h"
#include "substrate/substrate.h"

void (*savedLayoutSubviews)(id self, SEL _cmd) = nullptr;

namespace keys = QuorvelSettingsFile;

void installStatusBarHook() {
    Class statusBar = objc_getClass("UIStatusBar");
    if (!statusBar) return;
    MSHookMessageEx(statusBar, "layoutSubviews", reinterpret_cast<IMP>(&hookedLayoutSubviews),
                    reinterpret_cast<IMP*>(&savedLayoutSubviews));
}

void hookedLayoutSubviews(id self, SEL _cmd) {
    savedLayoutSubviews(self, _cmd);
    if (!settingsBoolean(keys::enabled.name)) return;

    UIView* statusBar = static_cast<UIView*>(self);
    const CGRect bounds = statusBar->bounds();
    const CGFloat height = settingsSinglePrecision(keys::barHeight.name).value_or(keys::defaultBarHeight);
    CGFloat y = 0;
    if (auto position = settingsInteger(keys::vertPos.name)) {
        if (*position == keys::PositionKey::storedBottom)
            y = bounds.size.height - height;
        else if (*position == keys::PositionKey::storedMiddle)
            y = bounds.size.height * 0.5 - height * 0.5;
    }
    const CGRect barFrame = CGRectMake(0, y, bounds.size.width, height);

    if (UIView* bar = statusBar->viewWithTag(quorvelBarTag)) {
        bar->setFrame(barFrame);
        return;
    }
    auto bar = QuorvelView::alloc();
    if (!bar->initWithFrame(barFrame)) return;
    bar->setTag(quorvelBarTag);
    statusBar->addSubview(bar);
    statusBar->sendSubviewToBack(bar.get());
}
