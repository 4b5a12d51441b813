#pragma once
// Room sim/steps: a user in the Settings app: the steps' one grammar (this
// file), which the `settings` verb, flows and the Settings app host all read
// steps with, and the player that plays them through the paths a finger
// takes (SettingsScript) on whatever shows the app (SettingsApp). It uses the
// platform's stand-ins; no other room of the simulator.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One step of a user in the Settings app: a word and its arguments, checked
// against the step's form. The `settings` verb takes a step as one line
// ("step height +") or as words apart; a flow as a word with a YAML value
// ("step: {height: +}"); the Settings app host as a message that carries the
// word and its arguments. Every one of them is made here.
class SettingsStep {
public:
    // A step that does not fit its form; the message says why.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    enum class Kind { open, tap, toggle, choose, step, pick, wheel, slider, scrollTo, back, shot };
    // What one argument takes.
    enum class Argument {
        word,      // a word without spaces: a settings key
        text,      // any text that is not empty: a label, an ID, a page's name
        number,    // a finite number
        fraction,  // a number from 0 to 1
        half,      // "+" or "-"
        slider,    // "brightness" or "opacity"
        color,     // ARGB hex digits, AARRGGBB, with or without 0x
        file,      // a file's path
    };
    // One kind of step: its word (and the word it was known by before, if
    // any), how it is written, and what its arguments take. In a line, a
    // `text` argument takes the spaces: "step Bar height +", "choose vertPos Top
    // of bar".
    struct Form {
        Kind kind;
        std::string_view word;
        std::string_view formerWord;
        std::string_view usage;
        std::vector<Argument> arguments;
    };

    // Every form, in the order the documentation lists them.
    static const std::vector<Form>& forms();
    // "open, tap, ... and shot"
    static std::string words();

    // A word and its arguments apart, as a flow or a message gives them.
    // Error for a word that is no step, or arguments that do not fit.
    static SettingsStep make(std::string_view word, std::vector<std::string> arguments);
    // A step written as one line: its word, then its arguments.
    static SettingsStep parse(std::string_view line);
    // Steps as a command line gives them, one line each: a word that holds a
    // space is a whole step ("step height +"); any other is a step word,
    // joined with as many words as its arguments. Error for a word that is no
    // step, or a step without its arguments; the lines are not checked further.
    static std::vector<std::string> linesFromWords(const std::vector<std::string>& words);

    const Form& form() const { return *form_; }
    Kind kind() const { return form_->kind; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    // The step as one line, with its word as the form spells it now.
    std::string line() const;
    // A number argument, read.
    double number(std::size_t index) const;
    // The colour argument as 0xAARRGGBB, and how many digits it was written with.
    unsigned long color(std::size_t index, std::size_t* digits = nullptr) const;

private:
    SettingsStep(const Form& form, std::vector<std::string> arguments) : form_(&form), arguments_(std::move(arguments)) {}
    // The form of the word; null for a word that is no step.
    static const Form* formOf(std::string_view word);

    const Form* form_;
    std::vector<std::string> arguments_;
};
