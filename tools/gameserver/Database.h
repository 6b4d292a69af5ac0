#pragma once
// SQLite access for the game server: connections with cached prepared statements, one
// writer at a time, a pool of readers (WAL lets them run beside the writer), and the
// versioned schema migrations. Every SQL text is a constant; values only ever travel as
// bound parameters. Checkpoints (copying the WAL back into the file, with its fsyncs) run
// on a thread of their own, so no request waits for the disk.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Connection;

// One use of a cached prepared statement; resets and clears its bindings when it ends.
class Query {
public:
    Query(Connection& conn, const char* sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::int64_t value);
    Query& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Query& Bind(int index, double value);
    Query& Bind(int index, std::string_view value);
    Query& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    Query& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    Query& BindBlob(int index, const void* data, std::size_t size);
    Query& BindNull(int index);

    // Advances to the next row; false when done. Throws DbError on failure.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* stmt_;
    sqlite3* db_;
};

class Connection {
public:
    explicit Connection(const std::filesystem::path& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // For fixed statements without parameters (pragmas, schema, BEGIN/COMMIT).
    void Exec(const char* sql);
    std::int64_t Changes() const;
    std::int64_t LastInsertId() const;
    sqlite3* Handle() { return db_; }

private:
    friend class Query;
    sqlite3_stmt* Prepared(const char* sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

class Database {
public:
    // Opens the file (creating it), switches to WAL and applies any migration not yet applied.
    // Throws DbError when the file is damaged or was written by a newer schema.
    explicit Database(const std::filesystem::path& path, int readers = 4);
    ~Database();

    // Runs fn(Connection&) in a write transaction (BEGIN IMMEDIATE ... COMMIT) and returns
    // once it is committed; any exception takes back fn's changes and is rethrown. Writes run
    // one at a time, so money changes never interleave.
    //
    // Writes that arrive while another runs are committed together: the thread that finds
    // no write running runs every waiting fn in one transaction, each in a savepoint of its
    // own, so one that fails takes back only its own changes, and then commits once. A write
    // thus costs one turn of the lock and one commit for the group instead of one each
    // (and no thread waits to be woken for its turn). fn may run on another waiting
    // thread: it must not depend on the thread it runs on.
    template <class Fn>
    auto Write(Fn&& fn) {
        using Result = decltype(fn(*writer_));
        if constexpr (std::is_void_v<Result>) {
            WriteJob job([](void* f, Connection& c) { (*static_cast<std::remove_reference_t<Fn>*>(f))(c); }, &fn);
            RunWrite(job);
        } else {
            static_assert(!std::is_reference_v<Result>, "a write returns a value");
            struct Call {
                std::remove_reference_t<Fn>* fn;
                std::optional<Result> result;
            } call{&fn, std::nullopt};
            WriteJob job(
                [](void* p, Connection& c) {
                    auto* call = static_cast<Call*>(p);
                    call->result.emplace((*call->fn)(c));
                },
                &call);
            RunWrite(job);
            return std::move(*call.result);
        }
    }

    // Runs fn(Connection&) in a read transaction on a pooled connection: one snapshot.
    template <class Fn>
    auto Read(Fn&& fn) {
        Lease lease(*this);
        Transaction tx(*lease.conn, "BEGIN");
        if constexpr (std::is_void_v<decltype(fn(*lease.conn))>) {
            fn(*lease.conn);
            tx.Commit();
        } else {
            auto result = fn(*lease.conn);
            tx.Commit();
            return result;
        }
    }

    int SchemaVersion();
    static int LatestSchemaVersion();

    // WAL pages after which a commit wakes the checkpointer (SQLite's own default).
    static constexpr int kCheckpointPages = 1000;
    // WAL pages after which the writer finishes the checkpoint itself, bounding the WAL.
    static constexpr int kCheckpointLimitPages = 4 * kCheckpointPages;

private:
    struct WriteJob {
        WriteJob(void (*r)(void*, Connection&), void* c) : run(r), context(c) {}
        void (*run)(void* context, Connection&);
        void* context;
        std::exception_ptr error;
        // Its thread waits on its own lock, so the end of a group wakes each thread once
        // instead of all of them onto one lock.
        enum class Turn { Wait, Done, RunGroup } turn = Turn::Wait;
        std::mutex mutex;
        std::condition_variable wake;
    };
    static void Tell(WriteJob& job, WriteJob::Turn turn);
    void RunWrite(WriteJob& job);
    void RunGroup(const std::vector<WriteJob*>& group) noexcept;

    class Transaction {
    public:
        // BEGIN and COMMIT run as cached statements: parsing them again on every short
        // read cost as much as the read's own queries.
        Transaction(Connection& c, const char* begin);
        ~Transaction();
        void Commit();

    private:
        Connection& conn_;
        bool done_ = false;
    };
    struct Lease {
        explicit Lease(Database& db);
        ~Lease();
        Database& db;
        Connection* conn;
    };

    void Migrate();
    void StartCheckpointer();
    void Checkpoints();
    static int OnCommit(void* self, sqlite3*, const char*, int pages);

    std::filesystem::path path_;
    std::mutex writeMutex_;  // the writer connection's
    std::mutex queueMutex_;
    std::vector<WriteJob*> waiting_;  // writes not yet begun
    bool groupRunning_ = false;
    std::unique_ptr<Connection> writer_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;

    std::mutex checkpointMutex_;
    std::mutex checkpointPass_;  // held while a checkpoint copies
    std::condition_variable checkpointWanted_;
    bool checkpointDue_ = false, closing_ = false;
    std::unique_ptr<Connection> checkpointer_;
    std::thread checkpointThread_;
};

}  // namespace gameserver
