/*
 * Copies whole files from one database to another and proves each copy by reading it back.
 * copyData first checks source and target for all the files, then handles them one at a time: it
 * sums the source rows, inserts them in a frame on the target, sums what arrived, and commits only
 * if count and checksum agree. A failure stops the run, while files committed before it stay in
 * the target.
 */
#include "store/data_copy.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "store/backend.h"

namespace tova::store {

namespace {

constexpr int kPage = 512;

// A running checksum over the values of a file's rows in insertion order (the field bytes
// only, so that the padding between fields plays no part).
class Checksum {
public:
    // No key is given, so equal field bytes in equal order give equal sums in both databases.
    Checksum() { crypto_generichash_init(&state_, nullptr, 0, kSize); }
    void add(const dict::FileDef& file, const RecordBytes& record) {
        for (const auto& f : file.fields)
            crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(record.data() + f.offset),
                                      static_cast<unsigned long long>(f.width));
    }
    std::array<unsigned char, 32> finish() {
        std::array<unsigned char, kSize> out{};
        crypto_generichash_final(&state_, out.data(), out.size());
        return out;
    }

private:
    static constexpr std::size_t kSize = 32;
    crypto_generichash_state state_;
};

// Reads every row of `file` in insertion order, page by page.
Status eachRow(Backend& backend, const dict::FileDef& file, const std::function<Status(const FetchedRow&)>& use) {
    // The defaults do the rest: key -1 means insertion order, From::Start the first row, and no
    // field list means whole records, which both the checksum and the insert need.
    FetchSpec query;
    query.limit = kPage;
    std::vector<FetchedRow> rows;
    for (;;) {
        if (auto st = backend.fetch(file, query, rows); !st) return st;
        for (const auto& row : rows)
            if (auto st = use(row); !st) return st;
        // A page that is not full is the last. 1024 rows take three fetches: 512, 512 and an empty
        // one that ends the loop.
        if (static_cast<int>(rows.size()) < kPage) return Status::success();
        query.from = FetchSpec::From::Row;
        // In insertion order the row id alone marks the place, so no anchor record is set; the
        // next page starts strictly past it.
        query.anchorRowId = rows.back().ref.rowId;
    }
}

struct Summary {
    std::int64_t rows = 0;
    std::array<unsigned char, 32> sum{};
};

Status summarise(Backend& backend, const dict::FileDef& file, Summary& out) {
    Checksum sum;
    out.rows = 0;
    Status st = eachRow(backend, file, [&](const FetchedRow& row) {
        sum.add(file, row.record);
        ++out.rows;
        return Status::success();
    });
    // Finished on failure too, but the sum then covers only the rows read so far, so callers look
    // at the status first.
    out.sum = sum.finish();
    return st;
}

std::string describe(const Status& st) { return st.detail.empty() ? st.text : st.text + " (" + st.detail + ")"; }

}  // namespace

std::vector<const dict::FileDef*> storeFiles() {
    std::vector<const dict::FileDef*> files;
    for (const auto* file : dict::allFiles())
        if (file->kind == dict::FileKind::Store) files.push_back(file);
    return files;
}

CopyResult copyData(Database& from, Database& to, const std::vector<const dict::FileDef*>& files,
                    const std::function<void(const std::string& label)>& progress) {
    // A repeated sodium_init returns 1, so only a negative result counts as failure.
    if (sodium_init() < 0) return {false, {}, "libsodium could not be initialised", {}};
    CopyResult result;
    // A file whose look-up fails is neither left out of the copy nor taken for one the target
    // does not hold: the copy stops there, before anything is written.
    std::vector<const dict::FileDef*> present;
    for (const auto* file : files) {
        const TableStatus there = from.fileExists(file->label);
        if (there.failed()) return {false, file->label, describe(there), {}};
        if (there.exists()) present.push_back(file);
    }

    // Nothing is written to a target that already holds rows of a file to be copied.
    for (const auto* file : present) {
        const TableStatus there = to.fileExists(file->label);
        if (there.failed()) return {false, file->label, describe(there), {}};
        if (there.absent()) continue;
        std::int64_t n = 0;
        if (auto st = to.backend().count(*file, n); !st) return {false, file->label, describe(st), {}};
        if (n > 0) return {false, {}, "the target already holds rows of " + file->label, {}};
    }

    for (const auto* file : present) {
        if (progress) progress(file->label);
        // Returns the result with the files already committed still listed in it, so the caller
        // can tell how far the copy came.
        auto fail = [&](const Status& st) {
            result.failedFile = file->label;
            result.error = describe(st);
            return result;
        };
        // The source is read twice, here and for the inserts; a row that changes in between shows
        // up below as a differing count or sum.
        Summary source;
        if (auto st = summarise(from.backend(), *file, source); !st) return fail(st);

        Transaction frame(to);
        if (!frame.ok()) return fail(frame.status());
        if (auto st = to.ensureFile(*file); !st) return fail(st);
        // Rows go in by the source's insertion order, because the checksum depends on order. The
        // new row's ref is dropped, as row ids are not compared.
        Status st = eachRow(from.backend(), *file, [&](const FetchedRow& row) {
            RowRef ref;
            return to.backend().insert(*file, row.record.data(), ref);
        });
        if (!st) return fail(st);
        Summary target;
        // Read before the commit, inside the frame, where reads see the frame's own rows.
        if (st = summarise(to.backend(), *file, target); !st) return fail(st);
        if (target.rows != source.rows)
            return fail(Status::error(Err::System, std::to_string(target.rows) + " rows arrived of " +
                                                       std::to_string(source.rows)));
        if (target.sum != source.sum) return fail(Status::error(Err::System, "the values that arrived differ"));
        if (st = frame.commit(); !st) return fail(st);
        result.copied.push_back({file->label, source.rows});
    }
    // Also reached when the source holds none of the files: success with nothing copied.
    result.ok = true;
    return result;
}

}  // namespace tova::store
