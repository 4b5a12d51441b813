/*
 * Turns text into checked steps, driven by the table in forms(). parse() cuts a line into a word
 * and arguments and hands them to make(), which looks up the form and checks each argument before
 * it constructs the step. The readers number() and color() rely on that check and report no errors
 * of their own for malformed text. linesFromWords() comes before parse(): it only joins
 * command-line words into lines and leaves the content of the arguments unchecked.
 */
#include "SettingsStep.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

using Argument = SettingsStep::Argument;

// "word rest of the line"; the rest keeps its inner spaces.
std::pair<std::string, std::string> splitFirst(std::string_view text) {
    // "  step  Bar height +" gives "step" and "Bar height +". Only the space character separates,
    // and spaces at the end of the rest are kept.
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    const auto end = text.find(' ', begin);
    if (end == std::string_view::npos) return {std::string(text.substr(begin)), {}};
    const auto rest = text.find_first_not_of(' ', end);
    return {std::string(text.substr(begin, end - begin)),
            rest == std::string_view::npos ? std::string() : std::string(text.substr(rest))};
}

// "rest of the line last"
std::pair<std::string, std::string> splitLast(std::string_view text) {
    // "Bar height +  " gives "Bar height" and "+". A single word goes to the second part and
    // leaves the first empty, which check() then refuses as a missing argument.
    const auto end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    const auto space = text.rfind(' ', end);
    if (space == std::string_view::npos) return {{}, std::string(text.substr(0, end + 1))};
    const auto restEnd = text.find_last_not_of(' ', space);
    return {restEnd == std::string_view::npos ? std::string() : std::string(text.substr(0, restEnd + 1)),
            std::string(text.substr(space + 1, end - space))};
}

bool parseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "12px" fails. Empty text needs its own test, because
    // strtod stops at the terminator there too. errno catches values out of range such as 1e999,
    // and isfinite the "inf" and "nan" that strtod accepts.
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(*value);
}

// Shared by check() and color(), so both see the same digits and the prefix never counts as part
// of their number.
std::string colorDigits(const std::string& text) {
    if (text.starts_with("0x") || text.starts_with("0X")) return text.substr(2);
    return text;
}

// Error unless the argument fits; `usage` names the step's form.
void check(Argument argument, const std::string& text, std::string_view usage) {
    const auto badForm = [&] { return SettingsStep::Error("usage: " + std::string(usage)); };
    double value = 0;
    switch (argument) {
    case Argument::word:
        // A key with a space in it could not be told apart from the argument after it when the
        // step is written as a line.
        if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) throw badForm();
        return;
    case Argument::text:
    case Argument::file:
        if (text.empty()) throw badForm();
        return;
    case Argument::number:
        if (!parseNumber(text, &value)) throw SettingsStep::Error("not a number: \"" + text + "\"");
        return;
    case Argument::fraction:
        if (!parseNumber(text, &value)) throw SettingsStep::Error("not a number: \"" + text + "\"");
        if (value < 0 || value > 1) throw SettingsStep::Error("a slider value lies between 0 and 1, not " + text);
        return;
    case Argument::half:
        if (text != "+" && text != "-") throw badForm();
        return;
    case Argument::slider:
        if (text != "brightness" && text != "opacity") throw badForm();
        return;
    case Argument::color: {
        const std::string digits = colorDigits(text);
        // Eight digits are 32 bits, which fit an unsigned long on every platform. Shorter colours
        // pass here, and the caller can learn their length from color().
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw SettingsStep::Error("not an ARGB colour 0xAARRGGBB: \"" + text + "\"");
        return;
    }
    }
}

}  // namespace

const std::vector<SettingsStep::Form>& SettingsStep::forms() {
    // Built once and kept until the program ends, which matters because each step holds a pointer
    // into it. A new kind needs an entry here as well as a case in SettingsScript::play(); the
    // order here is also the order of words().
    static const std::vector<Form> forms = {
        {Kind::open, "open", {}, "open NAME", {Argument::text}},
        {Kind::tap, "tap", {}, "tap ID|ACTION|LABEL", {Argument::text}},
        {Kind::toggle, "toggle", {}, "toggle KEY", {Argument::word}},
        {Kind::choose, "choose", {}, "choose KEY VALUE", {Argument::word, Argument::text}},
        {Kind::step, "step", {}, "step ID +|-", {Argument::text, Argument::half}},
        {Kind::pick, "pick", {}, "pick 0xAARRGGBB", {Argument::color}},
        {Kind::wheel, "wheel", {}, "wheel X Y", {Argument::number, Argument::number}},
        {Kind::slider, "slider", {}, "slider brightness|opacity V", {Argument::slider, Argument::fraction}},
        {Kind::scrollTo, "scrollTo", "scroll", "scrollTo ID|ACTION|LABEL", {Argument::text}},
        {Kind::back, "back", {}, "back", {}},
        {Kind::shot, "shot", {}, "shot FILE.png", {Argument::file}},
    };
    return forms;
}

const SettingsStep::Form* SettingsStep::formOf(std::string_view word) {
    // The test for an empty former word is needed for blank lines: their word is empty and would
    // otherwise match the first form that has no former word, "open".
    for (const Form& form : forms())
        if (form.word == word || (!form.formerWord.empty() && form.formerWord == word)) return &form;
    return nullptr;
}

std::string SettingsStep::words() {
    const auto& all = forms();
    std::string words;
    for (std::size_t i = 0; i < all.size(); ++i)
        words += (i == 0 ? "" : i + 1 < all.size() ? ", " : " and ") + std::string(all[i].word);
    return words;
}

SettingsStep SettingsStep::make(std::string_view word, std::vector<std::string> arguments) {
    const Form* form = formOf(word);
    if (!form) throw Error("unknown step \"" + std::string(word) + "\"; steps are " + words());
    // The count is compared first, so the loop below can index both lists together.
    if (arguments.size() != form->arguments.size()) throw Error("usage: " + std::string(form->usage));
    for (std::size_t i = 0; i < arguments.size(); ++i) check(form->arguments[i], arguments[i], form->usage);
    return SettingsStep(*form, std::move(arguments));
}

SettingsStep SettingsStep::parse(std::string_view line) {
    const auto [word, rest] = splitFirst(line);
    const Form* form = formOf(word);
    if (!form) throw Error("unknown step \"" + std::string(line) + "\"; steps are " + words());
    std::vector<std::string> arguments;
    switch (form->arguments.size()) {
    case 0:
        // Left-over text is passed on rather than dropped, so that "back now" reaches make() with
        // one argument too many and is refused with the usage.
        if (!rest.empty()) arguments.push_back(rest);
        break;
    // Added even when empty, so that a bare "tap" is refused by check() with its usage.
    case 1: arguments.push_back(rest); break;
    default: {
        // The text argument takes the spaces; without one, they part at the first.
        const auto [first, second] = form->arguments[0] == Argument::text ? splitLast(rest) : splitFirst(rest);
        arguments = {first, second};
    }
    }
    return make(word, std::move(arguments));
}

std::vector<std::string> SettingsStep::linesFromWords(const std::vector<std::string>& words) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < words.size();) {
        const std::string& word = words[i];
        // Tested only where a step is expected. An argument may hold spaces: the words "tap" and
        // "Bar height" become the line "tap Bar height".
        if (word.find(' ') != std::string::npos) {
            lines.push_back(word);
            ++i;
            continue;
        }
        const Form* form = formOf(word);
        // The parameter hides the static function words(), which therefore needs its class name.
        if (!form) throw Error("\"" + word + "\" is no step; steps are " + SettingsStep::words());
        const std::size_t count = form->arguments.size();
        // The last argument would be at i + count, which must lie inside the list: "choose" with
        // one word after it has 0 + 2 >= 2 and is refused.
        if (i + count >= words.size())
            throw Error("the step \"" + word + "\" needs " + std::to_string(count) + " argument(s)");
        std::string line = word;
        for (std::size_t k = 1; k <= count; ++k) line += " " + words[i + k];
        lines.push_back(line);
        i += count + 1;
    }
    return lines;
}

std::string SettingsStep::line() const {
    // Starts from the form's present word, so a step read as "scroll X" is written "scrollTo X".
    std::string line(form_->word);
    for (const std::string& argument : arguments_) line += " " + argument;
    return line;
}

double SettingsStep::number(std::size_t index) const {
    double value = 0;
    // The result is ignored because make() has already checked number and fraction arguments. The
    // index must exist, as at() throws otherwise.
    parseNumber(arguments_.at(index), &value);
    return value;
}

unsigned long SettingsStep::color(std::size_t index, std::size_t* digits) const {
    const std::string text = colorDigits(arguments_.at(index));
    if (digits) *digits = text.size();
    // The digits are known to be hexadecimal and at most eight, so the conversion can neither stop
    // early nor overflow.
    return std::strtoul(text.c_str(), nullptr, 16);
}
