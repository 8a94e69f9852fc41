#include "platform/core/address.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressTest, SchemeIsReadAsRfc3986SaysAndLowerCased) {
    struct Row {
        const char* address;
        const char* scheme;
    };
    const Row rows[] = {
        {"HTTPS://example.com/a", "https"},      // case-blind
        {"coap+tcp.v-2://host", "coap+tcp.v-2"}, // digits, '+', '-' and '.' after the first letter
        {"market://details?id=x", "market"},
        {"2http://host", ""}, // must start with a letter
        {":no-scheme", ""},
        {"images/a:b.png", ""}, // a ':' after a '/' is part of a relative path
        {"relative/path", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Engine::SchemeOf(row.address), row.scheme) << row.address;
    }
}

TEST(AddressTest, CheckSaysWhyAnAddressIsRefused) {
    EXPECT_EQ(Engine::CheckScheme("HTTP://a", {"http", "https"}), "");
    EXPECT_EQ(Engine::CheckScheme("javascript:alert(1)", {"http", "https"}),
              "scheme \"javascript\" is not allowed");
    EXPECT_EQ(Engine::CheckScheme("//host/path", {"http"}), "address has no scheme");
}

} // namespace
