#pragma once
// In which state a connection to the data server is: which transaction it has open on the
// server, how deep its frames are nested, and how many snapshot blocks are held on it. One value,
// so that "what is open now?" is answered here and nowhere else; the back-end moves it through
// its states as the blocks begin and end.
//
// At most one transaction is open on a connection at a time: a frame ends the read-only
// snapshot's transaction in the exchange that begins it, and a table is made in a transaction of
// its own only outside every other. The snapshot blocks outlive the transactions: a read-only
// snapshot held on this connection stays held through the frames inside it (its transaction
// opens again with the first read after each), and the snapshots on the second connection stay
// held while frames go on beside them.

namespace tova::store {

class ConnectionState {
public:
    enum class Open {
        None,              // no transaction: each statement is its own, and a lost connection is reset
        Frame,             // an outermost frame (its inner frames savepoints): holds the frame lock alone
        SingleWrite,       // a single write's own frame: holds the frame lock beside other single writes
        ReadOnlySnapshot,  // the read-only snapshot's transaction of repeatable reads on this connection
        Snapshot,          // the second connection's one transaction: a snapshot of repeatable reads
        TableCreation,     // a table and its indexes made together, outside any frame
    };

    Open open() const { return open_; }
    // A transaction is open on the server: a lost connection took it, and is not reset under it.
    bool inTransaction() const { return open_ != Open::None; }
    // Frames open: 1 the outermost, more its inner frames (savepoints); 0 outside a frame.
    int depth() const { return depth_; }
    bool inFrame() const { return depth_ > 0; }

    // A frame began: an outermost one (Frame or SingleWrite) or one inside it.
    void frameBegan(Open kind) {
        open_ = kind;
        depth_ = 1;
    }
    void innerBegan() { ++depth_; }
    void innerEnded() { --depth_; }
    // The outermost frame ended (landed or rolled back): no transaction is open.
    void frameEnded() {
        open_ = Open::None;
        depth_ = 0;
    }
    // A transaction that is no frame opened (ReadOnlySnapshot, Snapshot, TableCreation), and ended.
    void opened(Open kind) { open_ = kind; }
    void closed() { open_ = Open::None; }

    // Snapshot blocks held on the second connection (PostgresBackend::beginSnapshot), nested.
    int snapshots = 0;
    // Read-only snapshot blocks held on this connection (beginReadOnlySnapshot), nested.
    int ownSnapshots = 0;

private:
    Open open_ = Open::None;
    int depth_ = 0;
};

}  // namespace tova::store
