#include "platform/storage/settings_store.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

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

// How long a call waits for another program's lock: opening may wait a little, a write less,
// a retry not at all; closing waits longest, as it is the last chance to save.
constexpr int kOpenWaitMs = 250;
constexpr int kWriteWaitMs = 20;
constexpr int kCloseWaitMs = 2000;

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

// A stored value as SQLite holds it. The game writes only ints and strings; a file edited by
// hand or by another program may hold anything.
struct Stored {
    enum class Type { Int, Real, Text, Other };
    Type type = Type::Int;
    sqlite3_int64 integer = 0;
    double real = 0.0;
    std::string text;
    bool fromFile = false; // read from the file, not written by this run
};

using Values = std::map<std::string, Stored>;

// The same type and value, as the file would hold it after a write of `written`.
bool SameValue(const Stored* held, const Stored& written) {
    if (held == nullptr || held->type != written.type) {
        return false;
    }
    return written.type == Stored::Type::Text ? held->text == written.text
                                              : held->integer == written.integer;
}

// Reads every row into `into`; returns the SQLite result code (SQLITE_OK when all were read).
int ReadAllRows(sqlite3* db, Values& into) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, kSelectAll, -1, &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK) {
        return code;
    }
    Values rows;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        Stored value;
        value.fromFile = true;
        switch (sqlite3_column_type(statement.get(), 1)) {
        case SQLITE_INTEGER:
            value.integer = sqlite3_column_int64(statement.get(), 1);
            break;
        case SQLITE_FLOAT:
            value.type = Stored::Type::Real;
            value.real = sqlite3_column_double(statement.get(), 1);
            break;
        case SQLITE_TEXT:
            value.type = Stored::Type::Text;
            value.text = ColumnText(statement.get(), 1);
            break;
        default:
            value.type = Stored::Type::Other;
            break;
        }
        rows[ColumnText(statement.get(), 0)] = std::move(value);
    }
    if (code != SQLITE_DONE) {
        return code;
    }
    into = std::move(rows);
    return SQLITE_OK;
}

// The outcome of trying to use one database as the store.
struct Attempt {
    enum class Kind {
        Usable,   // read and write
        Busy,     // fine, but another program holds it: read it later
        ReadOnly, // readable, but it cannot be written
        Folder,   // a folder at the path: not ours to touch
        Damaged,  // not a store we can use
    };
    Database db;
    Kind kind = Kind::Damaged;
    std::string problem; // why it is not usable
};

// Opens `path` and proves it is a store we can read and write.
Attempt TryOpen(const std::string& path) {
    Attempt attempt;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        attempt.kind = Attempt::Kind::Folder;
        attempt.problem = "it is a folder";
        return attempt;
    }
    sqlite3* raw = nullptr;
    int code =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    attempt.db.reset(raw);
    if (code != SQLITE_OK) {
        attempt.problem = ErrorText(raw, code);
        attempt.db.reset();
        return attempt;
    }
    sqlite3* db = attempt.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kOpenWaitMs);

    auto fail = [&](int failCode, const std::string& what) {
        attempt.problem = what + ErrorText(db, failCode);
        const int primary = failCode & 0xff;
        if (IsBusy(failCode)) {
            attempt.kind = Attempt::Kind::Busy;
        } else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
                   primary == SQLITE_PERM || primary == SQLITE_AUTH) {
            attempt.kind = Attempt::Kind::ReadOnly;
        }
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

    if (sqlite3_db_readonly(db, "main") == 1) {
        attempt.kind = Attempt::Kind::ReadOnly;
        attempt.problem = "the file is read-only";
        return attempt;
    }
    if ((code = Execute(db, kSchema)) != SQLITE_OK) {
        return fail(code, "");
    }
    // A table of another shape is not ours; the prepared statements would fail on it.
    for (const char* sql : {kSelect, kUpsert}) {
        sqlite3_stmt* rawProbe = nullptr;
        code = sqlite3_prepare_v2(db, sql, -1, &rawProbe, nullptr);
        Statement probe(rawProbe);
        if (code != SQLITE_OK) {
            attempt.problem = "it is not a settings store: " + ErrorText(db, code);
            return attempt;
        }
    }
    // Reading works; prove writing does too (a read-only folder shows only now), and leave
    // nothing behind. A writer holding the file for a moment is no fault of the file.
    code = Execute(db, "BEGIN IMMEDIATE");
    if (code == SQLITE_OK) {
        code = Execute(db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('', 0)");
        const int rollback = Execute(db, "ROLLBACK");
        if (code == SQLITE_OK) {
            code = rollback;
        }
    }
    if (code != SQLITE_OK && !IsBusy(code)) {
        return fail(code, "it cannot be written: ");
    }
    attempt.kind = Attempt::Kind::Usable;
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

// Held for as long as a copy of the game uses the store at `path`; another copy finds it taken.
// Returns -1 when it is taken (and `taken` is set) or cannot be made (the check is then skipped).
int TakeCopyLock(const std::string& path, bool& taken) {
    taken = false;
    const std::string lockPath = path + "-lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        taken = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    return fd;
}

int Saturated(long double value) {
    return static_cast<int>(std::clamp<long double>(value, INT_MIN, INT_MAX));
}

const char* KindName(const Stored& value) {
    switch (value.type) {
    case Stored::Type::Int:
        return "an int";
    case Stored::Type::Real:
        return "a fractional number";
    case Stored::Type::Text:
        return "a string";
    default:
        return "neither an int nor a string";
    }
}

} // namespace

struct SettingsStore::Impl {
    Database db; // null for a store in memory, and once the file has been read where it lies
    Statement upsert;
    std::string name;          // for log lines: the quoted file path, or "in memory"
    bool toFile = false;       // writes go to the file
    bool loaded = true;        // `values` holds what the file holds
    bool readHeldBack = false; // a lock kept the first read from happening (said in the log)
    int copyLock = -1;

    Values values;  // what the game reads
    Values unsaved; // writes not yet on disk
    bool saveFailing = false;
    // Keys whose stored value the game could not read as asked: their writes stay in memory.
    mutable std::set<std::string> guarded;

    ~Impl() {
        if (db != nullptr) {
            sqlite3_busy_timeout(db.get(), kCloseWaitMs);
            if (!loaded) {
                Load();
            }
            if (!Save() && !unsaved.empty()) {
                Log::Error("Settings store " + name + " closed with changes it could not save");
            }
        }
        upsert.reset();
        db.reset();
        if (copyLock >= 0) {
            ::close(copyLock);
        }
    }

    // Prepared at the first save: preparing reads the file's schema, which a lock can hold back.
    int Prepare() {
        if (upsert != nullptr) {
            return SQLITE_OK;
        }
        sqlite3_stmt* raw = nullptr;
        const int code =
            sqlite3_prepare_v3(db.get(), kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        upsert.reset(raw);
        return code;
    }

    // Reads the file's values. The file wins over writes made before it could be read: they
    // came from values the game never saw.
    bool Load() {
        Values rows;
        const int code = ReadAllRows(db.get(), rows);
        if (code != SQLITE_OK) {
            if (!IsBusy(code)) {
                Log::Error("Settings store " + name + " cannot be read (" +
                           ErrorText(db.get(), code) +
                           "); settings are kept in memory for this run");
                toFile = false;
                loaded = true;
                unsaved.clear();
            }
            return false;
        }
        for (auto& [key, value] : rows) {
            if (unsaved.erase(key) > 0) {
                Log::Info("Settings store " + name + " keeps " + Quoted(key) +
                          " as stored: the change made before it could be read is dropped");
            }
            values[key] = std::move(value);
        }
        if (readHeldBack) {
            Log::Info("Settings store " + name + " could be read after all");
        }
        loaded = true;
        readHeldBack = false;
        return true;
    }

    // Writes every pending change in one transaction; false when some are still pending.
    bool Save() {
        if (!toFile || !loaded || unsaved.empty()) {
            return unsaved.empty();
        }
        std::string failedKey = unsaved.begin()->first;
        int code = Prepare();
        if (code == SQLITE_OK) {
            code = Execute(db.get(), "BEGIN IMMEDIATE");
        }
        for (auto it = unsaved.begin(); code == SQLITE_OK && it != unsaved.end(); ++it) {
            failedKey = it->first;
            StatementUse use(upsert.get());
            code = BindText(upsert.get(), 1, it->first);
            if (code == SQLITE_OK) {
                code = it->second.type == Stored::Type::Text
                           ? BindText(upsert.get(), 2, it->second.text)
                           : sqlite3_bind_int64(upsert.get(), 2, it->second.integer);
            }
            if (code == SQLITE_OK) {
                code = sqlite3_step(upsert.get());
                code = code == SQLITE_DONE ? SQLITE_OK : code;
            }
        }
        if (code == SQLITE_OK) {
            code = Execute(db.get(), "COMMIT");
        }
        if (code != SQLITE_OK) {
            const std::string failure = ErrorText(db.get(), code);
            if (sqlite3_get_autocommit(db.get()) == 0) {
                Execute(db.get(), "ROLLBACK");
            }
            if (!saveFailing) {
                Log::Error("Settings store " + name + " could not save " + Quoted(failedKey) +
                           " (" + failure + "); it is tried again later");
            }
            saveFailing = true;
            return false;
        }
        if (saveFailing) {
            Log::Info("Settings store " + name + " saved the changes it had held back");
        }
        saveFailing = false;
        unsaved.clear();
        return true;
    }

    void Write(const std::string& key, Stored value) {
        // With nothing pending and the file read, the copy in memory is what the file holds,
        // so writing the same value again would only cost a commit (a level does it each exit).
        const bool alreadyStored =
            toFile && loaded && unsaved.empty() && SameValue(Find(key), value);
        values[key] = value;
        if (!toFile) {
            return; // said when the store was opened
        }
        if (guarded.count(key) > 0) {
            return; // said when the stored value was read
        }
        if (alreadyStored) {
            return;
        }
        unsaved[key] = std::move(value);
        sqlite3_busy_timeout(db.get(), kWriteWaitMs);
        Save();
    }

    void Guard(const std::string& key, const std::string& what) const {
        if (!guarded.insert(key).second) {
            return;
        }
        Log::Error("Settings store " + name + " holds " + what + " under " + Quoted(key) +
                   "; it is left as it is, and changes to it stay in memory for this run");
    }

    const Stored* Find(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    auto impl = std::make_unique<Impl>();
    impl->name = "in memory";
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

std::unique_ptr<SettingsStore> SettingsStore::OpenFile(const std::string& path) {
    const std::string memoryNote = "; settings are kept in memory for this run";
    if (path.empty()) {
        Log::Error("Settings store has no file path" + memoryNote);
        return OpenInMemory();
    }
    const std::string quoted = Quoted(path);
    auto inMemory = [&](Values values) {
        std::unique_ptr<SettingsStore> store = OpenInMemory();
        store->m_impl->name = quoted;
        store->m_impl->values = std::move(values);
        return store;
    };

    Attempt attempt = TryOpen(path);
    switch (attempt.kind) {
    case Attempt::Kind::Folder:
        Log::Error("Settings store " + quoted + " is a folder; it is left as it is" + memoryNote);
        return inMemory({});
    case Attempt::Kind::ReadOnly: {
        Values values;
        ReadAllRows(attempt.db.get(), values);
        Log::Error("Settings store " + quoted + " cannot be written (" + attempt.problem +
                   "); its values are read where they are, and changes are kept in memory for "
                   "this run");
        return inMemory(std::move(values));
    }
    case Attempt::Kind::Damaged: {
        attempt.db.reset(); // the file must be closed before it can be moved
        if (!Exists(path)) {
            Log::Error("Settings store " + quoted + " could not be created (" + attempt.problem +
                       ")" + memoryNote);
            return inMemory({});
        }
        std::string reason;
        const std::optional<std::string> aside = MoveAside(path, reason);
        if (!aside) {
            Log::Error("Settings store " + quoted + " cannot be used (" + attempt.problem +
                       ") and could not be moved aside (" + reason + ")" + memoryNote);
            return inMemory({});
        }
        Log::Error("Settings store " + quoted + " cannot be used (" + attempt.problem +
                   "); moved it to " + Quoted(*aside) + " and started a fresh store");
        attempt = TryOpen(path);
        if (attempt.kind != Attempt::Kind::Usable) {
            Log::Error("Settings store " + quoted + " could not be created (" + attempt.problem +
                       ")" + memoryNote);
            return inMemory({});
        }
        break;
    }
    case Attempt::Kind::Busy:
    case Attempt::Kind::Usable:
        break;
    }

    auto impl = std::make_unique<Impl>();
    impl->db = std::move(attempt.db);
    impl->name = quoted;
    impl->toFile = true;
    impl->loaded = false;
    if ((attempt.kind == Attempt::Kind::Busy || !impl->Load()) && !impl->loaded) {
        impl->readHeldBack = true;
        Log::Error("Settings store " + quoted +
                   " is held by another program; it is read again each frame, and changes wait "
                   "until it is");
    }
    bool taken = false;
    impl->copyLock = TakeCopyLock(path, taken);
    if (taken) {
        Log::Error("Settings store " + quoted +
                   " is in use by another running copy of the game; its changes are kept in "
                   "memory for this run");
        impl->toFile = false;
    }
    sqlite3_busy_timeout(impl->db.get(), 0);
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(impl)));
}

void SettingsStore::SetInt(const std::string& key, int value) {
    Stored stored;
    stored.integer = value;
    m_impl->Write(key, std::move(stored));
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    Stored stored;
    stored.type = Stored::Type::Text;
    stored.text = value;
    m_impl->Write(key, std::move(stored));
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const Stored* value = m_impl->Find(key);
    if (value == nullptr) {
        return defaultValue;
    }
    const bool integral = value->type == Stored::Type::Int ||
                          (value->type == Stored::Type::Real && std::isfinite(value->real) &&
                           std::trunc(value->real) == value->real);
    if (!integral) {
        if (value->fromFile) {
            m_impl->Guard(key, KindName(*value));
        }
        return defaultValue;
    }
    const long double number = value->type == Stored::Type::Int
                                   ? static_cast<long double>(value->integer)
                                   : static_cast<long double>(value->real);
    const int read = Saturated(number);
    if (static_cast<long double>(read) != number && value->fromFile) {
        std::ostringstream text;
        text << "the number " << static_cast<double>(number) << ", beyond an int (read as " << read
             << "),";
        m_impl->Guard(key, text.str());
    }
    return read;
}

std::string SettingsStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
    const Stored* value = m_impl->Find(key);
    if (value == nullptr) {
        return defaultValue;
    }
    if (value->type != Stored::Type::Text) {
        if (value->fromFile) {
            m_impl->Guard(key, value->type == Stored::Type::Int ? "a number" : KindName(*value));
        }
        return defaultValue;
    }
    return value->text;
}

bool SettingsStore::HasKey(const std::string& key) const {
    return m_impl->Find(key) != nullptr;
}

void SettingsStore::Retry() {
    Impl& impl = *m_impl;
    if (impl.db == nullptr) {
        return;
    }
    sqlite3_busy_timeout(impl.db.get(), 0);
    if (!impl.loaded) {
        impl.Load();
    }
    impl.Save();
}

bool SettingsStore::HasUnsavedChanges() const {
    return !m_impl->unsaved.empty();
}

bool SettingsStore::IsPersistent() const {
    return m_impl->toFile;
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
