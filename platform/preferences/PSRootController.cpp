#include "preferences/PSRootController.h"

#include "preferences/PSListController.h"

OBJC_IMPLEMENTATION(PSRootController, NSObject)

PSRootController* PSRootController::initWithFrame(CGRect screen) {
    frame_ = screen;
    return this;
}

void PSRootController::pushController(std::shared_ptr<PSListController> controller) {
    if (!controller) return;
    controller->setRootController(this);
    controllers_.push_back(controller);
    controller->view();
}

std::shared_ptr<PSListController> PSRootController::popController() {
    if (controllers_.size() < 2) return nullptr;
    auto top = std::move(controllers_.back());
    controllers_.pop_back();
    top->setRootController(nullptr);
    return top;
}

PSListController* PSRootController::topController() const {
    return controllers_.empty() ? nullptr : controllers_.back().get();
}
