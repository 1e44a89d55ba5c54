#pragma once
// A table of a remote SQL database reached over ODBC (the bureau's response table): the
// table is named by the file's label and its columns by the field names. The connection
// string may hold a password: it is never logged, shown or put into an error text.

#include <functional>
#include <memory>
#include <string>

#include "dictionary/file_def.h"
#include "store/status.h"

namespace tova::store {

class RemoteTable {
public:
    // Connects and creates the table (with its keys) when it is missing.
    static std::unique_ptr<RemoteTable> open(const std::string& connectionString, const dict::FileDef& file,
                                             Status& status);
    ~RemoteTable();
    RemoteTable(const RemoteTable&) = delete;
    RemoteTable& operator=(const RemoteTable&) = delete;

    const dict::FileDef& def() const { return def_; }

    // A frame over the adds: begin() turns the connection's autocommit off, commit() lands
    // every add since, rollback() drops them; both turn autocommit back on. Reads on this
    // connection see the frame's own rows.
    Status begin();
    Status commit();
    void rollback();
    bool inFrame() const { return inFrame_; }

    Status add(const void* record);
    // Reads into `record` the first row whose key components equal those in `record`.
    ReadStatus get(int key, void* record);

private:
    struct Handles;
    RemoteTable(const dict::FileDef& file, std::unique_ptr<Handles> h);
    Status createIfMissing();
    Status prepared(void*& handle, const std::function<std::string()>& build);
    const dict::FileDef& def_;
    std::unique_ptr<Handles> h_;
    bool inFrame_ = false;
};

// A connection string with the value of every PWD=/Password= entry masked, for logs.
std::string maskedConnectionString(const std::string& connectionString);

}  // namespace tova::store
