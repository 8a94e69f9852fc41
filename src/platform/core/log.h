#pragma once
// The game's information and error logs. Lines go to stderr; tests capture them.

#include <string>
#include <string_view>
#include <vector>

namespace Engine::Log {

enum class Level { Info, Error };

struct Entry {
    Level level;
    std::string text;
};

void Info(std::string_view text);
void Error(std::string_view text);

// Outside text (addresses, file lines) for a log line: control bytes as \xNN, so a hostile one
// cannot forge lines or steer the terminal.
std::string Printable(std::string_view text);

// While a capture lives, every line is also recorded in it (the newest capture wins).
// Echo to stderr stays on unless `quiet` is set.
class Capture {
public:
    explicit Capture(bool quiet = true);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Entry>& Entries() const { return m_entries; }
    bool Contains(Level level, std::string_view text) const;
    int Count(Level level, std::string_view text) const;
    void Clear() { m_entries.clear(); }

private:
    friend void Write(Level, std::string_view);
    std::vector<Entry> m_entries;
    Capture* m_previous = nullptr;
    bool m_quiet;
};

void Write(Level level, std::string_view text);

} // namespace Engine::Log
