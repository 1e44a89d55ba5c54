#pragma once
// The lines of "CompuScan Send Results" gathered while a batch file is built. A batch may carry
// every unsent row of the book, and its report can only be made once the bureau has answered,
// so the lines wait in a temporary file rather than in memory; they come back in the order
// they were added. Should the temporary file fail, the lines from then on are kept in memory,
// so the report never loses one.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tova::bureau {

// One line of "CompuScan Send Results".
struct SentLine {
    std::string clientId;
    std::string loanType;
    int loanNo = 0;
    std::string kind;    // "Enquiry", "Closure", "Registration", "BATB2"
    std::int32_t lineNumber = 0;
};

class SentLines {
public:
    void add(const SentLine& line);
    std::size_t size() const { return inFile_ + inMemory_.size(); }
    // Hands every line in the order it was added.
    void forEach(const std::function<void(const SentLine&)>& f) const;

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> file_;  // opened with the first line
    bool fileFailed_ = false;
    std::size_t inFile_ = 0;                  // whole lines written to the file
    std::vector<SentLine> inMemory_;          // the lines after the file failed, if it did
};

}  // namespace tova::bureau
