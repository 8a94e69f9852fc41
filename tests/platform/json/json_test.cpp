#include "platform/json/json.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using Engine::Json::Value;

// One document holding every kind of value the conversions meet, read by member name.
class JsonConversionTest : public ::testing::Test {
protected:
    JsonConversionTest() {
        auto parsed = Engine::Json::Parse(R"({
            "on": "on", "On": "On", "ON": "ON", "yes": "yes", "true": true, "null": null,
            "empty": "", "int": 30000, "intText": "30000", "decimal": 2.9, "negative": -2.9,
            "negativeText": " -7.99 ", "plusText": "+12", "exponentText": "3e2", "word": "many",
            "partial": "12abc", "infText": "inf", "hugeText": "1e30", "hugeNegative": -1e30,
            "nanText": "nan", "bigInt": 9007199254740993, "false": false,
            "object": {"a": 1}, "array": [1, 2], "unicode": "\u00e9t\u00e9"
        })");
        EXPECT_TRUE(parsed.has_value());
        document = parsed.value_or(Value());
    }
    const Value* At(const char* key) const { return Engine::Json::Member(&document, key); }

    Value document;
};

TEST_F(JsonConversionTest, TextOfAValueOrNone) {
    struct Case {
        const char* key;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"on", "on"},
        {"empty", ""},                    // the empty string is a string, not "none"
        {"int", "30000"},                 // numbers in their written form
        {"decimal", "2.9"},               // shortest form that reads back the same
        {"true", "true"},                 // booleans too
        {"false", "false"},               //
        {"unicode", "\xc3\xa9t\xc3\xa9"}, // content, not the escaped source
        {"null", std::nullopt},           // null is no text
        {"missing", std::nullopt},        // nor is an absent member
        {"object", std::nullopt},         // containers have no text of their own
        {"array", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Engine::Json::Text(At(c.key)), c.text);
    }
    EXPECT_EQ(Engine::Json::Text(nullptr), std::nullopt);
}

TEST_F(JsonConversionTest, FlagIsTrueOnlyForTheExactString) {
    struct Case {
        const char* key;
        const char* expected;
        bool flag;
    };
    const Case cases[] = {
        {"on", "on", true},      {"On", "on", false},  {"ON", "on", false},
        {"true", "on", false}, // the boolean true is not the string
        {"yes", "yes", true},    {"yes", "on", false}, {"missing", "yes", false},
        {"null", "yes", false},  {"empty", "", true}, // an exact match, even when empty
        {"int", "30000", false},                      // a number is not its text here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " vs " + c.expected);
        EXPECT_EQ(Engine::Json::FlagEquals(At(c.key), c.expected), c.flag);
    }
}

TEST_F(JsonConversionTest, IntegerFromNumberOrDecimalTextTruncatedTowardZero) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {
        {"int", 30000},        {"intText", 30000}, // number and text agree
        {"decimal", 2},        {"negative", -2},   // toward zero, not down
        {"negativeText", -7},  {"plusText", 12},
        {"exponentText", 300}, {"word", 0},
        {"partial", 0}, // unparsable text
        {"empty", 0},          {"null", 0},
        {"missing", 0},        {"true", 0},
        {"object", 0},         {"array", 0},
        {"infText", 0},        {"nanText", 0},         // not finite
        {"hugeText", kMax},    {"hugeNegative", kMin}, // saturate, never undefined casts
        {"bigInt", kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Engine::Json::Integer(At(c.key)), c.value);
    }
}

TEST(JsonLookupTest, MissingMembersAndShortArraysGiveNothingAlongTheChain) {
    const auto document = Engine::Json::Parse(R"({"list": [{"a": "x"}, {"a": "y"}], "n": 1})");
    ASSERT_TRUE(document.has_value());
    using Engine::Json::Element;
    using Engine::Json::Member;
    const Value* list = Member(&*document, "list");
    EXPECT_EQ(Engine::Json::Text(Member(Element(list, 1), "a")), "y");
    EXPECT_EQ(Element(list, 2), nullptr);
    EXPECT_EQ(Element(list, -1), nullptr);
    EXPECT_EQ(Member(Element(list, 5), "a"), nullptr);       // through a missing element
    EXPECT_EQ(Element(Member(&*document, "n"), 0), nullptr); // a number is no array
    EXPECT_EQ(Member(list, "a"), nullptr);                   // an array is no object
    EXPECT_EQ(Member(nullptr, "a"), nullptr);
}

TEST(JsonParseTest, RejectsWhatIsNotOneJsonValue) {
    const char* rejected[] = {
        "",
        "   ",
        "adsData",
        "{",
        "{\"a\":1}}",
        "{\"a\":1} x",
        "[1,]",
        "{'a':1}",
        "{\"a\":\"\xff\"}", // invalid UTF-8
        "// comment\n{}",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Engine::Json::Parse(text, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    // Scalars and containers alike are documents; what a caller accepts is its own rule.
    for (const char* text : {"{}", "[]", "null", "true", "\"text\"", "42"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Engine::Json::Parse(text).has_value());
    }
}

TEST(JsonParseTest, DeepNestingIsRefusedWithoutCrashing) {
    constexpr int kMax = Engine::Json::kMaxDepth;
    auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) +
               std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_TRUE(Engine::Json::Parse(nested(kMax, '[', ']')).has_value());
    std::string error;
    EXPECT_FALSE(Engine::Json::Parse(nested(kMax + 1, '[', ']'), &error).has_value());
    EXPECT_NE(error.find("nested deeper"), std::string::npos);
    // A million levels, well past any stack, of both kinds and unterminated.
    EXPECT_FALSE(Engine::Json::Parse(nested(1000000, '[', ']')).has_value());
    std::string objects;
    for (int i = 0; i < 1000000; ++i) {
        objects += "{\"a\":";
    }
    EXPECT_FALSE(Engine::Json::Parse(objects).has_value());
    EXPECT_FALSE(Engine::Json::Parse(std::string(1000000, '[')).has_value());
    // Brackets inside strings are text, not depth.
    const std::string quoted = "{\"a\":\"" + std::string(100000, '[') + "\\\"\"}";
    EXPECT_TRUE(Engine::Json::Parse(quoted).has_value());
}

} // namespace
