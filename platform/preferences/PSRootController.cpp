/*
 * Keeps a stack of settings pages and makes one container view show whichever page is last.
 * Pushing and popping change the stack first, then both go through showTopController, which
 * rebuilds the container's content and the bar's titles from it. Call initWithFrame before
 * pushing: until the container exists, pages can be stacked but nothing is shown.
 */
#include "preferences/PSRootController.h"

#include "preferences/PSListController.h"

OBJC_IMPLEMENTATION(PSRootController, NSObject,
                    {"backButtonTapped:", objc::method<&PSRootController::backButtonTapped>()})

PSRootController* PSRootController::initWithFrame(CGRect frame) {
    frame_ = frame;
    // A repeat call only moves the existing view, so the bar and its back button target are set up
    // once.
    if (view_) {
        view_->setFrame(frame);
        return this;
    }
    view_ = UIView::alloc();
    view_->initWithFrame(frame);
    navigationBar_ = UINavigationBar::alloc();
    navigationBar_->initWithFrame(CGRectMake(0, 0, frame.size.width, UINavigationBar::defaultHeight));
    navigationBar_->backButton()->addTarget(this, "backButtonTapped:", UIControlEventTouchUpInside);
    return this;
}

void PSRootController::setFrame(CGRect frame) {
    frame_ = frame;
    if (view_) view_->setFrame(frame);
}

void PSRootController::pushController(std::shared_ptr<PSListController> controller) {
    if (!controller) return;
    // Must come before view(), because a page loading its view takes its size from its root
    // controller.
    controller->setRootController(this);
    controllers_.push_back(controller);
    controller->view();
    showTopController();
}

std::shared_ptr<PSListController> PSRootController::popController() {
    if (controllers_.size() < 2) return nullptr;
    // The local pointer keeps the page alive after pop_back, so it can still be detached and given
    // to the caller.
    auto top = std::move(controllers_.back());
    controllers_.pop_back();
    top->setRootController(nullptr);
    // view() would load a missing view, so the check avoids making one just to remove it.
    if (top->isViewLoaded()) top->view()->removeFromSuperview();
    showTopController();
    return top;
}

PSListController* PSRootController::topController() const {
    return controllers_.empty() ? nullptr : controllers_.back().get();
}

void PSRootController::backButtonTapped(id sender) { popController(); }

void PSRootController::showTopController() {
    PSListController* top = topController();
    if (!view_ || !top) return;
    // Walks a copy, since each removal changes the container's own list.
    for (const auto& shown : std::vector(view_->subviews())) shown->removeFromSuperview();
    UIView* page = top->view();
    // Only the size is used: the origin of frame_ is in the host's coordinates and already places
    // the container.
    page->setFrame(CGRect{{0, 0}, frame_.size});
    view_->addSubview(std::static_pointer_cast<UIView>(page->shared_from_this()));
    navigationBar_->setTitle(top->title());
    const PSListController* below = controllers_.size() > 1 ? controllers_[controllers_.size() - 2].get() : nullptr;
    navigationBar_->setBackButtonTitle(!below ? "" : below->title().empty() ? "Back" : below->title());
}
