// The other half of first.cpp's pairs, and names that only look like them.
namespace tova {
namespace sample {

namespace {

void fillRow(std::string& row) { row.clear(); }

class Writer final : public Base<int(int)> {
public:
    int shared(double) { return 1; }
};

bool operator==(const Writer&, const Writer&) { return false; }

struct [[nodiscard]] Result {
    bool ok;
};

void helper() {}
int size() { return 0; }
void commented() {}
void inString() {}
void inRaw() {}
int inner(int x) { return x; }

namespace detail {
template <typename T>
T inner(T x) {
    return x;
}
}  // namespace detail

void afterReader() {}

}  // namespace

static int counted(double x) { return 0; }

int exported(int x) { return x; }

}  // namespace sample

namespace other {
namespace {
void fillRow() {}
}  // namespace
}  // namespace other
}  // namespace tova
