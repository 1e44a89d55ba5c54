/*
 * Builds each line in memory and hands it to a stdio handle open on the part file. The open
 * handle, the flag that a part file exists and one error text are shared by all the calls, and an
 * empty error text is what ok() means. create() has to come first, then the lines, then close().
 * Every way out passes through removePart(), which finds nothing to do once the file is in place.
 */
#include "platform/csv_writer.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <stdexcept>

#include "platform/prompter.h"
#include "platform/whole_file.h"

namespace tova {
namespace {

// The byte length of the first `chars` characters of UTF-8 text (a cut never splits a
// character in two).
std::size_t prefixBytes(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size() && n < chars; ++n) {
        // Steps over the lead byte, then over continuation bytes (10xxxxxx). "Zoë" has 4 bytes: a
        // cut at 3 characters gives 4, a cut at 2 gives 2.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

// Names match exactly, case included. The row points at its writer's column list, so the writer
// must outlive it.
CsvRow& CsvRow::set(std::string_view column, std::string value) {
    for (std::size_t i = 0; i < columns_->size(); ++i) {
        if ((*columns_)[i].name == column) {
            values_[i] = std::move(value);
            return *this;
        }
    }
    throw std::out_of_range("no column " + std::string(column));
}

CsvWriter::CsvWriter(std::filesystem::path file, std::vector<CsvColumn> columns, CsvQuoting quoting)
    : file_(std::move(file)), columns_(std::move(columns)), quoting_(quoting) {}

// A file never closed is not left behind.
CsvWriter::~CsvWriter() { removePart(); }

void CsvWriter::fail(const std::string& what, int err) { fail(what, err ? std::string(std::strerror(err)) : ""); }

void CsvWriter::fail(const std::string& what, const std::string& detail) {
    // The first failure is kept, as later ones may only follow from it.
    if (!error_.empty()) return;
    error_ = what + " " + file_.string();
    if (!detail.empty()) error_ += ": " + detail;
}

std::filesystem::path CsvWriter::partFile() const { return partFileOf(file_); }

void CsvWriter::removePart() {
    if (out_) {
        std::fclose(out_);
        out_ = nullptr;
    }
    // A part file this writer did not make is left alone.
    if (!partMade_) return;
    std::error_code ignored;
    std::filesystem::remove(partFile(), ignored);
    partMade_ = false;
}

bool CsvWriter::create() {
    removePart();
    error_.clear();
    // The run replaces the file: the last run's is gone from here on, whatever this run does.
    // A folder of that name is not removed (remove() would take an empty one).
    std::error_code ec;
    if (std::filesystem::is_directory(file_, ec)) {
        fail("Unable to create", EISDIR);
        return false;
    }
    // remove() also returns false when there was no file, so only a set error code counts as
    // failure.
    if (!std::filesystem::remove(file_, ec) && ec) {
        fail("Unable to create", ec.message());
        return false;
    }
    // Cleared so that a stale code from an earlier call is not reported.
    errno = 0;
    out_ = std::fopen(partFile().c_str(), "wb");
    if (!out_) fail("Unable to create", errno);
    partMade_ = out_ != nullptr;
    return ok();
}

// Cuts first, then trims, then quotes, so added quotes do not count toward the width. At width 4,
// "AB  CD" becomes "AB".
std::string CsvWriter::field(std::string_view value, std::size_t width, CsvQuoting quoting) {
    if (width) value = value.substr(0, prefixBytes(value, width));
    auto end = value.find_last_not_of(' ');
    value = end == std::string_view::npos ? std::string_view{} : value.substr(0, end + 1);
    bool quote = quoting == CsvQuoting::Always || value.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        // A quote inside is doubled: 5" pipe becomes "5"" pipe".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool CsvWriter::write(const std::vector<std::string>& values) {
    if (!ok()) return false;
    if (!out_) {
        fail("Unable to write", EBADF);
        return false;
    }
    if (values.size() > columns_.size()) {
        fail("More values than columns for", 0);
        return false;
    }
    std::string line;
    // Runs over the columns, not the values, so every line has the same number of commas: "A"
    // alone in three columns gives A,,
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i) line += ',';
        line +=
            field(i < values.size() ? std::string_view(values[i]) : std::string_view{}, columns_[i].width, quoting_);
    }
    line += "\r\n";
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) fail("Unable to write", errno);
    return ok();
}

bool CsvWriter::writeHeader() {
    std::vector<std::string> captions;
    for (const auto& c : columns_) captions.push_back(c.caption.empty() ? c.name : c.caption);
    return write(captions);
}

bool CsvWriter::close() {
    if (!out_) {
        if (ok()) fail("Unable to write", EBADF);
        removePart();
        return false;
    }
    errno = 0;
    // Lines may still sit in the stdio buffer, so a full disk can first show here or in fclose().
    if (std::fflush(out_) != 0) fail("Unable to write", errno);
    errno = 0;
    if (std::fclose(out_) != 0) fail("Unable to write", errno);
    // The handle is invalid even after a failed fclose(), and removePart() must not close it
    // again.
    out_ = nullptr;
    if (ok()) {
        std::error_code ec;
        if (putPartInPlace(file_, ec)) partMade_ = false;
        else fail("Unable to write", ec.message());
    }
    removePart();   // a part file that could not be put in place is not left either
    return ok();
}

void CsvWriter::discard() {
    removePart();
    // The error text is what makes later calls fail; an earlier failure keeps its own text.
    if (ok()) error_ = file_.filename().string() + " was not written.";
}

void CsvWriter::discardUnread(std::string_view source, std::string_view why) {
    removePart();
    if (ok())
        error_ = file_.filename().string() + " was not written: " + std::string(source) +
                 " could not be read to its end (" + std::string(why) + ").";
}

void reportFileFailure(Prompter& prompter, const CsvWriter& writer) {
    prompter.inform("File Error", writer.error().empty() ? "Unable to write " + writer.file().string() : writer.error(),
                    Icon::Question);
}

}  // namespace tova
