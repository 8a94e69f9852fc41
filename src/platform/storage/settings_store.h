#pragma once
// The persistent key-value store of player state: ints and strings under string keys, kept in
// SQLite at the per-user path. Every write is committed when the call returns, so nothing is lost
// when the phone kills the paused game.

#include <memory>
#include <string>

namespace Engine {

class SettingsStore {
public:
    // Opens (or creates) the store at `path`. A file that cannot be used as a store (garbage,
    // truncated, a folder, unreadable) is moved aside to "<path>.damaged-<n>" and a fresh store
    // takes its place, with an error in the log. When no file can be written at all, the store
    // lives in memory for this run (again with an error). Never returns null.
    static std::unique_ptr<SettingsStore> OpenFile(const std::string& path);
    // A store that lives only as long as this object: tests and the fallback above.
    static std::unique_ptr<SettingsStore> OpenInMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // An int and a string under the same key replace each other: the last write wins, and
    // reading the key as the other type gives the default.
    void SetInt(const std::string& key, int value);
    int GetInt(const std::string& key, int defaultValue = 0) const;
    bool HasKey(const std::string& key) const;
    void SetString(const std::string& key, const std::string& value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    // False when the values will not outlive the process (in memory, or the file fallback).
    bool IsPersistent() const;

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The process-wide store game code reads. Until one is set it is an in-memory store, so tests and
// tools never touch the player's file by accident.
SettingsStore& Settings();
// Replaces the process-wide store; null goes back to a fresh in-memory one.
void SetSettingsStore(std::unique_ptr<SettingsStore> store);
// "<SDL per-user folder for Brimvale>/settings.db"; empty (with an error logged) when the
// platform gives no such folder.
std::string DefaultSettingsPath();

} // namespace Engine
