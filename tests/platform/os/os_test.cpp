/*
 * Tests opening addresses and sharing text through the Os layer. The fixture puts a recording
 * opener in place of the system's, so a test can compare what was asked for, what was handed over
 * and what was logged. The opener and the share handler are state of the Os layer and not of the
 * fixture, so they are taken out after each test. Two tests leave the recording behind: one runs
 * the system's own opener with an empty search path, the other uses the real SDL clipboard on a
 * dummy video driver.
 */
#include "platform/core/log.h"
#include "platform/os/os.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::Log::Level;

// Records what reaches the system side; nothing opens and nothing is copied.
class OsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture's address, so it must not stay installed after the test;
        // TearDown replaces it.
        Engine::Os::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            // Read at the time of the call, so a test can make the opener fail after SetUp has
            // run.
            return openerSucceeds;
        });
    }
    void TearDown() override {
        Engine::Os::SetUrlOpener(nullptr);
        Engine::Os::SetShareHandler(nullptr);
    }

    std::vector<std::string> opened;
    bool openerSucceeds = true;
    Engine::Log::Capture log;
};

TEST_F(OsTest, WebAndStoreAddressesOpen) {
    struct Case {
        const char* url;
        const char* handedOver; // what the opener receives
    };
    const Case cases[] = {
        {"http://example.com", "http://example.com"},
        {"https://brimvale.example/privacy?lang=en#terms",
         "https://brimvale.example/privacy?lang=en#terms"},
        {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"}, // schemes are case-blind
        {"https://example.com:8443/x", "https://example.com:8443/x"},
        {"https://[::1]/", "https://[::1]/"},
        {"https://example.com/a%20b", "https://example.com/a%20b"},
        // On desktop the store application is its web page.
        {"market://details?id=com.brimvale.game",
         "https://play.google.com/store/apps/details?id=com.brimvale.game"},
        {"market://details?id=com.other_app.x&hl=en",
         "https://play.google.com/store/apps/details?id=com.other_app.x&hl=en"},
        {"market://search?q=brimvale", "https://play.google.com/store/search?q=brimvale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied per case, so that a size of 1 means this address was handed over exactly once.
        opened.clear();
        EXPECT_TRUE(Engine::Os::OpenUrl(c.url));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.handedOver);
        EXPECT_TRUE(log.Contains(Level::Info, std::string("OpenUrl: opened ") + c.handedOver));
    }
}

TEST_F(OsTest, OtherAddressesAreRefusedAndLogged) {
    // Kinds of refusal: schemes that are not opened, shell and control characters, bytes outside
    // ASCII, broken escapes, malformed hosts and ports, and store addresses with a missing or
    // unusable query. The last one starts with a dash, which a command-line program could read as
    // an option.
    const char* refused[] = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "https://x y",
        "; rm -rf /",
        "$(reboot)",
        "https://example.com/`id`",
        "https://example.com/\"quoted\"",
        "https://example.com\n",
        "https://example.com/\tx",
        "https://ex\xc3\xa4mple.com/",
        "https://example.com/%zz",
        "ftp://example.com/",
        "intent://details#Intent;end",
        "mailto:someone@example.com",
        "data:text/html,<script>",
        "https:example.com",
        "https://",
        "https:///path",
        "https://store.example@elsewhere.example/",
        "https://example.com:/x",
        "https://example.com:99999/",
        "https://[::1/",
        "market://",
        "market://details",
        "market://details?id=",
        "market://details?id=com.x;rm",
        "market://search",
        "market://launch?id=com.x",
        "-https://example.com",
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        log.Clear();
        EXPECT_FALSE(Engine::Os::OpenUrl(url));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, Level::Error);
        // A search from the end limited to position 0 succeeds only if the text starts with the
        // prefix.
        EXPECT_EQ(log.Entries()[0].text.rfind("OpenUrl: refused ", 0), 0u);
        // A refused address may itself hold a line break, as one in the list does; it must not
        // split the log entry.
        EXPECT_EQ(log.Entries()[0].text.find('\n'), std::string::npos);
    }
    // Nothing clears this list during the loop, so one check covers the whole table.
    EXPECT_TRUE(opened.empty());

    // 20 characters of prefix and 5000 of path: well formed, and refused for its length alone.
    const std::string tooLong = "https://example.com/" + std::string(5000, 'a');
    EXPECT_FALSE(Engine::Os::OpenUrl(tooLong));
    EXPECT_TRUE(opened.empty());
}

TEST_F(OsTest, OpenerFailureIsReported) {
    openerSucceeds = false;
    EXPECT_FALSE(Engine::Os::OpenUrl("https://example.com"));
    // The opener was asked once; a failure is not retried.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(log.Contains(Level::Error, "OpenUrl: could not open https://example.com"));
}

TEST_F(OsTest, NoOpenerOnTheSystemIsAFailure) {
    Engine::Os::SetUrlOpener(nullptr); // the system's own
    const char* saved = std::getenv("PATH");
    // Copied before the change, because setenv may invalidate the pointer that getenv returned.
    const std::string path = saved != nullptr ? saved : "";
    ASSERT_EQ(setenv("PATH", "/nonexistent-brimvale-bin", 1), 0);
    // The result is kept and checked only after PATH is back, so later tests find their programs
    // whatever happens here.
    const bool opened = Engine::Os::OpenUrl("https://example.com");
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(log.Contains(Level::Error,
                             "OpenUrl: this system has no program to open addresses (xdg-open)"));
    EXPECT_FALSE(log.Contains(Level::Info, "OpenUrl: opened"));
}

TEST_F(OsTest, ShareHandlerReceivesTheTextUnchanged) {
    std::vector<std::string> shared;
    Engine::Os::SetShareHandler([&shared](const std::string& text) {
        shared.push_back(text);
        return true;
    });
    const std::string text = "hey!, line \n \n end \n \n https://example.com";
    EXPECT_TRUE(Engine::Os::Share(text));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0], text);
}

TEST_F(OsTest, ShareWithoutVideoFailsWithAnError) {
    // Holds only if no earlier test left video running, which is why the clipboard test shuts it
    // down again.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(Engine::Os::Share("text"));
    EXPECT_TRUE(log.Contains(
        Level::Error, "Share: the clipboard needs the SDL video subsystem; nothing was shared"));
}

TEST_F(OsTest, ShareCopiesToTheClipboard) {
    // The driver hint is read when video starts, so it has to be set first; the dummy driver needs
    // no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::string text = "hey!, This game \n \n Download now!!! \n \n https://example.com";
    EXPECT_TRUE(Engine::Os::Share(text));
    char* copied = SDL_GetClipboardText();
    // SDL allocates the returned text for the caller, so it is copied for the comparison and then
    // released with SDL_free.
    EXPECT_EQ(std::string(copied), text);
    SDL_free(copied);
    EXPECT_TRUE(log.Contains(Level::Info, "Share: text copied to the clipboard"));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
