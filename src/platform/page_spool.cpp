#include "platform/page_spool.h"

#include <cstring>

namespace tova::report {

namespace {

template <class T>
bool put(std::FILE* f, const T& v) {
    return std::fwrite(&v, sizeof v, 1, f) == 1;
}
template <class T>
bool get(std::FILE* f, T& v) {
    return std::fread(&v, sizeof v, 1, f) == 1;
}

}  // namespace

PageSpool::PageSpool(double width, double height) : file_(std::tmpfile()), width_(width), height_(height) {}

PageSpool::~PageSpool() {
    if (file_) std::fclose(file_);
}

bool PageSpool::add(const Page& page) {
    if (!ok()) return false;
    if (std::fseek(file_, 0, SEEK_END) != 0) return !(failed_ = true);
    const long at = std::ftell(file_);
    bool good = at >= 0 && put(file_, static_cast<std::uint32_t>(page.texts.size())) &&
                put(file_, static_cast<std::uint32_t>(page.rules.size()));
    for (const auto& t : page.texts) {
        if (!good) break;
        const auto n = static_cast<std::uint32_t>(t.text.size());
        good = put(file_, t.x) && put(file_, t.y) && put(file_, t.width) && put(file_, t.height) &&
               put(file_, static_cast<std::uint8_t>(t.align)) && put(file_, t.size) &&
               put(file_, static_cast<std::uint8_t>(t.bold)) && put(file_, n) &&
               (n == 0 || std::fwrite(t.text.data(), 1, n, file_) == n);
    }
    for (const auto& r : page.rules) {
        if (!good) break;
        good = put(file_, r.x1) && put(file_, r.y1) && put(file_, r.x2) && put(file_, r.y2) && put(file_, r.thickness);
    }
    if (!good || std::fflush(file_) != 0) return !(failed_ = true);
    offsets_.push_back(at);
    return true;
}

Page PageSpool::page(std::size_t index) const {
    if (index >= offsets_.size() || !file_) return {};
    if (index == cachedIndex_) return cached_;
    Page p;
    std::uint32_t texts = 0, rules = 0;
    if (std::fseek(file_, offsets_[index], SEEK_SET) != 0 || !get(file_, texts) || !get(file_, rules)) return {};
    p.texts.resize(texts);
    for (auto& t : p.texts) {
        std::uint8_t align = 0, bold = 0;
        std::uint32_t n = 0;
        if (!(get(file_, t.x) && get(file_, t.y) && get(file_, t.width) && get(file_, t.height) && get(file_, align) &&
              get(file_, t.size) && get(file_, bold) && get(file_, n)))
            return {};
        t.align = static_cast<Align>(align);
        t.bold = bold != 0;
        t.text.resize(n);
        if (n > 0 && std::fread(t.text.data(), 1, n, file_) != n) return {};
    }
    p.rules.resize(rules);
    for (auto& r : p.rules)
        if (!(get(file_, r.x1) && get(file_, r.y1) && get(file_, r.x2) && get(file_, r.y2) && get(file_, r.thickness)))
            return {};
    cachedIndex_ = index;
    cached_ = p;
    return p;
}

}  // namespace tova::report
