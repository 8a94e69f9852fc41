/*
 * Runs the settings store against real files in a temporary folder and checks both what it returns
 * and what is left on disk. Most tests write through one store, close it, and open another on the
 * same path as the next launch would. Trouble is made from outside the store: damaged bytes,
 * changed permissions, a second SQLite connection holding the lock, or rows put in with plain SQL.
 * A Capture alive around those steps collects the log, so a test can require exactly one error
 * line for a problem. Two stores open on one path do not behave alike, so a test that needs the
 * normal one closes the earlier store first.
 */
#include "platform/core/log.h"
#include "platform/storage/settings_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Engine::SettingsStore;
using Engine::Log::Capture;
using Engine::Log::Level;

// Error lines that mention every one of `parts`.
int ErrorsMentioning(const Capture& capture, const std::vector<std::string>& parts) {
    int count = 0;
    for (const Engine::Log::Entry& entry : capture.Entries()) {
        // Starting from the level means an empty list of parts leaves every error entry counted.
        bool all = entry.level == Level::Error;
        for (const std::string& part : parts) {
            all = all && entry.text.find(part) != std::string::npos;
        }
        count += all ? 1 : 0;
    }
    return count;
}

// With no parts to look for, the level alone decides. Tests pair this with ErrorsMentioning to
// show that the expected line is also the only error.
int ErrorCount(const Capture& capture) {
    return ErrorsMentioning(capture, {});
}

// Reads bytes unchanged, so contents can be compared exactly. A file that cannot be opened gives
// an empty string, just as an empty file does.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes as the function returns, so a store opened next sees
// all the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Permission bits do not stop root, so a root test run acts as "nobody" while it needs them to.
class Unprivileged {
public:
    Unprivileged() {
        if (geteuid() == 0) {
            // The group goes first: once the process has given up root it may no longer switch to
            // that group.
            m_switched = setegid(65534) == 0 && seteuid(65534) == 0;
        }
    }
    ~Unprivileged() {
        // Undoes the switch in reverse order, because root must be regained before the group can
        // be set back.
        if (m_switched) {
            (void)seteuid(0);
            (void)setegid(0);
        }
    }
    // A copy would restore root when it died, ending the switch while the original still counts on
    // it.
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    // Stays false when the tests do not run as root; the destructor then changes nothing.
    bool m_switched = false;
};

// Gives each test an empty folder of its own and a path in it where no file exists yet.
class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in this string, so it has to be writable and holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "brimvale-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // mkdtemp makes a folder only its owner can enter. Without this, a root run that switches
        // to another user could not create the store in it.
        fs::permissions(m_folder, fs::perms::all);
        m_path = (m_folder / "settings.db").string();
    }
    void TearDown() override {
        std::error_code error;
        // A folder left read-only by a test would keep its contents from being deleted, so
        // permissions are opened before remove_all. The walk does not include m_folder itself; a
        // test that locks it must unlock it again.
        for (const auto& entry : fs::recursive_directory_iterator(m_folder, error)) {
            fs::permissions(entry.path(), fs::perms::all, error);
        }
        fs::remove_all(m_folder, error);
    }

    fs::path m_folder;
    std::string m_path;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopeningTheFile) {
    {
        Capture log;
        auto store = SettingsStore::OpenFile(m_path);
        EXPECT_TRUE(store->IsPersistent());
        store->SetInt("Level", 3);
        store->SetInt("Level", 4); // the newest write is the one kept
        store->SetInt("PlayerCar", -2);
        store->SetString("Sound", "false");
        EXPECT_EQ(ErrorCount(log), 0);
    }
    // A new store on the same file stands in for the next launch of the game.
    Capture log;
    auto store = SettingsStore::OpenFile(m_path);
    EXPECT_EQ(store->GetInt("Level"), 4);
    EXPECT_EQ(store->GetInt("PlayerCar"), -2);
    // Stricter than ErrorCount: an entry of any level fails here.
    EXPECT_TRUE(log.Entries().empty()) << "an ordinary launch says nothing";
    EXPECT_EQ(store->GetString("Sound", "true"), "false");
    EXPECT_EQ(store->GetString("Music", "true"), "true");
    EXPECT_EQ(ErrorCount(log), 0);
}

TEST_F(SettingsStoreTest, WritesAreOnDiskBeforeTheStoreCloses) {
    auto writer = SettingsStore::OpenFile(m_path);
    writer->SetInt("Level", 9);
    // Read through a second connection while the first is still open: a killed process keeps it.
    auto reader = SettingsStore::OpenFile(m_path);
    // The writer has not been closed, so the 9 was not saved by its destructor.
    EXPECT_EQ(reader->GetInt("Level"), 9);
}

TEST(SettingsStore, AbsentKeysGiveTheDefaults) {
    auto store = SettingsStore::OpenInMemory();
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Level"), 0);
    EXPECT_EQ(store->GetInt("Level", 7), 7);
    EXPECT_EQ(store->GetString("Sound"), "");
    EXPECT_EQ(store->GetString("Sound", "true"), "true");
    // Storing a value equal to the default still creates the key: from here HasKey is true and the
    // caller's 7 is no longer used.
    store->SetInt("Level", 0);
    EXPECT_TRUE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Level", 7), 0);
}

TEST_F(SettingsStoreTest, LastWriteOfEitherTypeWins) {
    {
        auto store = SettingsStore::OpenFile(m_path);
        store->SetInt("IntThenString", 5);
        store->SetString("IntThenString", "five");
        store->SetString("StringThenInt", "6");
        store->SetInt("StringThenInt", 6);
        // Asking for the other type gives the caller's default, never a conversion. The second
        // write also replaces the first one's type, so the old 5 is gone.
        EXPECT_EQ(store->GetInt("IntThenString", -1), -1);
        EXPECT_EQ(store->GetString("StringThenInt", "none"), "none");
    }
    auto store = SettingsStore::OpenFile(m_path);
    EXPECT_TRUE(store->HasKey("IntThenString"));
    EXPECT_EQ(store->GetString("IntThenString"), "five");
    EXPECT_EQ(store->GetInt("IntThenString", -1), -1);
    EXPECT_EQ(store->GetInt("StringThenInt", -1), 6);
    // A string that looks like a number is still a string.
    EXPECT_EQ(store->GetString("StringThenInt", "none"), "none");
}

TEST_F(SettingsStoreTest, KeysAndValuesAreStoredLiterally) {
    // Each row: text that would change the statement, or match other keys, if it were not bound.
    const std::vector<std::string> texts = {
        "Level'; DROP TABLE settings; --",
        "\"PlayerCar\"",
        "' OR '1'='1",
        "a%",
        "a_",
        "ab",
        "",
        "  spaced  ",
        "Ünïcödé ключ",
        std::string("nul\0inside", 10),
        std::string(5000, 'x'),
    };
    {
        auto store = SettingsStore::OpenFile(m_path);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each text serves as a key and as the value of the key before it. With 11 texts, key
            // 0 holds text 1 and key 10 wraps round to hold text 0.
            store->SetString(texts[i], texts[(i + 1) % texts.size()]);
        }
        // A plain key next to the one that begins with the same word and a quote; reading 12 back
        // shows the two were kept apart.
        store->SetInt("Level", 12);
    }
    auto store = SettingsStore::OpenFile(m_path);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(store->GetString(texts[i], "missing"), texts[(i + 1) % texts.size()])
            << "key #" << i;
    }
    // Only "a%", "a_" and "ab" were stored, so a hit here would mean keys are matched by pattern
    // or by prefix.
    EXPECT_FALSE(store->HasKey("a"));
    // The stored key goes on after its zero byte. It would be found under "nul" if it had been cut
    // there.
    EXPECT_FALSE(store->HasKey("nul"));
    EXPECT_EQ(store->GetInt("Level"), 12);
}

// Each row damages the file at the path in one way the player's phone could.
struct DamageCase {
    // Names the trace and also the case's subfolder, so it must be unique and usable as a folder
    // name.
    const char* name;
    void (*damage)(const std::string& path);
};

// Stores 300 values of 200 bytes, 60000 bytes in all, so that halving the file cuts away real
// content. The store closes on return, before the caller resizes the file.
void WriteLargeStore(const std::string& path) {
    auto store = SettingsStore::OpenFile(path);
    for (int i = 0; i < 300; ++i) {
        store->SetString("key" + std::to_string(i),
                         std::string(200, static_cast<char>('a' + i % 26)));
    }
}

// Changes the file through a separate connection, past the store's own checks. The ASSERT leaves
// only this helper, so the calling test carries on after a failed open.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(SettingsStoreTest, UnusableFileIsSetAsideAndReplaced) {
    const std::vector<DamageCase> cases = {
        {"garbage bytes",
         [](const std::string& path) {
             WriteFile(path, std::string("this is no database\n") + std::string(3000, 'Z'));
         }},
        {"truncated database",
         [](const std::string& path) {
             WriteLargeStore(path);
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        {"half a header", [](const std::string& path) { WriteFile(path, "SQLite format 3"); }},
        {"a settings table of another shape",
         [](const std::string& path) {
             // SQLite can open this file without complaint; only the columns of the table are
             // wrong for the store.
             RunSql(path, "CREATE TABLE settings (name, data, extra)");
         }},
        {"a stale journal beside garbage",
         [](const std::string& path) {
             WriteFile(path, std::string(4096, '\x01'));
             WriteFile(path + "-journal", std::string(512, '\x02'));
         }},
    };
    for (const DamageCase& damageCase : cases) {
        SCOPED_TRACE(damageCase.name);
        // A folder for each case keeps the set-aside files apart, so the expected name ends in 1
        // every time.
        const fs::path folder = m_folder / damageCase.name;
        fs::create_directory(folder);
        const std::string path = (folder / "settings.db").string();
        damageCase.damage(path);
        // Taken before the store opens the file, to compare with the set-aside copy later.
        const std::string before = ReadFile(path);
        {
            Capture log;
            auto store = SettingsStore::OpenFile(path);
            EXPECT_TRUE(store->IsPersistent());
            store->SetInt("Level", 2);
            EXPECT_EQ(store->GetInt("Level"), 2);
            // One line has to give the path, the new name and the reason; the count after it rules
            // out a second error.
            EXPECT_EQ(ErrorsMentioning(log, {path, path + ".damaged-1", "cannot be used"}), 1);
            EXPECT_EQ(ErrorCount(log), 1);
        }
        // The bad file is kept untouched for a look later; the fresh one works across launches.
        ASSERT_TRUE(fs::exists(path + ".damaged-1"));
        EXPECT_EQ(ReadFile(path + ".damaged-1"), before);
        // SQLite finds a journal by the database's name, so an old one left here could be applied
        // to the fresh file.
        EXPECT_FALSE(fs::exists(path + "-journal"));
        Capture log;
        // The second launch must find the replacement usable and not set it aside again.
        auto store = SettingsStore::OpenFile(path);
        EXPECT_EQ(store->GetInt("Level"), 2);
        EXPECT_EQ(ErrorCount(log), 0);
    }
}

// Unlike a damaged file, a folder at the path is not renamed to make room. The store works from
// memory and the folder keeps its contents.
TEST_F(SettingsStoreTest, FolderAtThePathIsLeftAlone) {
    fs::create_directory(m_path);
    WriteFile(fs::path(m_path) / "inside.txt", "kept");
    // Declared outside the store's scope so that errors logged while the store closes are counted
    // too.
    Capture log;
    {
        auto store = SettingsStore::OpenFile(m_path);
        EXPECT_FALSE(store->IsPersistent());
        store->SetInt("Level", 2);
        EXPECT_EQ(store->GetInt("Level"), 2);
    }
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "folder", "kept in memory"}), 1);
    EXPECT_EQ(ErrorCount(log), 1);
    EXPECT_EQ(ReadFile(fs::path(m_path) / "inside.txt"), "kept");
    EXPECT_FALSE(fs::exists(m_path + ".damaged-1"));
}

TEST_F(SettingsStoreTest, EachDamagedFileGetsItsOwnName) {
    Capture log;
    for (int n = 1; n <= 3; ++n) {
        // From the second pass on, this overwrites the fresh database left by the pass before, so
        // every open meets a damaged file.
        WriteFile(m_path, "garbage " + std::to_string(n));
        auto store = SettingsStore::OpenFile(m_path);
        EXPECT_TRUE(store->IsPersistent());
    }
    for (int n = 1; n <= 3; ++n) {
        // File n must hold "garbage n": a later rename neither replaced an earlier file nor
        // changed the numbering.
        EXPECT_EQ(ReadFile(m_path + ".damaged-" + std::to_string(n)),
                  "garbage " + std::to_string(n));
    }
    EXPECT_EQ(ErrorCount(log), 3);
}

// SQLite takes a file of zero bytes as a new database, so this is not damage and nothing is set
// aside.
TEST_F(SettingsStoreTest, EmptyFileIsAFreshStore) {
    WriteFile(m_path, "");
    Capture log;
    // The temporary store is destroyed at the end of the statement, so the next line opens the
    // file with no other copy running.
    SettingsStore::OpenFile(m_path)->SetInt("Level", 1);
    EXPECT_EQ(SettingsStore::OpenFile(m_path)->GetInt("Level"), 1);
    EXPECT_EQ(ErrorCount(log), 0);
    EXPECT_FALSE(fs::exists(m_path + ".damaged-1"));
}

TEST_F(SettingsStoreTest, NoWritableFolderFallsBackToMemory) {
    // A regular file where the folder should be: nothing can be created below it.
    WriteFile(m_folder / "not-a-folder", "x");
    const std::string path = (m_folder / "not-a-folder" / "settings.db").string();
    Capture log;
    auto store = SettingsStore::OpenFile(path);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(ErrorsMentioning(log, {path, "kept in memory"}), 1);
    // Without a file the store still takes writes and returns them for the rest of the run.
    store->SetString("Music", "false");
    EXPECT_EQ(store->GetString("Music", "true"), "false");
    EXPECT_EQ(ErrorCount(log), 1);
}

// Makes a read-only store one way a phone or a user could.
struct ReadOnlyCase {
    const char* name;
    // When true, only the folder loses its write permission and the file keeps its own bits.
    // Commits still fail, since SQLite has to create a journal beside the file.
    bool folderToo; // else only the file
};

TEST_F(SettingsStoreTest, ReadableButUnwritableStoreIsReadWhereItIs) {
    for (const ReadOnlyCase& readOnly :
         {ReadOnlyCase{"read-only file", false}, ReadOnlyCase{"read-only folder", true}}) {
        SCOPED_TRACE(readOnly.name);
        const fs::path folder = m_folder / readOnly.name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        const std::string path = (folder / "settings.db").string();
        {
            auto store = SettingsStore::OpenFile(path);
            store->SetInt("Level", 5);
            store->SetString("Sound", "false");
        }
        const auto readOnlyBits =
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        if (readOnly.folderToo) {
            // The execute bits let the player reach files inside the folder. Without them the
            // store could not even be read, which is a different case.
            fs::permissions(folder, readOnlyBits | fs::perms::owner_exec | fs::perms::group_exec |
                                        fs::perms::others_exec);
        } else {
            fs::permissions(path, readOnlyBits);
        }
        const std::string before = ReadFile(path);
        {
            // Declared before the store so that it is destroyed after it: the store also closes
            // without root's rights.
            Unprivileged asPlayer;
            Capture log;
            auto store = SettingsStore::OpenFile(path);
            EXPECT_FALSE(store->IsPersistent());
            EXPECT_EQ(ErrorsMentioning(log, {path, "cannot be written", "kept in memory"}), 1);
            // What the file held is still the player's progress for this run.
            EXPECT_EQ(store->GetInt("Level"), 5);
            EXPECT_EQ(store->GetString("Sound", "true"), "false");
            store->SetInt("Level", 6);
            EXPECT_EQ(store->GetInt("Level"), 6);
            EXPECT_EQ(ErrorCount(log), 1);
        }
        // The 6 written above stayed in memory, and a file that can be read is not treated as
        // damaged.
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_FALSE(fs::exists(path + ".damaged-1"));
    }
}

// Another program's connection that holds the whole file, as a backup tool or a second copy of
// the game in the middle of a write would.
class FileHolder {
public:
    // An exclusive transaction keeps other connections from reading as well as writing, so a store
    // opened meanwhile cannot load its values.
    explicit FileHolder(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~FileHolder() { Release(); }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    // Can be called early to free the file in the middle of a test. Clearing the pointer makes the
    // destructor's later call do nothing.
    void Release() {
        if (m_db != nullptr) {
            // Nothing was changed in the transaction, so the rollback only gives up the lock.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

private:
    sqlite3* m_db = nullptr;
};

TEST_F(SettingsStoreTest, ReadHeldBackByALockNeverLeadsToAWrite) {
    SettingsStore::OpenFile(m_path)->SetInt("Level", 5);
    FileHolder holder(m_path);
    Capture log;
    auto store = SettingsStore::OpenFile(m_path);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "held by another program"}), 1);
    // The level reads nothing and counts from 0; its write must not reach the file.
    EXPECT_FALSE(store->HasKey("Level"));
    store->SetInt("Level", 1);
    store->SetString("Music", "false"); // a key the file does not hold yet
    // The file is still held, so this attempt must neither succeed nor lose the values in memory.
    store->Retry();
    EXPECT_EQ(store->GetInt("Level"), 1);
    holder.Release();
    // Now the file is read and merged. Its "Level" 5 beats the 1 written without knowing it, while
    // "Music", which the file lacks, is saved.
    store->Retry();
    EXPECT_TRUE(
        log.Contains(Level::Info, "Settings store \"" + m_path + "\" could be read after all"));
    EXPECT_EQ(store->GetInt("Level"), 5); // the file wins over what was written blind
    // The overruled "Level" is dropped and does not stay pending, or a later save would put the 1
    // over the 5.
    EXPECT_FALSE(store->HasUnsavedChanges());
    store.reset();
    auto reopened = SettingsStore::OpenFile(m_path);
    EXPECT_EQ(reopened->GetInt("Level"), 5);
    EXPECT_EQ(reopened->GetString("Music"), "false");
}

TEST_F(SettingsStoreTest, WriteHeldBackByALockIsTriedAgainLater) {
    auto store = SettingsStore::OpenFile(m_path);
    store->SetInt("Level", 2);
    store->SetString("Sound", "false");
    Capture log;
    {
        FileHolder holder(m_path);
        store->SetInt("Level", 3);
        store->SetInt("Level", 4);
        store->Retry();
        EXPECT_TRUE(store->HasUnsavedChanges());
        EXPECT_TRUE(store->IsPersistent());
        // Two writes and a retry all failed, yet the problem is reported once.
        EXPECT_EQ(ErrorsMentioning(log, {m_path, "\"Level\"", "tried again"}), 1);
        EXPECT_EQ(ErrorCount(log), 1);
        // The run goes on with every value it had.
        EXPECT_EQ(store->GetInt("Level"), 4);
        EXPECT_EQ(store->GetString("Sound"), "false");
    }
    // The holder went out of scope above, so the lock is gone. Only the newest pending value, 4,
    // has to reach the file.
    store->Retry();
    EXPECT_FALSE(store->HasUnsavedChanges());
    // Saves work again for the rest of the run.
    store->SetInt("PlayerCar", 1);
    // A plain write saves at once again, with no call to Retry.
    EXPECT_FALSE(store->HasUnsavedChanges());
    store.reset();
    auto reopened = SettingsStore::OpenFile(m_path);
    EXPECT_EQ(reopened->GetInt("Level"), 4);
    EXPECT_EQ(reopened->GetString("Sound"), "false");
    EXPECT_EQ(reopened->GetInt("PlayerCar"), 1);
}

TEST_F(SettingsStoreTest, FailedWriteIsTriedAgainUntilItWorks) {
    // Held in an optional so the test can take root back for a permission change and give it up
    // again. The store is created unprivileged, so its file belongs to the user who writes to it
    // later.
    std::optional<Unprivileged> asPlayer(std::in_place);
    auto store = SettingsStore::OpenFile(m_path);
    store->SetInt("Level", 1);
    // In a root run the folder belongs to root, so the unprivileged user could not change its
    // permissions.
    asPlayer.reset();
    // The folder turns read-only while the game runs, so the next write cannot make its journal.
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    // Root would ignore the read-only bits, so the writes below have to run without it.
    asPlayer.emplace();
    Capture log;
    store->SetInt("Level", 2);
    store->SetInt("Level", 3);
    store->Retry();
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_TRUE(store->HasUnsavedChanges());
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "\"Level\"", "tried again"}), 1);
    EXPECT_EQ(ErrorCount(log), 1);
    asPlayer.reset();
    // Lets the retry succeed, and lets TearDown empty the folder, whose own permissions it does
    // not restore.
    fs::permissions(m_folder, fs::perms::all);
    asPlayer.emplace();
    store->Retry();
    EXPECT_FALSE(store->HasUnsavedChanges());
    store.reset();
    EXPECT_EQ(SettingsStore::OpenFile(m_path)->GetInt("Level"), 3);
}

// SQLite's file change counter (header bytes 24-27): every commit to the file moves it.
unsigned CommitCounter(const std::string& path) {
    const std::string header = ReadFile(path).substr(0, 28);
    unsigned counter = 0;
    for (int i = 24; i < 28; ++i) {
        // The counter is stored with its highest byte first: bytes 0, 0, 1, 2 give 258. The cast
        // keeps a byte above 127 from turning negative and setting the higher bits.
        counter = (counter << 8) | static_cast<unsigned char>(header[static_cast<std::size_t>(i)]);
    }
    return counter;
}

TEST_F(SettingsStoreTest, RewritingTheStoredValueCostsNoCommit) {
    {
        auto store = SettingsStore::OpenFile(m_path);
        store->SetInt("Level", 3);
        store->SetString("Sound", "false");
    }
    struct WriteCase {
        const char* what;
        void (*write)(SettingsStore&);
        // Whether the write must reach the file. Type counts as part of the value, so "3" over 3
        // commits; so does a new key at 0, because HasKey changes.
        bool commits;
    };
    const std::vector<WriteCase> cases = {
        {"same int", [](SettingsStore& s) { s.SetInt("Level", 3); }, false},
        {"same string", [](SettingsStore& s) { s.SetString("Sound", "false"); }, false},
        {"changed int", [](SettingsStore& s) { s.SetInt("Level", 4); }, true},
        {"int written as its text", [](SettingsStore& s) { s.SetString("Level", "3"); }, true},
        {"string written as a number", [](SettingsStore& s) { s.SetInt("Sound", 0); }, true},
        {"new key at its default", [](SettingsStore& s) { s.SetInt("Coins", 0); }, true},
    };
    for (const WriteCase& write : cases) {
        SCOPED_TRACE(write.what);
        auto store = SettingsStore::OpenFile(m_path);
        // Read after opening, so that a commit made while opening is not blamed on the write.
        const unsigned before = CommitCounter(m_path);
        write.write(*store);
        EXPECT_EQ(CommitCounter(m_path) != before, write.commits);
        EXPECT_FALSE(store->HasUnsavedChanges());
        // What a killed game leaves behind is what it wrote.
        auto reader = SettingsStore::OpenFile(m_path);
        EXPECT_EQ(reader->GetInt("Level", -1), store->GetInt("Level", -1));
        EXPECT_EQ(reader->GetString("Sound", "-"), store->GetString("Sound", "-"));
        EXPECT_EQ(reader->HasKey("Coins"), store->HasKey("Coins"));
        // Both stores must be closed before the rows are changed behind their backs.
        reader.reset();
        store.reset();
        // Back to the first values for the next case.
        RunSql(m_path, "DELETE FROM settings WHERE key = 'Coins'");
        // Puts back types as well as values. Replacing rows cannot remove an added key, hence the
        // separate DELETE for "Coins".
        RunSql(m_path, "INSERT OR REPLACE INTO settings VALUES ('Level', 3), ('Sound', 'false')");
    }
}

TEST_F(SettingsStoreTest, SameValueWrittenWhileAnotherIsPendingStillSavesBoth) {
    auto store = SettingsStore::OpenFile(m_path);
    store->SetInt("Level", 2);
    store->SetInt("PlayerCar", 1);
    {
        FileHolder holder(m_path);
        store->SetInt("Level", 3);
        EXPECT_TRUE(store->HasUnsavedChanges());
    }
    // The file is free again; the write of an unchanged value is the next chance to save.
    store->SetInt("PlayerCar", 1);
    // An unchanged value needs no commit of its own, but that shortcut must not skip the pending
    // "Level" 3.
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_EQ(SettingsStore::OpenFile(m_path)->GetInt("Level"), 3);
}

// Values the game never writes, put in the file by hand or by another program.
struct OddValueCase {
    const char* sql;  // the stored value, as SQL
    int read;         // what GetInt gives (default 0)
    const char* kind; // in the log line
};

TEST_F(SettingsStoreTest, OddStoredValuesAreReadSafelyAndLeftInTheFile) {
    const std::vector<OddValueCase> cases = {
        {"'12'", 0, "a string"},
        {"x'0102'", 0, "neither an int nor a string"},
        {"2.5", 0, "a fractional number"},
        {"1099511627776", 2147483647, "beyond an int"}, // 2^40
        {"-1099511627776", -2147483647 - 1, "beyond an int"},
        {"1.5e300", 2147483647, "beyond an int"},
    };
    for (const OddValueCase& odd : cases) {
        SCOPED_TRACE(odd.sql);
        // The row's index, 0 to 5, names the folder, since the SQL text contains quotes. The
        // subtraction works only because odd is a reference into the vector.
        const fs::path folder = m_folder / std::to_string(&odd - cases.data());
        fs::create_directory(folder);
        const std::string path = (folder / "settings.db").string();
        // Creates the table and gives the file one ordinary key to check beside the odd one.
        SettingsStore::OpenFile(path)->SetInt("PlayerCar", 2);
        RunSql(path,
               (std::string("INSERT INTO settings VALUES ('Level', ") + odd.sql + ")").c_str());
        {
            Capture log;
            auto store = SettingsStore::OpenFile(path);
            EXPECT_TRUE(store->HasKey("Level"));
            // Numbers beyond an int stop at the nearer limit, so 2^40 reads as 2147483647. The
            // others give the default: '12' is not read as 12, nor 2.5 as 2.
            EXPECT_EQ(store->GetInt("Level"), odd.read);
            // Read again to show that the log line is written once and not on every read.
            EXPECT_EQ(store->GetInt("Level"), odd.read);
            EXPECT_EQ(ErrorsMentioning(log, {path, "\"Level\"", odd.kind, "left as it is"}), 1);
            EXPECT_EQ(ErrorCount(log), 1);
            // The game's write from what it read stays in memory; other keys still save.
            store->SetInt("Level", 1);
            EXPECT_EQ(store->GetInt("Level"), 1);
            store->SetInt("PlayerCar", 3);
        }
        // Looks at the row directly, because the store would only show its own reading of it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        // SQLite does the comparison, so one query serves strings, blobs and numbers. It gives 1
        // only if the row still equals the literal that was inserted.
        sqlite3_prepare_v2(
            db,
            (std::string("SELECT value = ") + odd.sql + " FROM settings WHERE key = 'Level'")
                .c_str(),
            -1, &statement, nullptr);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(statement, 0), 1) << "the stored value changed";
        // sqlite3_close refuses to close a connection that still has an open statement.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        EXPECT_EQ(SettingsStore::OpenFile(path)->GetInt("PlayerCar"), 3);
    }
}

TEST_F(SettingsStoreTest, SecondCopyOnTheSameStoreKeepsItsChangesInMemory) {
    auto first = SettingsStore::OpenFile(m_path);
    first->SetInt("Level", 3);
    Capture log;
    auto second = SettingsStore::OpenFile(m_path);
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "another running copy", "kept in memory"}), 1);
    EXPECT_FALSE(second->IsPersistent());
    EXPECT_EQ(second->GetInt("Level"), 3); // it shows the player's progress
    second->SetInt("Level", 0);            // a restart in the second copy
    EXPECT_EQ(second->GetInt("Level"), 0);
    first->SetInt("Level", 4);
    // Closing the second copy must not write its 0 over the 4 just saved by the first.
    second.reset();
    EXPECT_EQ(first->GetInt("Level"), 4);
    first.reset();
    // Once the first copy is gone the store is the next launch's as usual.
    Capture after;
    auto next = SettingsStore::OpenFile(m_path);
    EXPECT_TRUE(next->IsPersistent());
    // Read from the file after both copies closed, so this is what really reached the disk.
    EXPECT_EQ(next->GetInt("Level"), 4);
    EXPECT_EQ(ErrorCount(after), 0);
}

TEST(SettingsStore, ProcessWideStoreIsInMemoryUntilOneIsSet) {
    // Drops any store set earlier in the process, so the test starts from the in-memory one.
    Engine::SetSettingsStore(nullptr);
    EXPECT_FALSE(Engine::Settings().IsPersistent());
    Engine::Settings().SetInt("Level", 4);
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 4);

    auto replacement = SettingsStore::OpenInMemory();
    // Taken before the move, which leaves replacement empty.
    const SettingsStore* expected = replacement.get();
    Engine::SetSettingsStore(std::move(replacement));
    EXPECT_EQ(&Engine::Settings(), expected);
    // The 4 written before belonged to the old store; values are not carried over to a new one.
    EXPECT_FALSE(Engine::Settings().HasKey("Level"));
    // The store is shared by the whole process, so later tests should not inherit this one.
    Engine::SetSettingsStore(nullptr);
}

TEST_F(SettingsStoreTest, DefaultPathIsInTheUsersDataFolder) {
    ASSERT_EQ(setenv("XDG_DATA_HOME", m_folder.c_str(), 1), 0);
    const fs::path folder = m_folder / "Brimvale" / "Brimvale";
    EXPECT_EQ(Engine::DefaultSettingsPath(), (folder / "settings.db").string());
    // The folder did not exist before, so asking for the path also creates it.
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
