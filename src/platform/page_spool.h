#pragma once
// Report pages read one at a time: what the preview and the PDF writer draw from. A PageSet
// in memory is one source; a PageSpool is another, for long reports: finished pages go to a
// temporary file as the report makes them and are read back one at a time, so a report of
// thousands of pages holds only the page in hand, and a viewer can show page 1 while the
// rest are still being made (the count grows until the spool is finished).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/report_pages.h"

namespace tova::report {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual std::size_t count() const = 0;   // pages so far
    // 0-based; an empty page past the end. The page stays as given until the next call of
    // page() on the same source: a source read from a file keeps only the page in hand.
    virtual const Page& page(std::size_t index) const = 0;
    virtual bool finished() const = 0;       // no more pages will come
};

// A page set in memory as a source (the set must outlive the view).
class PageSetView : public PageSource {
public:
    explicit PageSetView(const PageSet& set) : set_(set) {}
    double width() const override { return set_.width; }
    double height() const override { return set_.height; }
    std::size_t count() const override { return set_.pages.size(); }
    const Page& page(std::size_t index) const override {
        static const Page none;
        return index < set_.pages.size() ? set_.pages[index] : none;
    }
    bool finished() const override { return true; }

private:
    const PageSet& set_;
};

class PageSpool : public PageSource {
public:
    PageSpool(double width = kA4Width, double height = kA4Height);
    ~PageSpool() override;
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    // Sets the page size (a landscape report turns it) before the first page comes.
    void setSize(double width, double height) { width_ = width, height_ = height; }
    // Adds a finished page; false when the spool file could not be written.
    bool add(const Page& page);
    void finish() { finished_ = true; }
    bool ok() const { return file_ != nullptr && !failed_; }

    double width() const override { return width_; }
    double height() const override { return height_; }
    std::size_t count() const override { return offsets_.size(); }
    const Page& page(std::size_t index) const override;
    bool finished() const override { return finished_; }

private:
    std::FILE* file_;
    std::vector<long> offsets_;  // where each page starts
    long end_ = 0;                // where the last page ends
    double width_, height_;
    bool finished_ = false;
    bool failed_ = false;
    // The page in hand and the bytes it was read from; both keep their storage from page to
    // page, so reading a page back allocates little once the first has been read.
    mutable std::size_t cachedIndex_ = SIZE_MAX;
    mutable Page cached_;
    mutable std::vector<char> bytes_;
};

}  // namespace tova::report
