/*
 * Puts a replacement in front of the status bar's layout method that runs the saved implementation
 * and then adds or repositions the level bar.
 */
#include "StatusBarHook.h"

#include "QuorvelView.h"
#include "SettingsSnapshot.h"
#include "substrate/substrate.h"

void (*savedLayoutSubviews)(id self, SEL _cmd) = nullptr;

void installStatusBarHook() {
    Class statusBar = objc_getClass("UIStatusBar");
    if (!statusBar) return;
    MSHookMessageEx(statusBar, "layoutSubviews", reinterpret_cast<IMP>(&hookedLayoutSubviews),
                    reinterpret_cast<IMP*>(&savedLayoutSubviews));
}

void hookedLayoutSubviews(id self, SEL _cmd) {
    // Runs first, so the frame below is computed from the bounds the original layout leaves.
    savedLayoutSubviews(self, _cmd);
    const BarSettings& settings = barSettings();
    if (!settings.enabled()) return;

    UIView* statusBar = static_cast<UIView*>(self);
    const CGRect barFrame = settings.frameIn(statusBar->bounds());
    // The tag finds a bar added by an earlier pass, so repeated layouts move it instead of adding
    // another.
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
