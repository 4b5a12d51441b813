/*
 * Lays out a status bar as often as asked and prints the resulting view tree.
 */
#include "ViewsCommand.h"

#include <ostream>

#include "HomeScreenHost.h"
#include "OptionChecks.h"
#include "ViewTree.h"

ViewsCommand::ViewsCommand(CLI::App& app)
    : StatusBarCommand(app, "views", "lay out a status bar as the home screen and print its views") {
    command_->add_option("--passes", passes_, "layout passes")
        ->check(OptionChecks::wholeNumberWithin(0, 1000))
        ->capture_default_str();
    command_->add_option("--resize", resize_, "one more pass at this width")
        ->check(OptionChecks::numberWithin(1, largestSide));
    command_->add_flag("--json", json_, "print JSON");
}

void ViewsCommand::run(std::ostream& out, std::ostream& err) {
    auto statusBar = makeStatusBar(false);
    // With --passes 0 the tree is printed as it was made, before any layout.
    for (int i = 0; i < passes_; ++i) HomeScreenHost::layoutPass(*statusBar);
    // This pass comes on top of the others: --passes 2 with --resize makes three. Only the width
    // changes, so the tree shows how views already laid out adapt to it.
    if (resize_) {
        CGRect frame = statusBar->frame();
        frame.size.width = *resize_;
        statusBar->setFrame(frame);
        HomeScreenHost::layoutPass(*statusBar);
    }
    if (json_) out << ViewTree::json(*statusBar).dump(2) << '\n';
    else out << ViewTree::text(*statusBar);
}
