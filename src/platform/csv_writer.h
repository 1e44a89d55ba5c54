#pragma once
// The one writer of comma-separated files: insurer returns, report files, the bureau export
// and the data-file exports all go through it.
//
// A file has a fixed list of columns; each value is cut at its column's width (in
// characters), trailing blanks are dropped (leading blanks, such as those of a
// right-aligned amount, stay), and a value holding a comma, a double quote or a line break
// is quoted as RFC 4180 says, so a name with a comma never shifts the columns. Lines end
// with CR LF. A failure to create or write the file is kept, with the file's name, and every
// call after it reports failure: a file that could not be written is never reported as done.
//
// A file is whole or absent. create() removes the file of that name that is there (the run
// replaces it) and writes the lines to a part file beside it ("<name>.part"); close(), called
// once the whole run has succeeded, puts the part file in place under the file's name. A run
// that ends another way (a read that failed, a stop by the user, a write that failed) calls
// discard(), or simply leaves the writer without close(): the part file is removed and no
// file of that name is left that could pass for the whole.
//
//   CsvWriter out(folder / "MthFee0001.csv", {{"CLIENTID", 25, "Client ID"}, ...});
//   out.create();
//   out.write(out.blankRow().set("CLIENTID", "Monthly Fee"));
//   out.writeHeader();
//   for (...) {
//       if (readFailed) return failed;          // no file
//       out.write({id, loanNo, ...});
//   }
//   if (!out.close()) reportFileFailure(prompter, out);

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tova {

class Prompter;

struct CsvColumn {
    std::string name;       // the record field's name, e.g. "CLIENTID"
    std::size_t width = 0;  // at most this many characters; 0 = no limit
    std::string caption;    // the header row's text; empty = the name
};

enum class CsvQuoting {
    AsNeeded,  // only values holding a comma, a double quote, CR or LF
    Always,    // every value (files whose reader expects every text field in quotes)
};

// One line of the file, addressed by column name; every field starts blank.
class CsvRow {
public:
    CsvRow& set(std::string_view column, std::string value);
    const std::vector<std::string>& values() const { return values_; }

private:
    friend class CsvWriter;
    CsvRow(const std::vector<CsvColumn>& columns) : columns_(&columns), values_(columns.size()) {}
    const std::vector<CsvColumn>* columns_;
    std::vector<std::string> values_;
};

class CsvWriter {
public:
    CsvWriter(std::filesystem::path file, std::vector<CsvColumn> columns, CsvQuoting quoting = CsvQuoting::AsNeeded);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Begins the file anew: an existing file of that name is removed, the lines go to the
    // part file until close().
    bool create();

    // One line; values in column order. Fewer values than columns leave the rest blank;
    // more values than columns is a fault of the caller and fails the file.
    bool write(const std::vector<std::string>& values);
    bool write(std::initializer_list<std::string> values) { return write(std::vector<std::string>(values)); }
    bool write(const CsvRow& row) { return write(row.values()); }
    // The header row: every column's caption.
    bool writeHeader();
    CsvRow blankRow() const { return CsvRow(columns_); }

    // Flushes and closes the part file and puts it in place under the file's name; false when
    // anything failed since create(), and then no file is left.
    bool close();
    // Ends the file unfinished: the part file is removed and close() fails from now on.
    void discard();
    // discard() for a run whose `source` could not be read to its end (`why`: the store's
    // text); error() then says "<name> was not written: <source> could not be read to its end
    // (<why>)."
    void discardUnread(std::string_view source, std::string_view why);

    bool ok() const { return error_.empty(); }
    // What failed, naming the file; empty while all is well.
    const std::string& error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }
    // Where the lines go until close() puts them in place.
    std::filesystem::path partFile() const;
    const std::vector<CsvColumn>& columns() const { return columns_; }

    // One field as it stands in the file: cut, clipped and quoted where needed.
    static std::string field(std::string_view value, std::size_t width, CsvQuoting quoting);

private:
    void fail(const std::string& what, int err);
    void fail(const std::string& what, const std::string& detail);
    void removePart();

    std::filesystem::path file_;
    std::vector<CsvColumn> columns_;
    CsvQuoting quoting_;
    std::FILE* out_ = nullptr;
    bool partMade_ = false;   // the part file is there (made by create(), not yet in place)
    std::string error_;
};

// Tells the user that a file could not be created or written (title "File Error").
void reportFileFailure(Prompter& prompter, const CsvWriter& writer);

}  // namespace tova
