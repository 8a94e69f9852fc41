#pragma once
// The persistent key-value store of player state: ints and strings under string keys, kept in
// SQLite at the per-user path. The game reads a copy held in memory, so a read never waits for
// the file; every write goes to the file before the call returns, so nothing is lost when the
// phone kills the paused game. A write of the value the file already holds costs no commit.
//
// What another program holding the file cannot break:
//   - a read the lock holds back at opening is tried again (Retry) until it succeeds; until
//     then writes stay in memory, and the file's values win over them once it is read, so
//     progress is never written from a value that was never read;
//   - a write the lock holds back stays pending and is tried again at the next write, the next
//     Retry and at closing, never given up for the run;
//   - a stored value the game cannot read as asked (a string read as an int, a blob, a number
//     beyond an int) is logged once, and writes to that key stay in memory for the run;
//   - a second running copy of the game on the same file reads it and keeps its own changes in
//     memory, so it never overwrites the first copy's progress.

#include <memory>
#include <string>

namespace Engine {

class SettingsStore {
public:
    // Opens (or creates) the store at `path`. A file that cannot be used as a store (garbage,
    // truncated, another program's table) is moved aside to "<path>.damaged-<n>" and a fresh
    // store takes its place, with an error in the log. A store that can be read but not written
    // (a read-only file or folder) is read where it is and changes stay in memory. A folder at
    // the path is left alone; the store then lives in memory, as when no file can be written at
    // all. Never returns null.
    static std::unique_ptr<SettingsStore> OpenFile(const std::string& path);
    // A store that lives only as long as this object: tests and the fallback above.
    static std::unique_ptr<SettingsStore> OpenInMemory();

    // Saves what is still pending, waiting for a lock a little longer than a frame would.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // An int and a string under the same key replace each other: the last write wins, and
    // reading the key as the other type gives the default. An int stored beyond the int range
    // reads as the nearest int.
    void SetInt(const std::string& key, int value);
    int GetInt(const std::string& key, int defaultValue = 0) const;
    bool HasKey(const std::string& key) const;
    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    // Tries again, without waiting for a lock, what a lock or a failure held back: the first
    // read of the file, and writes not yet on disk. The game calls it once a frame.
    void Retry();
    // Writes made but not yet on disk (they will be tried again).
    bool HasUnsavedChanges() const;

    // False when the values will not outlive the process (in memory, read-only, or a second
    // copy of the game on the same file).
    bool IsPersistent() const;

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The process-wide store game code reads. Until one is set it is an in-memory store, so tests and
// tools never touch the player's file by accident.
SettingsStore& Settings();
// Replaces the process-wide store (the old one saves what it still holds); null goes back to a
// fresh in-memory one.
void SetSettingsStore(std::unique_ptr<SettingsStore> store);
// "<SDL per-user folder for Brimvale>/settings.db"; empty (with an error logged) when the
// platform gives no such folder.
std::string DefaultSettingsPath();

} // namespace Engine
