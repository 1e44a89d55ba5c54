#pragma once
// A stable sort that holds at most one chunk of rows in memory, for report lists too long to
// keep whole: rows come in one at a time, every full chunk is stable-sorted and written to a
// temporary file, and the chunks are then merged, the smallest head first and, on a tie, the
// head of the earlier chunk, so equal rows keep their reading order. A list that fits in one
// chunk never touches a file. A file that cannot be made, written or read back stops the sort
// with an error the caller reports: a short list is never handed out as a whole one.
//
// The codec turns a row into bytes and back, field by field:
//   struct RowCodec {
//       static void write(RecordOut& out, const Row& row);
//       static bool read(RecordIn& in, Row& row);   // false on a damaged record
//   };
//   ExternalSort<Row, RowCodec, RowBefore> sort(50000);
//   for (...) if (!sort.add(std::move(row))) break;
//   if (!sort.merge([&](Row&& row) { printer.add(row); })) report(sort.error());

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tova {

// The bytes of one record being written: fixed-size numbers and length-prefixed texts.
class RecordOut {
public:
    template <class N>
        requires std::is_arithmetic_v<N>
    void number(N v) {
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(std::string_view s) {
        number(static_cast<std::uint32_t>(s.size()));
        bytes_.append(s);
    }
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

// Reads back what RecordOut wrote, in the same order; false when the record is too short.
class RecordIn {
public:
    explicit RecordIn(std::string_view bytes) : rest_(bytes) {}
    template <class N>
        requires std::is_arithmetic_v<N>
    bool number(N& v) {
        if (rest_.size() < sizeof v) return false;
        std::memcpy(&v, rest_.data(), sizeof v);
        rest_.remove_prefix(sizeof v);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        if (!number(n) || rest_.size() < n) return false;
        s.assign(rest_.data(), n);
        rest_.remove_prefix(n);
        return true;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Makes an empty temporary file opened for update (std::tmpfile unless a caller or a test
// gives another); null when it cannot.
using TempFileMaker = std::function<std::FILE*()>;

// One sorted chunk in a temporary file: records written, then read back from the start.
class ChunkFile {
public:
    explicit ChunkFile(std::FILE* file) : file_(file) {}
    ~ChunkFile();
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    bool write(const std::string& record);
    bool flush();                      // after the last write
    bool rewind();                     // back to the start for reading
    bool read(std::string& record);    // false at the end or on a failure (then failed())
    bool failed() const { return failed_; }

private:
    std::FILE* file_;
    bool failed_ = false;
};

// The error texts the sort gives (the cause is added in brackets).
std::string sortFileError(const char* what);

template <class T, class Codec, class Less>
class ExternalSort {
public:
    explicit ExternalSort(std::size_t chunkSize, Less less = {}, TempFileMaker makeFile = &std::tmpfile)
        : chunkSize_(std::max<std::size_t>(chunkSize, 1)), less_(std::move(less)), makeFile_(std::move(makeFile)) {
        chunk_.reserve(std::min<std::size_t>(chunkSize_, 4096));
    }

    // Takes a row; false once the sort has failed (see error()).
    bool add(T row) {
        if (!error_.empty()) return false;
        chunk_.push_back(std::move(row));
        if (chunk_.size() >= chunkSize_) spill();
        return error_.empty();
    }

    // Hands every row to `sink` in order, once. False, with error(), when a chunk file failed;
    // rows may then have been handed out already and the caller must drop what it made.
    template <class Sink>
    bool merge(Sink&& sink) {
        if (!error_.empty()) return false;
        if (files_.empty()) {
            std::stable_sort(chunk_.begin(), chunk_.end(), less_);
            for (auto& row : chunk_) sink(std::move(row));
            chunk_.clear();
            return true;
        }
        if (!chunk_.empty() && !spill()) return false;
        for (auto& f : files_)
            if (!f->rewind()) return fail(sortFileError("could not be read back"));
        std::vector<T> heads(files_.size());
        // The chunk whose head comes first on top; equal heads: the earlier chunk.
        auto later = [&](std::size_t a, std::size_t b) {
            if (less_(heads[b], heads[a])) return true;
            if (less_(heads[a], heads[b])) return false;
            return a > b;
        };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> queue(later);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (!next(i, heads[i])) return false;
            if (more_) queue.push(i);
        }
        while (!queue.empty()) {
            const std::size_t i = queue.top();
            queue.pop();
            sink(std::move(heads[i]));
            if (!next(i, heads[i])) return false;
            if (more_) queue.push(i);
        }
        files_.clear();
        return true;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(std::string text) {
        if (error_.empty()) error_ = std::move(text);
        chunk_.clear();
        files_.clear();
        return false;
    }

    // Writes the chunk in memory, sorted, to a new file.
    bool spill() {
        std::stable_sort(chunk_.begin(), chunk_.end(), less_);
        errno = 0;
        std::FILE* raw = makeFile_ ? makeFile_() : nullptr;
        if (!raw) return fail(sortFileError("could not be made"));
        auto file = std::make_unique<ChunkFile>(raw);
        RecordOut out;
        for (const auto& row : chunk_) {
            out.clear();
            Codec::write(out, row);
            if (!file->write(out.bytes())) return fail(sortFileError("could not be written"));
        }
        if (!file->flush()) return fail(sortFileError("could not be written"));
        files_.push_back(std::move(file));
        chunk_.clear();
        return true;
    }

    // Reads chunk i's next row into `row`; sets more_ to whether there was one.
    bool next(std::size_t i, T& row) {
        more_ = files_[i]->read(record_);
        if (!more_) return files_[i]->failed() ? fail(sortFileError("could not be read back")) : true;
        RecordIn in(record_);
        row = T{};
        if (!Codec::read(in, row) || !in.atEnd()) return fail(sortFileError("could not be read back"));
        return true;
    }

    std::size_t chunkSize_;
    Less less_;
    TempFileMaker makeFile_;
    std::vector<T> chunk_;
    std::vector<std::unique_ptr<ChunkFile>> files_;
    std::string record_;
    bool more_ = false;
    std::string error_;
};

}  // namespace tova
