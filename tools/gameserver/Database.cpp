#include "tools/gameserver/Database.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace gameserver {
namespace {

// Each entry moves the schema one version up and runs in its own transaction; the file's
// PRAGMA user_version counts the entries applied. Never edit an entry once released: add one.
const char* const kMigrations[] = {
    // 1: accounts, sessions, camels, owned items, the catalogue, codes, races and events.
    R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  public_id TEXT NOT NULL UNIQUE,
  user_name TEXT UNIQUE COLLATE NOCASE,
  email TEXT UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL DEFAULT '',
  password_hash TEXT,
  device_id TEXT,
  social_key BLOB UNIQUE,
  country TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL CHECK (coins >= 0),
  gems INTEGER NOT NULL CHECK (gems >= 0),
  xp INTEGER NOT NULL DEFAULT 0,
  races_won INTEGER NOT NULL DEFAULT 0,
  races_lost INTEGER NOT NULL DEFAULT 0,
  tournaments_won INTEGER NOT NULL DEFAULT 0,
  tournaments_total INTEGER NOT NULL DEFAULT 0,
  logo_shape INTEGER NOT NULL DEFAULT 0,
  logo_color INTEGER NOT NULL DEFAULT 1,
  ezba_id INTEGER NOT NULL,
  jockey_upgrade_id INTEGER NOT NULL DEFAULT 0,
  is_tutorial INTEGER NOT NULL DEFAULT 1,
  profile_photo TEXT NOT NULL DEFAULT '',
  reg_token TEXT NOT NULL DEFAULT '',
  reward_day INTEGER NOT NULL DEFAULT 1,
  reward_claimed INTEGER NOT NULL DEFAULT 0,
  last_visit_day INTEGER NOT NULL DEFAULT 0,
  advert_day INTEGER NOT NULL DEFAULT 0,
  advert_count INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL
);
CREATE TABLE sessions (
  token_hash BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_ms INTEGER NOT NULL
);
CREATE INDEX sessions_account ON sessions(account_id);
CREATE TABLE camels (
  sub_id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  item_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  age INTEGER NOT NULL,
  gender TEXT NOT NULL,
  height REAL NOT NULL,
  weight REAL NOT NULL,
  speed REAL NOT NULL,
  response REAL NOT NULL,
  health INTEGER NOT NULL,
  stamina INTEGER NOT NULL,
  cleanliness INTEGER NOT NULL,
  food_quality INTEGER NOT NULL,
  medicine_quality INTEGER NOT NULL,
  races_won INTEGER NOT NULL DEFAULT 0,
  races_lost INTEGER NOT NULL DEFAULT 0,
  tournaments_won INTEGER NOT NULL DEFAULT 0,
  tournaments_total INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX camels_account ON camels(account_id);
CREATE TABLE inventory (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  category TEXT NOT NULL,
  item_id INTEGER NOT NULL,
  qty INTEGER NOT NULL CHECK (qty > 0),
  PRIMARY KEY (account_id, category, item_id)
) WITHOUT ROWID;
CREATE TABLE catalogue (
  category TEXT NOT NULL,
  item_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (category, item_id)
);
CREATE TABLE codes (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  target TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  expires_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, purpose)
);
CREATE TABLE open_races (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  camel_sub_id INTEGER NOT NULL,
  mode TEXT NOT NULL,
  max_coins INTEGER NOT NULL,
  max_gems INTEGER NOT NULL,
  max_xp INTEGER NOT NULL,
  started_ms INTEGER NOT NULL
);
CREATE TABLE event_wins (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  period INTEGER NOT NULL,
  wins INTEGER NOT NULL DEFAULT 0,
  unclaimed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, kind, period)
);
CREATE INDEX event_wins_period ON event_wins(kind, period, wins DESC);
)sql",
    // 2: the shortest time the open race can be run in, and session lifetimes.
    R"sql(
ALTER TABLE open_races ADD COLUMN min_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sessions ADD COLUMN used_ms INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET used_ms = created_ms;
)sql",
};

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
}

}  // namespace

// ---- Query ---------------------------------------------------------------------------

Query::Query(Connection& conn, const char* sql) : stmt_(conn.Prepared(sql)), db_(conn.db_) {}

Query::~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Query& Query::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value), db_, "bind");
    return *this;
}
Query& Query::Bind(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value), db_, "bind");
    return *this;
}
Query& Query::Bind(int index, std::string_view value) {
    Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT), db_, "bind");
    return *this;
}
Query& Query::BindBlob(int index, const void* data, std::size_t size) {
    Check(sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT), db_, "bind");
    return *this;
}
Query& Query::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_, index), db_, "bind");
    return *this;
}

bool Query::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(std::string("step: ") + sqlite3_errmsg(db_));
}

void Query::Run() {
    while (Step()) {}
}

std::int64_t Query::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Query::Real(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Query::Text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}
bool Query::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- Connection ----------------------------------------------------------------------

Connection::Connection(const std::filesystem::path& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path.string() + ": " + msg);
    }
    // Another process (a second server on the same file, the sqlite3 shell) may hold the
    // write lock briefly; wait for it instead of failing the request.
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA foreign_keys = ON");
}

Connection::~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Connection::Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

std::int64_t Connection::Changes() const { return sqlite3_changes(db_); }
std::int64_t Connection::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

sqlite3_stmt* Connection::Prepared(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), db_, "prepare");
    statements_.emplace(sql, stmt);
    return stmt;
}

// ---- Database ------------------------------------------------------------------------

Database::Transaction::~Transaction() {
    if (!done_) {
        try {
            conn_.Exec("ROLLBACK");
        } catch (const DbError& e) {
            spdlog::error("rollback failed: {}", e.what());
        }
    }
}

Database::Transaction::Transaction(Connection& c, const char* begin) : conn_(c) { Query(conn_, begin).Run(); }

void Database::Transaction::Commit() {
    Query(conn_, "COMMIT").Run();
    done_ = true;
}

void Database::Tell(WriteJob& job, WriteJob::Turn turn) {
    // Under the job's lock: its thread cannot see the turn, return and end the job before
    // the lock is free, and nothing here touches the job after that.
    std::lock_guard lock(job.mutex);
    job.turn = turn;
    job.wake.notify_one();
}

void Database::RunWrite(WriteJob& job) {
    bool runGroup;
    {
        std::lock_guard lock(queueMutex_);
        waiting_.push_back(&job);
        runGroup = !groupRunning_;
        groupRunning_ = true;
    }
    if (!runGroup) {
        std::unique_lock lock(job.mutex);
        job.wake.wait(lock, [&] { return job.turn != WriteJob::Turn::Wait; });
        runGroup = job.turn == WriteJob::Turn::RunGroup;
    }
    if (runGroup) {
        // This thread runs every write waiting, its own among them, then hands the next
        // group (what came meanwhile) to the first of its writers.
        std::vector<WriteJob*> group;
        {
            std::lock_guard lock(queueMutex_);
            group.swap(waiting_);
        }
        RunGroup(group);
        WriteJob* next = nullptr;
        {
            std::lock_guard lock(queueMutex_);
            if (waiting_.empty()) {
                groupRunning_ = false;
            } else {
                next = waiting_.front();
            }
        }
        if (next) Tell(*next, WriteJob::Turn::RunGroup);
        for (WriteJob* j : group)
            if (j != &job) Tell(*j, WriteJob::Turn::Done);
    }
    if (job.error) std::rethrow_exception(job.error);
}

void Database::RunGroup(const std::vector<WriteJob*>& group) noexcept {
    std::lock_guard lock(writeMutex_);
    sqlite3* handle = writer_->Handle();
    const auto failWith = [](WriteJob& job, const std::exception_ptr& e) {
        if (!job.error) job.error = e;
    };
    std::size_t next = 0;
    while (next < group.size()) {
        const std::size_t first = next;
        try {
            Query(*writer_, "BEGIN IMMEDIATE").Run();
        } catch (...) {
            const auto e = std::current_exception();
            for (; next < group.size(); ++next) failWith(*group[next], e);
            return;
        }
        // A write on its own is the whole transaction, as it always was.
        const bool alone = group.size() - first == 1;
        if (alone) {
            WriteJob& job = *group[next++];
            try {
                job.run(job.context, *writer_);
            } catch (...) {
                job.error = std::current_exception();
            }
        } else {
            for (; next < group.size(); ++next) {
                WriteJob& job = *group[next];
                try {
                    Query(*writer_, "SAVEPOINT write").Run();
                    try {
                        job.run(job.context, *writer_);
                    } catch (...) {
                        job.error = std::current_exception();
                        if (!sqlite3_get_autocommit(handle)) {
                            Query(*writer_, "ROLLBACK TO write").Run();
                        }
                    }
                    if (!sqlite3_get_autocommit(handle)) Query(*writer_, "RELEASE write").Run();
                } catch (...) {
                    failWith(job, std::current_exception());
                }
                // Some errors (a full disk, I/O) make SQLite roll the whole transaction back:
                // the writes before this one are gone with it, and the rest go on in a new one.
                if (sqlite3_get_autocommit(handle)) {
                    const auto e = std::make_exception_ptr(DbError(std::string("write rolled back: ") +
                                                                   sqlite3_errmsg(handle)));
                    for (std::size_t i = first; i <= next; ++i) failWith(*group[i], e);
                    ++next;
                    break;
                }
            }
        }
        if (sqlite3_get_autocommit(handle)) continue;  // rolled back already
        // A write that failed on its own leaves nothing; otherwise what succeeded is committed.
        bool rollBack = alone && group[first]->error;
        if (!rollBack) {
            try {
                Query(*writer_, "COMMIT").Run();
            } catch (...) {
                const auto e = std::current_exception();
                for (std::size_t i = first; i < next; ++i) failWith(*group[i], e);
                rollBack = true;
            }
        }
        if (rollBack && !sqlite3_get_autocommit(handle)) {
            try {
                writer_->Exec("ROLLBACK");
            } catch (const DbError& e) {
                spdlog::error("rollback failed: {}", e.what());
            }
        }
    }
}

Database::Lease::Lease(Database& d) : db(d), conn(nullptr) {
    {
        std::lock_guard lock(db.poolMutex_);
        if (!db.idle_.empty()) {
            conn = db.idle_.back().release();
            db.idle_.pop_back();
        }
    }
    if (!conn) conn = new Connection(db.path_);
}

Database::Lease::~Lease() {
    std::lock_guard lock(db.poolMutex_);
    db.idle_.emplace_back(conn);
}

namespace {

// SQLite's memory statistics take a global lock on every allocation, which serialises all
// connections; nothing here reads them. Must precede SQLite's initialisation, so it is
// done before the first connection (and is ignored when the process started SQLite first).
void TurnOffMemoryStatistics() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// The file holds password hashes, e-mail addresses and device ids: the server's user only.
// SQLite gives its WAL and shared-memory files the mode of the database file.
void MakePrivate(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // the open below reports why
    ::fchmod(fd, 0600);
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::chmod((path.string() + suffix).c_str(), 0600);  // absent files are no error here
    }
}

}  // namespace

Database::Database(const std::filesystem::path& path, int readers) : path_(path) {
    TurnOffMemoryStatistics();
    MakePrivate(path);
    writer_ = std::make_unique<Connection>(path);
    writer_->Exec("PRAGMA journal_mode = WAL");
    // In WAL mode NORMAL never corrupts the file and keeps every commit across a crash of
    // the process; only a power cut can drop the last commits.
    writer_->Exec("PRAGMA synchronous = NORMAL");
    {
        Query q(*writer_, "PRAGMA quick_check");
        if (q.Step() && q.Text(0) != "ok") throw DbError("database " + path.string() + " is damaged");
    }
    Migrate();
    for (int i = 0; i < readers; ++i) idle_.push_back(std::make_unique<Connection>(path));
    StartCheckpointer();
}

Database::~Database() {
    if (!checkpointThread_.joinable()) return;
    {
        std::lock_guard lock(checkpointMutex_);
        closing_ = true;
    }
    checkpointWanted_.notify_one();
    checkpointThread_.join();
}

// A commit that leaves the WAL long used to copy it back into the file itself, fsyncs
// included, while every other write waited on it (tens of milliseconds). The writer now
// only wakes this thread, whose passive checkpoint runs beside readers and writers alike;
// commits stay as durable as before (in the WAL, synced at each checkpoint).
void Database::StartCheckpointer() {
    checkpointer_ = std::make_unique<Connection>(path_);
    checkpointer_->Exec("PRAGMA synchronous = NORMAL");
    writer_->Exec("PRAGMA wal_autocheckpoint = 0");
    sqlite3_wal_hook(writer_->Handle(), &Database::OnCommit, this);
    checkpointThread_ = std::thread([this] { Checkpoints(); });
}

int Database::OnCommit(void* self, sqlite3* handle, const char*, int pages) {
    if (pages < kCheckpointPages) return SQLITE_OK;
    auto* db = static_cast<Database*>(self);
    // The WAL starts over only once all of it is in the file, which a checkpoint beside
    // steady writes never reaches; past this mark the writer finishes the copy itself, with
    // no other write between, as it did before (most of it is copied by then).
    if (pages >= kCheckpointLimitPages) {
        std::lock_guard pass(db->checkpointPass_);  // after a pass under way, which holds the copy
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    {
        std::lock_guard lock(db->checkpointMutex_);
        if (db->checkpointDue_) return SQLITE_OK;
        db->checkpointDue_ = true;
    }
    db->checkpointWanted_.notify_one();
    return SQLITE_OK;
}

void Database::Checkpoints() {
    std::unique_lock lock(checkpointMutex_);
    while (true) {
        checkpointWanted_.wait(lock, [this] { return checkpointDue_ || closing_; });
        if (closing_) return;
        checkpointDue_ = false;
        lock.unlock();
        bool left;
        {
            std::lock_guard pass(checkpointPass_);
            int walPages = 0, copied = 0;
            const int rc = sqlite3_wal_checkpoint_v2(checkpointer_->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     &walPages, &copied);
            // Busy only means another process checkpoints or holds the file: the next
            // commit past the mark asks again.
            if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
                spdlog::warn("database checkpoint failed: {}", sqlite3_errmsg(checkpointer_->Handle()));
            }
            left = rc == SQLITE_OK && copied < walPages;
        }
        lock.lock();
        // What the writers added meanwhile is copied by the next pass, shortly, so the WAL
        // is all in the file soon after they pause (and can start over).
        if (left) {
            checkpointWanted_.wait_for(lock, std::chrono::milliseconds(10), [this] { return closing_; });
            checkpointDue_ = true;
        }
    }
}

int Database::LatestSchemaVersion() { return static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0])); }

int Database::SchemaVersion() {
    std::lock_guard lock(writeMutex_);
    Query q(*writer_, "PRAGMA user_version");
    return q.Step() ? static_cast<int>(q.Int(0)) : 0;
}

void Database::Migrate() {
    int version = SchemaVersion();
    if (version > LatestSchemaVersion()) {
        throw DbError("database " + path_.string() + " has schema version " + std::to_string(version) +
                      ", newer than this server (" + std::to_string(LatestSchemaVersion()) +
                      "): run a newer camelrace-server");
    }
    std::lock_guard lock(writeMutex_);
    for (int v = version; v < LatestSchemaVersion(); ++v) {
        Transaction tx(*writer_, "BEGIN IMMEDIATE");
        writer_->Exec(kMigrations[v]);
        // The version is a pragma, so it cannot be a bound parameter; it is our own number.
        writer_->Exec(("PRAGMA user_version = " + std::to_string(v + 1)).c_str());
        tx.Commit();
        spdlog::info("database {} migrated to schema version {}", path_.string(), v + 1);
    }
}

}  // namespace gameserver
