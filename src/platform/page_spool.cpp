/*
 * Writes each page to a temporary file as two counts followed by its texts and rules, and reads a
 * single page back by its offsets. add() appends and records where the page starts only once all
 * of it is written and flushed, so count() does not include a half-written page. After a failed
 * write ok() stays false and further pages are refused. page() decodes into one cached page, so
 * field order in add() and page() must match exactly.
 */
#include "platform/page_spool.h"

#include <cstddef>
#include <cstring>

namespace tova::report {

namespace {

template <class T>
bool put(std::FILE* f, const T& v) {
    return std::fwrite(&v, sizeof v, 1, f) == 1;
}

}  // namespace

PageSpool::PageSpool(double width, double height) : file_(std::tmpfile()), width_(width), height_(height) {}

PageSpool::~PageSpool() {
    if (file_) std::fclose(file_);
}

bool PageSpool::add(const Page& page) {
    if (!ok()) return false;
    // page() may have left the position inside the file, and a stream open for update needs a seek
    // between reading and writing. The return expression sets failed_ and yields false.
    if (std::fseek(file_, 0, SEEK_END) != 0) return !(failed_ = true);
    const long at = std::ftell(file_);
    bool good = at >= 0 && put(file_, static_cast<std::uint32_t>(page.texts.size())) &&
                put(file_, static_cast<std::uint32_t>(page.rules.size()));
    for (const auto& t : page.texts) {
        if (!good) break;
        const auto n = static_cast<std::uint32_t>(t.text.size());
        // Fields go out one by one because the text's characters lie outside the struct; the
        // length n comes just before them so that the reader knows how many to take.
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
    end_ = std::ftell(file_);
    return true;
}

namespace {

// Reads fields one after the other from a page's bytes.
class Reader {
public:
    Reader(const std::vector<char>& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    template <class T>
    bool get(T& v) {
        // Checked before copying, so a short record ends in false and not in a read past the
        // buffer.
        if (end_ - p_ < static_cast<std::ptrdiff_t>(sizeof v)) return false;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return true;
    }
    bool text(std::string& s, std::uint32_t n) {
        if (end_ - p_ < static_cast<std::ptrdiff_t>(n)) return false;
        s.assign(p_, n);
        p_ += n;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

const Page& PageSpool::page(std::size_t index) const {
    static const Page none;
    if (index >= offsets_.size() || !file_) return none;
    if (index == cachedIndex_) return cached_;
    // The cached page is about to be overwritten; with no valid index, a read that fails midway
    // cannot later be served as a good page.
    cachedIndex_ = SIZE_MAX;
    // A page ends where the next one starts, and the last ends at end_: with offsets 0 and 900 and
    // end_ 1500, page 1 is the 600 bytes from 900.
    const long from = offsets_[index], to = index + 1 < offsets_.size() ? offsets_[index + 1] : end_;
    bytes_.resize(static_cast<std::size_t>(to - from));
    if (std::fseek(file_, from, SEEK_SET) != 0 || std::fread(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size())
        return none;
    // Read straight into the page in hand: its texts keep their storage from the last page.
    Reader in(bytes_);
    Page& p = cached_;
    std::uint32_t texts = 0, rules = 0;
    if (!in.get(texts) || !in.get(rules)) return none;
    p.texts.resize(texts);
    for (auto& t : p.texts) {
        std::uint8_t align = 0, bold = 0;
        std::uint32_t n = 0;
        if (!(in.get(t.x) && in.get(t.y) && in.get(t.width) && in.get(t.height) && in.get(align) && in.get(t.size) &&
              in.get(bold) && in.get(n) && in.text(t.text, n)))
            return none;
        t.align = static_cast<Align>(align);
        t.bold = bold != 0;
    }
    p.rules.resize(rules);
    for (auto& r : p.rules)
        if (!(in.get(r.x1) && in.get(r.y1) && in.get(r.x2) && in.get(r.y2) && in.get(r.thickness))) return none;
    // Set only after every field has been read, which makes the cached page valid again.
    cachedIndex_ = index;
    return p;
}

}  // namespace tova::report
