// The check's own test: every file-local name here that second.cpp defines too is reported,
// and nothing else. The text hides look-alikes in comments, strings and a raw string.
#include <string>
#define OPEN_BLOCK {

namespace tova::sample {
namespace {

/* namespace { void commented() {} } */
const char* text = "namespace { void inString() {} }";
const char* raw = R"x(") namespace { void inRaw() {} } (")x";
const int big = 1'000, brace = '{';

template <class R>
void fillRow(R& row, int n) {
    row = R{n};
}

struct Writer {
    void helper() {}
    static int shared(int) { return 0; }
};

struct Reader {
    Reader();
    int size() const;
    int a_;
    int b_;
};
Reader::Reader() : a_{1}, b_{2} {}

struct [[nodiscard]] Result {
    int code;
};

int Reader::size() const { return a_ + b_; }

bool operator==(const Writer&, const Writer&) { return true; }

const auto twice = [](int x) { return 2 * x; };

namespace detail {
int inner(int x) { return x; }
}  // namespace detail

void afterReader() {}

}  // namespace

static int counted(int x) { return x; }

int exported(int x) { return x; }

}  // namespace tova::sample

TEST(Sample, Body) {
    static int notCounted = 0;
}
