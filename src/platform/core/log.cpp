/*
 * Writes log lines to stderr and, while a capture lives, into the newest one. Captures form a
 * stack linked through m_previous with g_capture as its top, so they must be destroyed in reverse
 * order of creation. An outer capture gets none of the lines written while an inner one lives.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace Engine::Log {
namespace {
Capture* g_capture = nullptr;
}

Capture::Capture(bool quiet) : m_previous(g_capture), m_quiet(quiet) {
    g_capture = this;
}
Capture::~Capture() {
    g_capture = m_previous;
}

bool Capture::Contains(Level level, std::string_view text) const {
    return Count(level, text) > 0;
}

int Capture::Count(Level level, std::string_view text) const {
    int count = 0;
    for (const Entry& entry : m_entries) {
        // The whole text must match; part of a line does not count.
        if (entry.level == level && entry.text == text) {
            ++count;
        }
    }
    return count;
}

void Write(Level level, std::string_view text) {
    if (g_capture != nullptr) {
        g_capture->m_entries.push_back({level, std::string(text)});
        if (g_capture->m_quiet) {
            return;
        }
    }
    std::fprintf(stderr, "%s %.*s\n", level == Level::Error ? "[error]" : "[info]",
                 static_cast<int>(text.size()), text.data());
}

void Info(std::string_view text) {
    Write(Level::Info, text);
}
void Error(std::string_view text) {
    Write(Level::Error, text);
}

std::string Printable(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up, as in UTF-8 text, pass unchanged instead of comparing
        // as negative. A newline, byte 10, becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace Engine::Log
