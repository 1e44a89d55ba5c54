#pragma once
// The one result of a routine above the store (a posting, a correction, an account
// adjustment, a run over many loans, a workspace action):
//
//   done       the routine did its work; its writes landed. A routine with a value of its own
//              (the path a payment took, whether a loan's VAT changed) gives it here.
//   refused    the user was told why (a message was shown); nothing was written.
//   cancelled  the user stopped it (a question answered No, a window closed); nothing written.
//   failed     a read or write of the data files failed and nothing was written; status()
//              is the store's status of the failure. Most routines show the file-error
//              report themselves; one that leaves it to its caller says so in its comment.
//
// The store's own operations keep store::Status. A caller tests the kind it acts on; a result
// converts to true only when done.
//
// What a result assumes is asserted (assert: on in the CI and Sanitize builds, which define no
// NDEBUG; off in a Release build): passOn() of a done result, value() of a result not done.
//
//   core::Result<PaymentPath> r = acceptPayment(...);
//   if (r) showReceipt(r.value());
//   else if (r.isFailed()) log(r.status().text);
//   if (issueQuotation(...).isDoneWith(QuotationIssue::Issued)) printAgreement();

#include <cassert>
#include <optional>
#include <utility>

#include "store/status.h"

namespace tova::core {

enum class ResultKind { Done, Refused, Cancelled, Failed };

// What every result holds besides the value: its kind and, when failed, the store's status.
class ResultBase {
public:
    ResultKind kind() const { return kind_; }
    bool isDone() const { return kind_ == ResultKind::Done; }
    bool isRefused() const { return kind_ == ResultKind::Refused; }
    bool isCancelled() const { return kind_ == ResultKind::Cancelled; }
    bool isFailed() const { return kind_ == ResultKind::Failed; }
    explicit operator bool() const { return isDone(); }
    // The store's status of a failed result; success for every other kind.
    const store::Status& status() const { return status_; }

protected:
    explicit ResultBase(ResultKind kind, store::Status status = {}) : kind_(kind), status_(std::move(status)) {}

private:
    ResultKind kind_;
    store::Status status_;
};

template <class T = void>
class Result;

// The ends without a value, alike for every result; `R` is the result they make.
template <class R>
class ResultEnds : public ResultBase {
public:
    static R refused() { return R(ResultKind::Refused); }
    static R cancelled() { return R(ResultKind::Cancelled); }
    static R failed(store::Status status) { return R(ResultKind::Failed, std::move(status)); }
    // A routine that stops where a routine it called stopped passes that result on (refused,
    // cancelled or failed with its status); `other` must not be done (it would pass on a done
    // result without the value it was done with).
    template <class U>
    static R passOn(const Result<U>& other) {
        assert(!other.isDone() && "a done result is not passed on");
        return R(other.kind(), other.status());
    }

protected:
    using ResultBase::ResultBase;
};

template <class T>
class [[nodiscard]] Result : public ResultEnds<Result<T>> {
public:
    static Result done(T value) { return Result(ResultKind::Done, {}, std::move(value)); }

    // The routine's value; only a done result has one.
    const T& value() const {
        assert(this->isDone() && "only a done result has a value");
        return *value_;
    }
    T& value() {
        assert(this->isDone() && "only a done result has a value");
        return *value_;
    }
    // Done, with this value (a loan issued, not "no such quotation").
    bool isDoneWith(const T& v) const { return this->isDone() && *value_ == v; }

private:
    friend class ResultEnds<Result>;
    explicit Result(ResultKind kind, store::Status status = {}, std::optional<T> value = std::nullopt)
        : ResultEnds<Result>(kind, std::move(status)), value_(std::move(value)) {}
    std::optional<T> value_;
};

template <>
class [[nodiscard]] Result<void> : public ResultEnds<Result<void>> {
public:
    static Result done() { return Result(ResultKind::Done); }

private:
    friend class ResultEnds<Result>;
    explicit Result(ResultKind kind, store::Status status = {}) : ResultEnds<Result>(kind, std::move(status)) {}
};

}  // namespace tova::core
