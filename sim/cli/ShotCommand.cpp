/*
 * Draws one status bar into a PNG file. The base class makes the bar, one layout pass places its
 * views, and the renderer writes them at the chosen scale.
 */
#include "ShotCommand.h"

#include <ostream>

#include "CommandFailure.h"
#include "HomeScreenHost.h"
#include "OptionChecks.h"
#include "uikit/UIRenderer.h"

ShotCommand::ShotCommand(CLI::App& app)
    : StatusBarCommand(app, "shot", "draw a status bar as the home screen and write it as PNG") {
    // The default bar of 320 x 20 points at scale 2 gives 640 x 40 pixels.
    command_->add_option("--scale", scale_, "pixels per point")
        ->check(OptionChecks::numberWithin(0.1, 8))
        ->capture_default_str();
    command_->add_flag("--bare", bare_, "no items of the status bar's own, transparent background");
    command_->add_option("--out", file_, "the PNG file to write")->required();
}

void ShotCommand::run(std::ostream& out, std::ostream& err) {
    auto statusBar = makeStatusBar(bare_);
    HomeScreenHost::layoutPass(*statusBar);
    std::string error;
    // Thrown before the "wrote" line, so that line appears only for a finished file.
    if (!UIRenderer::writePNG(*statusBar, scale_, file_, &error)) throw CommandFailure(CommandFailure::refused, error);
    out << "wrote " << file_ << '\n';
}
