#pragma once
// The output check of a race between the store and a plain program: each side writes what it
// produced (a report's pages as text, a file it wrote, the rows a run left behind) once its
// timing has ended, and the two are compared line by line, so that neither side is timed doing
// less than the other. The check names the first line that differs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <type_traits>

#include "platform/report_pages.h"

namespace tova::bench {

// The text of a page set: every page's text, a form feed line between pages.
inline std::string pagesText(const report::PageSet& pages) {
    std::string text;
    for (const auto& page : pages.pages) {
        text += report::pageText(page);
        text += "\n\f\n";
    }
    return text;
}

// The text of what a run produced, made once its timing has ended: a text as it is, a page
// set's text, a file's contents, and lists and pairs of those one after the other.
inline std::string outputText(const std::string& text) { return text; }
inline std::string outputText(const report::PageSet& pages) { return pagesText(pages); }
inline std::string outputText(const std::optional<report::PageSet>& pages) {
    return pages ? pagesText(*pages) : "no pages\n";
}
inline std::string outputText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "no file " + file.string() + "\n";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
template <class T>
std::string outputText(const std::vector<T>& items) {
    std::string text;
    for (const auto& item : items) text += outputText(item) + (std::is_same_v<T, std::string> ? "\n" : "");
    return text;
}
template <class A, class B>
std::string outputText(const std::pair<A, B>& both) {
    return outputText(both.first) + outputText(both.second);
}

// Where one side of a bench leaves its output (in the temporary folder, so that a sitting of
// scripts/bench-table keeps it in its own folder).
inline std::filesystem::path outputPath(const std::string& bench, const char* side) {
    const auto folder = std::filesystem::temp_directory_path() / "tova-bench-output";
    std::filesystem::create_directories(folder);
    std::string name = bench;
    for (char& c : name)
        if (c == ' ' || c == '/') c = '-';
    return folder / (name + "-" + side + ".txt");
}

inline void writeOutput(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct OutputCheck {
    bool same = false;
    long lines = 0;      // lines of the store's output
    long differing = 0;  // lines that differ (a missing line counts as one)
    std::string first;   // the first difference, both sides

    // "output the same (N lines)" or "output DIFFERS (...)"; `what` and `unit` name other things
    // compared (the data a run left, its rows).
    std::string text(const std::string& what = "output", const std::string& unit = "lines") const {
        if (same) return what + " the same (" + std::to_string(lines) + " " + unit + ")";
        return what + " DIFFERS (" + std::to_string(differing) + " of " + std::to_string(lines) + " " + unit +
               "; first: " + first + ")";
    }
};

// Compares the store's output with the plain program's, line by line.
inline OutputCheck compareOutputs(const std::filesystem::path& store, const std::filesystem::path& plain) {
    OutputCheck c;
    std::ifstream a(store, std::ios::binary), b(plain, std::ios::binary);
    if (!a || !b) {
        c.first = "an output is missing";
        c.differing = 1;
        return c;
    }
    std::string x, y;
    for (long n = 1;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(a, x));
        const bool moreB = static_cast<bool>(std::getline(b, y));
        if (!moreA && !moreB) break;
        if (moreA) ++c.lines;
        if (moreA && moreB && x == y) continue;
        if (++c.differing == 1)
            c.first = "line " + std::to_string(n) + " store \"" + (moreA ? x : "<none>") + "\" plain \"" +
                      (moreB ? y : "<none>") + "\"";
    }
    c.same = c.differing == 0 && c.lines > 0;
    if (c.lines == 0 && c.differing == 0) c.first = "both outputs are empty";
    return c;
}

}  // namespace tova::bench
