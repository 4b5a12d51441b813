#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "coregraphics/CGGeometry.h"
#include "foundation/NSObjCRuntime.h"
#include "uikit/UIColor.h"
#include "uikit/UIPixelRect.h"
#include "uikit/UIResponder.h"

// How a view follows a change of its superview's size.
using UIViewAutoresizing = NSUInteger;
enum : UIViewAutoresizing {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,   // takes the change in width
    UIViewAutoresizingFlexibleHeight = 1 << 4,  // takes the change in height
};

// A rectangle on screen with subviews. A view owns its subviews and points back
// to its superview. Layout passes and drawing are sent through the runtime
// ("layoutSubviews", "drawRect:"), so they can be hooked or overridden.
//
// A view is a responder: touches that it does not handle go to its superview.
// Coordinates: a view's frame is in its superview's coordinates, its bounds
// start at (0, 0). The topmost view of a tree plays the window: its own frame
// origin does not count, as when it is rendered.
class UIView : public UIResponder {
    OBJC_INTERFACE(UIView)
public:
    UIView();

    // Two-step creation: alloc(), then an initialiser, which gives the view or null.
    virtual UIView* init() { return initWithFrame(CGRectZero); }
    virtual UIView* initWithFrame(CGRect frame);

    CGRect frame() const { return frame_; }
    // Moves and resizes the view; its bounds take the new size. A new size asks
    // for a layout pass and resizes the subviews that follow it (their
    // autoresizing mask).
    virtual void setFrame(CGRect frame);
    // Origin (0, 0) and the frame's size.
    CGRect bounds() const { return {{0, 0}, frame_.size}; }

    // None unless set.
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }

    NSInteger tag() const { return tag_; }
    void setTag(NSInteger tag) { tag_ = tag; }

    std::shared_ptr<UIColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::shared_ptr<UIColor> color);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Whether touches may land on this view and its subviews (true by default;
    // labels turn it off, so a touch on a label lands on the view behind it).
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // The deepest view under the point (in this view's coordinates) that can be
    // touched: this view or a subview, later subviews first, skipping hidden
    // views, views with interaction off and views whose pointInside says no,
    // together with their subviews. Null when the point misses this view.
    virtual UIView* hitTest(CGPoint point, UIEvent* event);
    // Whether the point, in this view's coordinates, lies within its bounds.
    virtual bool pointInside(CGPoint point, UIEvent* event) const;

    // The point, given in this view's coordinates, in `toView`'s; in the
    // window's (the tree's topmost view) when `toView` is null. Views of two
    // different trees convert as if their windows lay on each other.
    CGPoint convertPoint(CGPoint point, UIView* toView) const;
    // The point, given in `fromView`'s coordinates (the window's when null), in
    // this view's.
    CGPoint convertPointFromView(CGPoint point, UIView* fromView) const;
    // The topmost view of the tree this view belongs to (the view itself when
    // it has no superview).
    UIView* window() const;

    // The superview: touches a view does not handle go there.
    UIResponder* nextResponder() const override { return superview_; }

    UIView* superview() const { return superview_; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // Adds the view on top of the others, taking it from its former superview.
    void addSubview(std::shared_ptr<UIView> view);
    void removeFromSuperview();
    // Moves a subview behind all others (index 0).
    void sendSubviewToBack(UIView* view);
    void bringSubviewToFront(UIView* view);
    // This view if it has the tag, else the first descendant that has, depth first.
    UIView* viewWithTag(NSInteger tag);

    // Lays out this view and then its subviews, each through a "layoutSubviews"
    // message, where a layout was asked for. The subviews are walked in place,
    // without a copy; a layout that changes the list is safe (see the source).
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Asks for the view's content to be drawn again before it is next shown.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Asks for the part of the view's content inside `rect` (in the view's
    // coordinates) to be drawn again before it is next shown; the rest of the
    // backing store is kept. Parts asked for before the next drawing add up to
    // their bounding box. A rect that is not finite asks for the whole view;
    // one that misses the bounds asks for nothing.
    void setNeedsDisplayInRect(CGRect rect);
    // How often setNeedsDisplay was called on this view.
    unsigned displayRequestCount() const { return displayRequests_; }
    // How often the view was drawn (sent "drawRect:").
    unsigned drawCount() const { return drawCount_; }
    // Draws the view's content into the current graphics context. The default draws nothing.
    virtual void drawRect(CGRect rect) {}

    // Draws the view into its backing store when it asks for it: when it has no
    // store yet, after setNeedsDisplay, or when its size or the scale changed. The
    // store is made afresh, transparent, and the view draws into it through a
    // "drawRect:" message with its bounds, in points (the current context carries
    // the scale), clipped to the bounds. After setNeedsDisplayInRect alone, only
    // that part, rounded out to whole pixels of the store, is replaced:
    // "drawRect:" is sent the part, draws on a clear image as large as the
    // store, and the part is copied from there, so that its pixels are those of
    // a drawing of the whole view; a view may draw only what reaches into the
    // part, as the rest is not kept. A view whose size or scale is not finite,
    // not above zero or too large for the caps below keeps no store and is not
    // drawn.
    void displayIfNeeded(CGFloat scale);
    // What the view drew last: an ARGB32 image of its bounds at the scale it was
    // drawn at, owned by the view. Null before the view is first drawn and while
    // it cannot be.
    cairo_surface_t* backingStore() const { return backingStore_.get(); }

    // Caps on a backing store, so that a hostile frame can neither crash drawing
    // nor exhaust memory; a phone screen at 3x is about 4 million pixels.
    static constexpr int maximumBackingStoreSide = 16384;
    static constexpr long maximumBackingStorePixels = 1L << 24;  // 64 MiB at 4 bytes a pixel
    // The pixel size of an image of `size` points at `scale`, rounded up; false
    // when it is not finite, not above zero or beyond the caps.
    static bool backingStorePixelSize(CGSize size, CGFloat scale, int* width, int* height);

    // What a renderer that keeps its picture (UIIncrementalRenderer) compares
    // with what it saw at its last render, to find what changed. Frames and
    // hidden flags it reads as they are; these say what it cannot see itself.
    //
    // A number no other view of the process has had.
    std::uint64_t serialNumber() const { return serialNumber_; }
    // Rises whenever what the view itself paints changes: its background colour
    // is set to another, or its backing store is drawn again, whole or in part,
    // or dropped.
    std::uint64_t appearanceVersion() const { return appearanceVersion_; }
    // The pixels of the backing store drawn again since the appearance version
    // was `version`, added to *pixels: true when every change since then was a
    // part of the store drawn again and the view still remembers each (the last
    // few); false when its whole appearance counts as changed.
    bool backingStoreRedrawsSince(std::uint64_t version, std::vector<UIPixelRect>* pixels) const;
    // Rises whenever the view takes a new place in the painting order: it is
    // added to a superview, or moved in front of or behind its siblings.
    std::uint64_t placementVersion() const { return placementVersion_; }

private:
    // Draws into the store through a context clipped to the bounds.
    void drawInto(cairo_t* cr, CGFloat scale, CGRect rect);
    void drawPart(CGFloat scale);
    void appearanceChanged();

    CGRect frame_ = CGRectZero;
    NSInteger tag_ = 0;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    std::shared_ptr<UIColor> backgroundColor_;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    UIView* superview_ = nullptr;
    std::vector<std::shared_ptr<UIView>> subviews_;
    unsigned subviewChanges_ = 0;  // counts additions, removals and moves in subviews_
    std::uint64_t pendingLayoutWalk_ = 0;  // the superview's layout walk that has yet to reach this view
    bool needsLayout_ = true;
    bool needsDisplay_ = true;  // a new view is drawn when it is first shown
    CGRect invalidRect_ = CGRectZero;  // the part to draw again, when not the whole view
    unsigned displayRequests_ = 0;
    unsigned drawCount_ = 0;
    std::uint64_t serialNumber_;
    std::uint64_t appearanceVersion_ = 0;
    std::uint64_t placementVersion_ = 0;
    struct PartRedrawn {
        std::uint64_t version;  // the appearance version it made
        UIPixelRect pixels;
    };
    static constexpr std::size_t partsRemembered = 8;
    std::vector<PartRedrawn> partsRedrawn_;  // since the last change of the whole appearance, oldest first

    struct SurfaceDestroyer {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceDestroyer> backingStore_;
    CGSize backingStoreSize_;  // the bounds size and scale the store was drawn for
    CGFloat backingStoreScale_ = 0;
};
