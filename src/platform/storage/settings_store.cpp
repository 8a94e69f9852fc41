#include "platform/storage/settings_store.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <utility>
#include <vector>

namespace Engine {
namespace {

namespace fs = std::filesystem;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DbCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Leaves a shared prepared statement ready for its next use, whatever path the caller takes.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementUse() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// The value column has no declared type, so SQLite keeps each value as it was bound: an int
// stays INTEGER, a string stays TEXT, and the type of a row is the type of its last write.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS settings ("
                                "key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";

// One stored row, as read back from a store that is readable but cannot be kept.
struct Row {
    std::string key;
    bool isInt = false;
    sqlite3_int64 intValue = 0;
    std::string text;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string ErrorText(sqlite3* db, int code) {
    if (db != nullptr && sqlite3_errcode(db) == code) {
        return sqlite3_errmsg(db);
    }
    return sqlite3_errstr(code);
}

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

// Runs a statement without parameters to completion; returns the SQLite result code.
int Execute(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK) {
        return code;
    }
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

std::optional<std::vector<Row>> ReadAllRows(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, kSelectAll, -1, &raw, nullptr) != SQLITE_OK) {
        return std::nullopt;
    }
    Statement statement(raw);
    std::vector<Row> rows;
    int code = SQLITE_OK;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        Row row;
        row.key = ColumnText(statement.get(), 0);
        const int type = sqlite3_column_type(statement.get(), 1);
        if (type == SQLITE_INTEGER) {
            row.isInt = true;
            row.intValue = sqlite3_column_int64(statement.get(), 1);
        } else if (type == SQLITE_TEXT) {
            row.text = ColumnText(statement.get(), 1);
        } else {
            continue; // Not a value this store ever writes.
        }
        rows.push_back(std::move(row));
    }
    if (code != SQLITE_DONE) {
        return std::nullopt;
    }
    return rows;
}

// The outcome of trying to use one database as the store.
struct Attempt {
    Database db;
    std::string problem; // empty when the store is usable
    bool damaged = true; // false when the file is fine but held by another program
    // What could still be read from a store that is readable but unusable.
    std::vector<Row> salvage;
};

// Opens `path` (or memory when empty) and proves it is a store we can read and write.
Attempt TryOpen(const std::string& path) {
    Attempt attempt;
    std::error_code error;
    if (!path.empty() && fs::is_directory(path, error)) {
        attempt.problem = "it is a folder";
        return attempt;
    }
    sqlite3* raw = nullptr;
    const char* name = path.empty() ? ":memory:" : path.c_str();
    int code = sqlite3_open_v2(name, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    attempt.db.reset(raw);
    if (code != SQLITE_OK) {
        attempt.problem = ErrorText(raw, code);
        attempt.db.reset();
        return attempt;
    }
    sqlite3* db = attempt.db.get();
    sqlite3_extended_result_codes(db, 1);
    // Another copy of the game may hold the file for a moment while it writes.
    sqlite3_busy_timeout(db, 1000);

    auto fail = [&](int failCode, const std::string& what) {
        attempt.problem = what + ErrorText(db, failCode);
        attempt.damaged = !IsBusy(failCode);
        return std::move(attempt);
    };

    // A garbage file only shows itself on the first read; a truncated one on this check.
    sqlite3_stmt* rawCheck = nullptr;
    code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &rawCheck, nullptr);
    Statement check(rawCheck);
    if (code != SQLITE_OK) {
        return fail(code, "");
    }
    code = sqlite3_step(check.get());
    if (code != SQLITE_ROW) {
        return fail(code, "");
    }
    const std::string verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") {
        attempt.problem = "integrity check failed: " + verdict;
        return attempt;
    }
    check.reset();

    if ((code = Execute(db, kSchema)) != SQLITE_OK) {
        return fail(code, "");
    }
    // A table of another shape is not ours; the prepared statements would fail on it.
    for (const char* sql : {kSelect, kUpsert}) {
        sqlite3_stmt* rawProbe = nullptr;
        code = sqlite3_prepare_v2(db, sql, -1, &rawProbe, nullptr);
        Statement probe(rawProbe);
        if (code != SQLITE_OK) {
            return fail(code, "it is not a settings store: ");
        }
    }
    // Reading works; prove writing does too (a read-only file or folder shows only now), and
    // leave nothing behind.
    if (sqlite3_db_readonly(db, "main") == 1) {
        attempt.problem = "the file is read-only";
        attempt.salvage = ReadAllRows(db).value_or(std::vector<Row>{});
        return attempt;
    }
    code = Execute(db, "BEGIN IMMEDIATE");
    if (code == SQLITE_OK) {
        code = Execute(db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('', 0)");
        const int rollback = Execute(db, "ROLLBACK");
        if (code == SQLITE_OK) {
            code = rollback;
        }
    }
    if (code != SQLITE_OK) {
        attempt.salvage = ReadAllRows(db).value_or(std::vector<Row>{});
        return fail(code, "it cannot be written: ");
    }
    return attempt;
}

// Moves the file and its journal siblings to the first free "<path>.damaged-<n>". The journals
// must go too: a stale one beside a fresh file would be played back into it.
std::optional<std::string> MoveAside(const std::string& path, std::string& reason) {
    std::error_code error;
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        if (fs::symlink_status(aside, error).type() != fs::file_type::not_found) {
            continue;
        }
        fs::rename(path, aside, error);
        if (error) {
            reason = error.message();
            return std::nullopt;
        }
        for (const char* sibling : {"-journal", "-wal", "-shm"}) {
            std::error_code ignored;
            if (fs::exists(path + sibling, ignored)) {
                fs::rename(path + sibling, aside + sibling, ignored);
            }
        }
        return aside;
    }
    reason = "no free name to move it to";
    return std::nullopt;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

} // namespace

struct SettingsStore::Impl {
    Database db;
    Statement select;
    Statement upsert;
    std::string name; // for log lines: the quoted file path, or "in memory"
    bool persistent = false;

    // Takes over an opened, checked database.
    bool Adopt(Database database, std::string storeName, bool isPersistent) {
        db = std::move(database);
        name = std::move(storeName);
        persistent = isPersistent;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db.get(), kSelect, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
            SQLITE_OK) {
            return false;
        }
        select.reset(raw);
        raw = nullptr;
        if (sqlite3_prepare_v3(db.get(), kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
            SQLITE_OK) {
            return false;
        }
        upsert.reset(raw);
        return true;
    }

    // Loads an in-memory database, optionally with a copy of what `source` holds.
    bool AdoptMemory(sqlite3* source) {
        select.reset();
        upsert.reset();
        Attempt attempt = TryOpen("");
        if (!attempt.problem.empty()) {
            return false;
        }
        if (source != nullptr) {
            if (sqlite3_backup* backup =
                    sqlite3_backup_init(attempt.db.get(), "main", source, "main")) {
                sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
            }
        }
        return Adopt(std::move(attempt.db), "in memory", false);
    }

    void Restore(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            StatementUse use(upsert.get());
            BindText(upsert.get(), 1, row.key);
            if (row.isInt) {
                sqlite3_bind_int64(upsert.get(), 2, row.intValue);
            } else {
                BindText(upsert.get(), 2, row.text);
            }
            sqlite3_step(upsert.get());
        }
    }

    // A value that is not stored is worse than one that is not persisted: keep the run
    // consistent in memory (with what the file held) and say so once.
    void Write(const std::string& key, int value, const std::string* text) {
        for (int round = 0; round < 2; ++round) {
            if (upsert == nullptr) {
                Log::Error("Settings store " + name + " could not save " + Quoted(key));
                return;
            }
            int code = SQLITE_OK;
            {
                StatementUse use(upsert.get());
                code = BindText(upsert.get(), 1, key);
                if (code == SQLITE_OK) {
                    code = text != nullptr ? BindText(upsert.get(), 2, *text)
                                           : sqlite3_bind_int(upsert.get(), 2, value);
                }
                if (code == SQLITE_OK) {
                    code = sqlite3_step(upsert.get());
                }
            }
            if (code == SQLITE_DONE) {
                return;
            }
            const std::string failure = ErrorText(db.get(), code);
            if (!persistent) {
                Log::Error("Settings store " + name + " could not save " + Quoted(key) + " (" +
                           failure + ")");
                return;
            }
            const std::string fileName = name;
            Database old = std::move(db);
            if (!AdoptMemory(old.get())) {
                Log::Error("Settings store " + fileName + " could not save " + Quoted(key) + " (" +
                           failure + ") and no memory store could be made");
                return;
            }
            Log::Error("Settings store " + fileName + " could not save " + Quoted(key) + " (" +
                       failure + "); settings are kept in memory for the rest of this run");
        }
    }

    // Steps the lookup of `key`; true with the row ready when it exists.
    bool Find(const std::string& key) const {
        if (select == nullptr || BindText(select.get(), 1, key) != SQLITE_OK) {
            return false;
        }
        const int code = sqlite3_step(select.get());
        if (code == SQLITE_ROW) {
            return true;
        }
        if (code != SQLITE_DONE) {
            Log::Error("Settings store " + name + " could not read " + Quoted(key) + " (" +
                       ErrorText(db.get(), code) + ")");
        }
        return false;
    }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    auto impl = std::make_unique<Impl>();
    if (!impl->AdoptMemory(nullptr)) {
        // Only an out-of-memory SQLite gets here; the store then answers every read with the
        // default and logs every write.
        Log::Error("Settings store could not be created in memory");
    }
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

std::unique_ptr<SettingsStore> SettingsStore::OpenFile(const std::string& path) {
    const std::string memoryNote = "; settings are kept in memory for this run";
    auto inMemory = [](const std::vector<Row>& salvage) {
        std::unique_ptr<SettingsStore> store = OpenInMemory();
        store->m_impl->Restore(salvage);
        return store;
    };
    if (path.empty()) {
        Log::Error("Settings store has no file path" + memoryNote);
        return inMemory({});
    }

    Attempt first = TryOpen(path);
    if (first.problem.empty()) {
        auto impl = std::make_unique<Impl>();
        if (impl->Adopt(std::move(first.db), Quoted(path), true)) {
            return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
        }
        first.problem = "its statements could not be prepared";
    }
    first.db.reset(); // the file must be closed before it can be moved

    const std::string quoted = Quoted(path);
    if (!first.damaged) {
        Log::Error("Settings store " + quoted + " is in use (" + first.problem + ")" + memoryNote);
        return inMemory(first.salvage);
    }
    if (!Exists(path)) {
        Log::Error("Settings store " + quoted + " could not be created (" + first.problem + ")" +
                   memoryNote);
        return inMemory({});
    }
    std::string reason;
    const std::optional<std::string> aside = MoveAside(path, reason);
    if (!aside) {
        Log::Error("Settings store " + quoted + " cannot be used (" + first.problem +
                   ") and could not be moved aside (" + reason + ")" + memoryNote);
        return inMemory(first.salvage);
    }
    Log::Error("Settings store " + quoted + " cannot be used (" + first.problem +
               "); moved it to " + Quoted(*aside) + " and started a fresh store");

    Attempt fresh = TryOpen(path);
    auto impl = std::make_unique<Impl>();
    if (!fresh.problem.empty() || !impl->Adopt(std::move(fresh.db), quoted, true)) {
        Log::Error(
            "Settings store " + quoted + " could not be created (" +
            (fresh.problem.empty() ? "its statements could not be prepared" : fresh.problem) + ")" +
            memoryNote);
        return inMemory(first.salvage);
    }
    impl->Restore(first.salvage);
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

void SettingsStore::SetInt(const std::string& key, int value) {
    m_impl->Write(key, value, nullptr);
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    m_impl->Write(key, 0, &value);
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    sqlite3_stmt* select = m_impl->select.get();
    if (select == nullptr) {
        return defaultValue;
    }
    StatementUse use(select);
    if (!m_impl->Find(key) || sqlite3_column_type(select, 0) != SQLITE_INTEGER) {
        return defaultValue;
    }
    const sqlite3_int64 value = sqlite3_column_int64(select, 0);
    // Only a file edited by hand holds a wider number than the game ever wrote.
    if (value < INT_MIN || value > INT_MAX) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

std::string SettingsStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
    sqlite3_stmt* select = m_impl->select.get();
    if (select == nullptr) {
        return defaultValue;
    }
    StatementUse use(select);
    if (!m_impl->Find(key) || sqlite3_column_type(select, 0) != SQLITE_TEXT) {
        return defaultValue;
    }
    return ColumnText(select, 0);
}

bool SettingsStore::HasKey(const std::string& key) const {
    sqlite3_stmt* select = m_impl->select.get();
    if (select == nullptr) {
        return false;
    }
    StatementUse use(select);
    return m_impl->Find(key);
}

bool SettingsStore::IsPersistent() const {
    return m_impl->persistent;
}

namespace {
std::unique_ptr<SettingsStore>& CurrentStore() {
    static std::unique_ptr<SettingsStore> s_current;
    return s_current;
}
} // namespace

SettingsStore& Settings() {
    std::unique_ptr<SettingsStore>& current = CurrentStore();
    if (current == nullptr) {
        current = SettingsStore::OpenInMemory();
    }
    return *current;
}

void SetSettingsStore(std::unique_ptr<SettingsStore> store) {
    CurrentStore() = std::move(store);
}

std::string DefaultSettingsPath() {
    char* folder = SDL_GetPrefPath("Brimvale", "Brimvale");
    if (folder == nullptr) {
        Log::Error(std::string("Settings folder is not available: ") + SDL_GetError());
        return {};
    }
    std::string path = std::string(folder) + "settings.db";
    SDL_free(folder);
    return path;
}

} // namespace Engine
