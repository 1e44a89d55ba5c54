#pragma once
// A store back-end for tests that fails on purpose: it passes every call to the real
// back-end, except that the Nth insert, update, delete, commit, file creation, page read,
// read of one row by its id or look-up of a file (counted from when the fault is set) fails
// with a chosen error instead of reaching the store. Failing a commit rolls the frame back,
// as a store that cannot write would.
//
//   auto& faults = test::injectFaults(*db);
//   faults.failAt(test::FaultBackend::Op::Insert, 3, test::FaultBackend::Fault::DiskFull);
//   ... run a posting; it must leave nothing written and report the failure ...
//   faults.fired()   // whether the fault was met

#include <memory>
#include <string>

#include "store/backend.h"
#include "store/database.h"

namespace tova::test {

class FaultBackend : public store::Backend {
public:
    enum class Op { Insert, Update, Remove, Commit, Create, Fetch, FetchRow, LookUp };
    enum class Fault { IoError, DiskFull, Busy, Clash };

    explicit FaultBackend(std::unique_ptr<store::Backend> inner) : inner_(std::move(inner)) {}

    // Fails the nth call of `op` from now (1 = the next one) and the `times` - 1 calls of it
    // after that; clears any earlier fault. With `onFile`, only the calls on that file count.
    void failAt(Op op, int nth, Fault fault, int times = 1, std::string onFile = {}) {
        op_ = op;
        left_ = nth;
        fault_ = fault;
        times_ = times;
        onFile_ = std::move(onFile);
        fired_ = false;
    }
    void clear() { left_ = 0; }
    bool fired() const { return fired_; }
    // The file whose row or look-up the fault refused (empty for a commit).
    const std::string& firedOn() const { return firedOn_; }
    // Calls of an operation that reached this back-end since it was put in place.
    int calls(Op op) const { return counts_[static_cast<int>(op)]; }
    // Page reads (fetch) and the rows they brought, since it was put in place or counted
    // afresh: what a reader cost the store.
    int pageReads() const { return pageReads_; }
    std::int64_t rowsFetched() const { return rowsFetched_; }
    void countReadsAfresh() {
        pageReads_ = 0;
        rowsFetched_ = 0;
    }

    // The status the store gives for each fault.
    static store::Status statusOf(Fault fault) {
        switch (fault) {
        case Fault::IoError: return store::Status::error(store::Err::System, "injected: disk I/O error");
        case Fault::DiskFull: return store::Status::error(store::Err::DiskFull, "injected: database or disk is full");
        case Fault::Busy: return store::Status::error(store::Err::Busy, "injected: database is locked");
        case Fault::Clash: return store::Status::error(store::Err::DupKey, "injected: UNIQUE constraint failed");
        }
        return store::Status::error(store::Err::System);
    }

    store::TableStatus tableExists(const std::string& table) override {
        if (auto st = injected(Op::LookUp, table); !st) return store::TableStatus::failure(st);
        return inner_->tableExists(table);
    }
    store::Status createTable(const dict::FileDef& file, const std::string& table) override {
        if (auto st = injected(Op::Create, file.label); !st) return st;
        return inner_->createTable(file, table);
    }
    store::Status dropTable(const std::string& table) override { return inner_->dropTable(table); }
    store::Status renameTable(const std::string& from, const std::string& to) override {
        return inner_->renameTable(from, to);
    }
    store::Status copyTable(const std::string& from, const std::string& to, const dict::FileDef& layout) override {
        return inner_->copyTable(from, to, layout);
    }
    store::Status rebuildIndexes(const dict::FileDef& file, const std::string& table) override {
        return inner_->rebuildIndexes(file, table);
    }
    void setBusyWait(std::chrono::milliseconds wait) override { inner_->setBusyWait(wait); }
    int writersQueued() const override { return inner_->writersQueued(); }
    std::int64_t setPageCacheKib(std::int64_t kib) override { return inner_->setPageCacheKib(kib); }

    store::Status beginSnapshot() override { return inner_->beginSnapshot(); }
    void endSnapshot() override { inner_->endSnapshot(); }

    store::Status begin() override { return inner_->begin(); }
    store::Status commit() override {
        if (auto st = injected(Op::Commit, {}); !st) {
            inner_->rollback();
            return st;
        }
        return inner_->commit();
    }
    void rollback() override { inner_->rollback(); }
    int depth() const override { return inner_->depth(); }

    store::Status insert(const dict::FileDef& file, const void* record, store::RowRef& ref) override {
        if (auto st = injected(Op::Insert, file.label); !st) return st;
        return inner_->insert(file, record, ref);
    }
    store::Status update(const dict::FileDef& file, store::RowRef& ref, const void* record) override {
        if (auto st = injected(Op::Update, file.label); !st) return st;
        return inner_->update(file, ref, record);
    }
    store::Status updateChanged(const dict::FileDef& file, store::RowRef& ref, const void* record,
                                const void* before) override {
        if (auto st = injected(Op::Update, file.label); !st) return st;
        return inner_->updateChanged(file, ref, record, before);
    }
    bool writesChangedFieldsOnly() const override { return inner_->writesChangedFieldsOnly(); }
    store::Status remove(const dict::FileDef& file, const store::RowRef& ref) override {
        if (auto st = injected(Op::Remove, file.label); !st) return st;
        return inner_->remove(file, ref);
    }
    store::Status fetch(const dict::FileDef& file, const store::FetchSpec& query,
                        std::vector<store::FetchedRow>& rows) override {
        if (auto st = injected(Op::Fetch, file.label); !st) return st;
        auto st = inner_->fetch(file, query, rows);
        ++pageReads_;
        rowsFetched_ += static_cast<std::int64_t>(rows.size());
        return st;
    }
    store::Status fetchRow(const dict::FileDef& file, std::int64_t rowId, store::FetchedRow& row) override {
        if (auto st = injected(Op::FetchRow, file.label); !st) return st;
        return inner_->fetchRow(file, rowId, row);
    }
    store::Status count(const dict::FileDef& file, std::int64_t& n) override { return inner_->count(file, n); }
    store::Status clear(const dict::FileDef& file) override { return inner_->clear(file); }
    store::Status maxValue(const dict::FileDef& file, int field, std::int64_t& value) override {
        return inner_->maxValue(file, field, value);
    }
    store::Status highestText(const dict::FileDef& file, int key, int field, const void* record, const std::string& low,
                              const std::string& high, std::string& value) override {
        return inner_->highestText(file, key, field, record, low, high, value);
    }
    // An injected clash is on the file's first unique key, as if another station had just
    // taken those values.
    bool keyTaken(const dict::FileDef& file, int key, const void* record, std::int64_t exceptRowId) override {
        if (clashPending_ && file.keys[static_cast<std::size_t>(key)].unique) {
            clashPending_ = false;
            return true;
        }
        return inner_->keyTaken(file, key, record, exceptRowId);
    }

private:
    store::Status injected(Op op, const std::string& file) {
        ++counts_[static_cast<int>(op)];
        if (left_ <= 0 || op != op_ || (!onFile_.empty() && file != onFile_) || --left_ > 0)
            return store::Status::success();
        if (--times_ > 0) left_ = 1;   // the next call fails too
        fired_ = true;
        firedOn_ = file;
        clashPending_ = fault_ == Fault::Clash;
        return statusOf(fault_);
    }

    std::unique_ptr<store::Backend> inner_;
    Op op_ = Op::Insert;
    Fault fault_ = Fault::IoError;
    int left_ = 0;
    int times_ = 1;
    std::string onFile_;
    bool fired_ = false;
    std::string firedOn_;
    bool clashPending_ = false;
    int counts_[8] = {};
    int pageReads_ = 0;
    std::int64_t rowsFetched_ = 0;
};

// Puts a FaultBackend in front of the database's back-end and returns it (owned by `db`).
inline FaultBackend& injectFaults(store::Database& db) {
    FaultBackend* faults = nullptr;
    db.interpose([&](std::unique_ptr<store::Backend> inner) {
        auto wrapper = std::make_unique<FaultBackend>(std::move(inner));
        faults = wrapper.get();
        return wrapper;
    });
    return *faults;
}

}  // namespace tova::test
