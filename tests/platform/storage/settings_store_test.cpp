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
        bool all = entry.level == Level::Error;
        for (const std::string& part : parts) {
            all = all && entry.text.find(part) != std::string::npos;
        }
        count += all ? 1 : 0;
    }
    return count;
}

int ErrorCount(const Capture& capture) {
    return ErrorsMentioning(capture, {});
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Permission bits do not stop root, so a root test run acts as "nobody" while it needs them to.
class Unprivileged {
public:
    Unprivileged() {
        if (geteuid() == 0) {
            m_switched = setegid(65534) == 0 && seteuid(65534) == 0;
        }
    }
    ~Unprivileged() {
        if (m_switched) {
            (void)seteuid(0);
            (void)setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool m_switched = false;
};

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "brimvale-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        fs::permissions(m_folder, fs::perms::all);
        m_path = (m_folder / "settings.db").string();
    }
    void TearDown() override {
        std::error_code error;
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
    EXPECT_EQ(store->GetString("Sound", "true"), "false");
    EXPECT_EQ(store->GetString("Music", "true"), "true");
    EXPECT_EQ(ErrorCount(log), 0);
}

TEST_F(SettingsStoreTest, WritesAreOnDiskBeforeTheStoreCloses) {
    auto writer = SettingsStore::OpenFile(m_path);
    writer->SetInt("Level", 9);
    // Read through a second connection while the first is still open: a killed process keeps it.
    auto reader = SettingsStore::OpenFile(m_path);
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
            store->SetString(texts[i], texts[(i + 1) % texts.size()]);
        }
        store->SetInt("Level", 12);
    }
    auto store = SettingsStore::OpenFile(m_path);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(store->GetString(texts[i], "missing"), texts[(i + 1) % texts.size()])
            << "key #" << i;
    }
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("nul"));
    EXPECT_EQ(store->GetInt("Level"), 12);
}

// Each row damages the file at the path in one way the player's phone could.
struct DamageCase {
    const char* name;
    void (*damage)(const std::string& path);
};

void WriteLargeStore(const std::string& path) {
    auto store = SettingsStore::OpenFile(path);
    for (int i = 0; i < 300; ++i) {
        store->SetString("key" + std::to_string(i),
                         std::string(200, static_cast<char>('a' + i % 26)));
    }
}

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
        {"a folder at the path",
         [](const std::string& path) {
             fs::create_directory(path);
             WriteFile(fs::path(path) / "inside.txt", "kept");
         }},
        {"a settings table of another shape",
         [](const std::string& path) {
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
        const fs::path folder = m_folder / damageCase.name;
        fs::create_directory(folder);
        const std::string path = (folder / "settings.db").string();
        damageCase.damage(path);
        const bool wasFolder = fs::is_directory(path);
        const std::string before = wasFolder ? "" : ReadFile(path);
        {
            Capture log;
            auto store = SettingsStore::OpenFile(path);
            EXPECT_TRUE(store->IsPersistent());
            store->SetInt("Level", 2);
            EXPECT_EQ(store->GetInt("Level"), 2);
            EXPECT_EQ(ErrorsMentioning(log, {path, path + ".damaged-1", "cannot be used"}), 1);
            EXPECT_EQ(ErrorCount(log), 1);
        }
        // The bad file is kept untouched for a look later; the fresh one works across launches.
        ASSERT_TRUE(fs::exists(path + ".damaged-1"));
        if (wasFolder) {
            EXPECT_EQ(ReadFile(fs::path(path + ".damaged-1") / "inside.txt"), "kept");
        } else {
            EXPECT_EQ(ReadFile(path + ".damaged-1"), before);
        }
        EXPECT_FALSE(fs::exists(path + "-journal"));
        Capture log;
        auto store = SettingsStore::OpenFile(path);
        EXPECT_EQ(store->GetInt("Level"), 2);
        EXPECT_EQ(ErrorCount(log), 0);
    }
}

TEST_F(SettingsStoreTest, EachDamagedFileGetsItsOwnName) {
    Capture log;
    for (int n = 1; n <= 3; ++n) {
        WriteFile(m_path, "garbage " + std::to_string(n));
        auto store = SettingsStore::OpenFile(m_path);
        EXPECT_TRUE(store->IsPersistent());
    }
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ReadFile(m_path + ".damaged-" + std::to_string(n)),
                  "garbage " + std::to_string(n));
    }
    EXPECT_EQ(ErrorCount(log), 3);
}

TEST_F(SettingsStoreTest, EmptyFileIsAFreshStore) {
    WriteFile(m_path, "");
    Capture log;
    auto store = SettingsStore::OpenFile(m_path);
    store->SetInt("Level", 1);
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
    store->SetString("Music", "false");
    EXPECT_EQ(store->GetString("Music", "true"), "false");
    EXPECT_EQ(ErrorCount(log), 1);
}

TEST_F(SettingsStoreTest, ReadOnlyFolderKeepsTheStoredValuesInMemory) {
    {
        auto store = SettingsStore::OpenFile(m_path);
        store->SetInt("Level", 5);
        store->SetString("Sound", "false");
    }
    fs::permissions(m_path, fs::perms::all);
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    Unprivileged asPlayer;
    Capture log;
    auto store = SettingsStore::OpenFile(m_path);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "kept in memory"}), 1);
    // What the file held is still the player's progress for this run.
    EXPECT_EQ(store->GetInt("Level"), 5);
    EXPECT_EQ(store->GetString("Sound", "true"), "false");
    store->SetInt("Level", 6);
    EXPECT_EQ(store->GetInt("Level"), 6);
    EXPECT_EQ(ErrorCount(log), 1);
}

TEST_F(SettingsStoreTest, ReadOnlyFileIsReplacedWithItsValues) {
    {
        auto store = SettingsStore::OpenFile(m_path);
        store->SetInt("PlayerCar", 3);
    }
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        Unprivileged asPlayer;
        Capture log;
        auto store = SettingsStore::OpenFile(m_path);
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_EQ(ErrorsMentioning(log, {m_path, "read-only", m_path + ".damaged-1"}), 1);
        EXPECT_EQ(store->GetInt("PlayerCar"), 3);
        store->SetInt("Level", 1);
    }
    auto store = SettingsStore::OpenFile(m_path);
    EXPECT_EQ(store->GetInt("PlayerCar"), 3);
    EXPECT_EQ(store->GetInt("Level"), 1);
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheRunConsistent) {
    std::optional<Unprivileged> asPlayer(std::in_place);
    auto store = SettingsStore::OpenFile(m_path);
    store->SetInt("Level", 1);
    store->SetString("Sound", "false");
    asPlayer.reset();
    // The folder turns read-only while the game runs, so the next write cannot make its journal.
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    asPlayer.emplace();
    Capture log;
    store->SetInt("Level", 2);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(ErrorsMentioning(log, {m_path, "\"Level\"", "kept in memory"}), 1);
    EXPECT_EQ(store->GetInt("Level"), 2);
    EXPECT_EQ(store->GetString("Sound"), "false");
    store->SetInt("Level", 3);
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_EQ(ErrorCount(log), 1);
    store.reset();
    // The file still holds everything saved before the failure.
    EXPECT_EQ(SettingsStore::OpenFile(m_path)->GetInt("Level"), 1);
}

TEST(SettingsStore, ProcessWideStoreIsInMemoryUntilOneIsSet) {
    Engine::SetSettingsStore(nullptr);
    EXPECT_FALSE(Engine::Settings().IsPersistent());
    Engine::Settings().SetInt("Level", 4);
    EXPECT_EQ(Engine::Settings().GetInt("Level"), 4);

    auto replacement = SettingsStore::OpenInMemory();
    const SettingsStore* expected = replacement.get();
    Engine::SetSettingsStore(std::move(replacement));
    EXPECT_EQ(&Engine::Settings(), expected);
    EXPECT_FALSE(Engine::Settings().HasKey("Level"));
    Engine::SetSettingsStore(nullptr);
}

TEST_F(SettingsStoreTest, DefaultPathIsInTheUsersDataFolder) {
    ASSERT_EQ(setenv("XDG_DATA_HOME", m_folder.c_str(), 1), 0);
    const fs::path folder = m_folder / "Brimvale" / "Brimvale";
    EXPECT_EQ(Engine::DefaultSettingsPath(), (folder / "settings.db").string());
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
