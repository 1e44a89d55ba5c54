/*
 * Spools lines to an unnamed temporary file that the C library removes when it is closed. Each
 * line is written as length-prefixed texts and raw 32-bit numbers, so add and forEach must name
 * the fields in the same order. The first failure sets a flag that is not cleared, which sends
 * that line and those after it to the vector. Replaying the file first and the vector second
 * therefore keeps the order of adding.
 */
#include "bureau/sent_lines.h"

namespace tova::bureau {
namespace {

bool putNumber(std::FILE* f, std::int32_t v) { return std::fwrite(&v, sizeof v, 1, f) == 1; }

bool putText(std::FILE* f, const std::string& s) {
    return putNumber(f, static_cast<std::int32_t>(s.size())) && (s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size());
}

bool getNumber(std::FILE* f, std::int32_t& v) { return std::fread(&v, sizeof v, 1, f) == 1; }

bool getText(std::FILE* f, std::string& s) {
    std::int32_t n = 0;
    // A negative length is refused here because the cast below would turn it into a huge size.
    if (!getNumber(f, n) || n < 0) return false;
    s.resize(static_cast<std::size_t>(n));
    return n == 0 || std::fread(s.data(), 1, s.size(), f) == s.size();
}

}  // namespace

void SentLines::add(const SentLine& line) {
    if (!file_ && !fileFailed_) {
        file_.reset(std::tmpfile());
        fileFailed_ = !file_;
    }
    if (!fileFailed_) {
        // Seeks to the end because an earlier forEach may have left the position elsewhere.
        std::FILE* f = file_.get();
        // A failed write leaves a part line at the end, which is never read back.
        fileFailed_ = std::fseek(f, 0, SEEK_END) != 0 || !putText(f, line.clientId) || !putText(f, line.loanType) ||
                      !putNumber(f, line.loanNo) || !putText(f, line.kind) || !putNumber(f, line.lineNumber);
        if (!fileFailed_) {
            ++inFile_;
            return;
        }
    }
    inMemory_.push_back(line);
}

void SentLines::forEach(const std::function<void(const SentLine&)>& f) const {
    if (inFile_ > 0) {
        std::FILE* in = file_.get();
        std::rewind(in);
        SentLine line;
        // Bounded by the count of whole lines, not by end of file.
        for (std::size_t i = 0; i < inFile_; ++i) {
            std::int32_t loanNo = 0;
            if (!getText(in, line.clientId) || !getText(in, line.loanType) || !getNumber(in, loanNo) ||
                !getText(in, line.kind) || !getNumber(in, line.lineNumber))
                break;
            line.loanNo = loanNo;
            f(line);
        }
    }
    for (const auto& line : inMemory_) f(line);
}

}  // namespace tova::bureau
