// SPDX-License-Identifier: MIT
#include "boardoptions.h"

#include "safetext.h"

#include <charconv>
#include <vector>

namespace {

// The whole text has to be the number: "12x" stops short of the end and fails, as do an empty
// text, a leading blank and a plus sign. A minus sign is parsed, so it is `lo` that refuses
// negatives. `out` may already hold the parsed value when the range check returns false.
bool number(std::string_view text, long long lo, long long hi, long long &out) {
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && out >= lo && out <= hi;
}

// Seconds with a decimal point ("0.5", "2"): no sign, no exponent, no "inf" or "nan".
bool seconds(std::string_view text, double lo, double hi, double &out) {
    // from_chars alone would accept "-1", "inf" and "nan", so the characters are checked first.
    // "1.2.3" passes this check but leaves `ptr` before the end and fails below.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

// Blank-separated words; a double-quoted stretch belongs to its word, quotes dropped. A
// backslash is an ordinary character, as in Windows paths.
std::optional<std::vector<std::string>> words(std::string_view text) {
    std::vector<std::string> list;
    std::string word;
    // `inWord` is kept apart from `word` being empty, so that a bare pair of quotes still yields
    // an empty word, while a run of blanks yields none.
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                list.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last word has no blank after it to push it.
    if (inWord)
        list.push_back(word);
    return list;
}

} // namespace

bool isBoardOption(std::string_view name, bool &takesValue) {
    // Written on every call, so it is false for "silent" and for an unknown name too.
    takesValue = name == "adc2" || name == "adc3" || name == "freq" || name == "seed" ||
                 name == "stray" || name == "cut" || name == "rc-tau";
    return takesValue || name == "silent";
}

bool applyBoardOption(std::string_view name, std::string_view value, BoardOptions &options) {
    long long v = 0;
    if (name == "silent") {
        options.faults.silent = true;
        return true;
    }
    if (name == "seed") {
        if (!number(value, 0, 4294967295LL, v))
            return false;
        options.model.seed = static_cast<unsigned>(v);
        return true;
    }
    if (name == "rc-tau") {
        double tau = 0;
        if (!seconds(value, BoardModel::kShortestRcTau.count(), BoardModel::kLongestRcTau.count(),
                     tau))
            return false;
        options.model.rcTau = BoardModel::Seconds(tau);
        return true;
    }
    if (name == "stray" || name == "cut") {
        if (!number(value, 1, 1000000, v))
            return false;
        (name == "stray" ? options.faults.strayEvery : options.faults.cutEvery) = int(v);
        return true;
    }
    // The three fixed readings share one range. It is wider than the 0 to 1023 of the simulated
    // ADCs, and the model returns a fixed reading as given, without clamping or noise.
    if (!number(value, 0, 65535, v))
        return false;
    if (name == "adc2")
        options.model.adc2 = int(v);
    else if (name == "adc3")
        options.model.adc3 = int(v);
    else if (name == "freq")
        options.model.freq = int(v);
    else
        return false;
    return true;
}

std::optional<BoardOptions> parseBoardOptions(std::string_view text, std::string &error) {
    error.clear();
    const auto list = words(text);
    if (!list) {
        error = "a double quote is not closed";
        return std::nullopt;
    }
    BoardOptions options;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string &word = (*list)[i];
        // A view into the word held by `list`, which stays unchanged for the whole loop. A word
        // without dashes keeps its full text here and is refused by the next check, so "silent"
        // alone is an unknown option.
        const std::string_view name = std::string_view(word).substr(word.starts_with("--") ? 2 : 0);
        bool takesValue = false;
        const bool isLog = name == "log";
        if (!word.starts_with("--") || (!isLog && !isBoardOption(name, takesValue))) {
            error = "unknown option " + safetext::quoted(word);
            return std::nullopt;
        }
        // Must come before the `++i` below, which would otherwise step past the end of the list.
        if ((takesValue || isLog) && i + 1 == list->size()) {
            error = word + " needs a value";
            return std::nullopt;
        }
        // Takes the next word whatever it looks like and moves the loop past it: in "--seed
        // --silent" the second word becomes the seed's value and is reported as a bad one.
        const std::string value = takesValue || isLog ? (*list)[++i] : std::string();
        if (isLog) {
            if (value.empty()) {
                error = "--log needs a file";
                return std::nullopt;
            }
            // A repeated option overwrites the earlier one, here as in applyBoardOption.
            options.logPath = value;
        } else if (!applyBoardOption(name, value, options)) {
            error = "bad value " + word + " " + safetext::quoted(value);
            return std::nullopt;
        }
    }
    return options;
}
