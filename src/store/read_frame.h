#pragma once
// One read transaction for the reads of one short operation (a list reading its window, a
// locator's jump): from the frame's start to its end the reads outside a write frame share
// it, so a window read by two statements sees one moment of the data and costs one
// transaction instead of two (see Backend::beginRead). Hold it only while the operation
// reads, never across a wait for the user: in WAL mode it holds off no writer of another
// connection, but the write-ahead log is not checkpointed past it while it lasts. A write
// frame begun inside it ends it first; the reads after that frame share a new one, of the
// moment of the first of them.
//
//   {
//       store::ReadFrame frame(db);
//       ... read a page, then the rows above it ...
//   }                                   // the read transaction ends here

#include "store/backend.h"
#include "store/database.h"

namespace tova::store {

class ReadFrame {
public:
    explicit ReadFrame(Database& db) : backend_(db.backend()) { backend_.beginRead(); }
    ~ReadFrame() { backend_.endRead(); }
    ReadFrame(const ReadFrame&) = delete;
    ReadFrame& operator=(const ReadFrame&) = delete;

private:
    Backend& backend_;
};

}  // namespace tova::store
