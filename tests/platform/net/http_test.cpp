/*
 * Drives the polling HTTP client against a local test server and against file addresses. A test
 * sets up a route or a file, starts a request with Get, polls until it is done and then inspects
 * success, status, body and error text. A log capture runs alongside, because failures must also
 * be logged as errors. Refused addresses are the exception to this path: they are done as soon as
 * Get returns.
 */
#include "platform/core/log.h"
#include "platform/net/http.h"
#include "support/http_server.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Engine::Http;
using Engine::WebRequest;
using Engine::Log::Level;

// Only Error entries count, so the same text logged at a lower level does not satisfy a test.
bool LoggedErrorContaining(const Engine::Log::Capture& log, const std::string& part) {
    for (const Engine::Log::Entry& entry : log.Entries()) {
        if (entry.level == Level::Error && entry.text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// gtest builds a new fixture for each test, so routes, request counts and log entries start empty.
class HttpTest : public ::testing::Test {
protected:
    TestSupport::HttpServer server;
    Engine::Log::Capture log;
};

TEST_F(HttpTest, LoopbackGetDeliversBinaryBodyAfterPolling) {
    // The explicit length is needed because the body contains a NUL: the JSON text is 14
    // characters, followed by NUL, 0xFF and a newline, 17 in total. Without it the string would
    // end at the NUL and the test would no longer cover binary data.
    const std::string body("{\"adsData\":[]}\0\xff\n", 17);
    server.Route("/config.json", body);

    auto request = Http::Get(server.Url("/config.json?launch=1"));
    // Nothing moves until the frame polls.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(Http::PendingCount(), 1u);

    ASSERT_TRUE(TestSupport::PollUntilDone(*request));
    EXPECT_TRUE(request->Succeeded());
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Body(), body);
    EXPECT_EQ(request->Error(), "");
    // The request carried a query, yet it is counted under the bare path.
    EXPECT_EQ(server.RequestCount("/config.json"), 1);
    EXPECT_EQ(Http::PendingCount(), 0u);
    // A success leaves the log empty.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(HttpTest, EmptyBodyIsASuccess) {
    server.Route("/empty", std::string());
    auto request = WebRequest::Get(server.Url("/empty"));
    ASSERT_TRUE(TestSupport::PollUntilDone(*request));
    EXPECT_TRUE(request->Succeeded());
    // Zero bytes received must not be mistaken for a failed transfer.
    EXPECT_EQ(request->Body(), "");
}

TEST_F(HttpTest, NonSuccessStatusFailsWithItsCode) {
    TestSupport::HttpRoute broken;
    broken.status = 500;
    broken.body = "server trouble";
    server.Route("/broken", broken);
    TestSupport::HttpRoute gone;
    gone.status = 301; // a redirect without Location cannot be followed
    server.Route("/moved-nowhere", gone);

    struct Case {
        const char* path;
        long status;
    };
    // No route exists for "/missing", which gives the 404.
    for (const Case& c :
         {Case{"/missing", 404}, Case{"/broken", 500}, Case{"/moved-nowhere", 301}}) {
        SCOPED_TRACE(c.path);
        auto request = Http::Get(server.Url(c.path));
        ASSERT_TRUE(TestSupport::PollUntilDone(*request));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_EQ(request->StatusCode(), c.status);
        EXPECT_EQ(request->Error(), "HTTP error " + std::to_string(c.status));
        // The log gathers entries over the whole loop, but the three codes differ, so each check
        // can only be met by its own request.
        EXPECT_TRUE(LoggedErrorContaining(log, "HTTP error " + std::to_string(c.status)));
    }
}

TEST_F(HttpTest, ServerThatNeverAnswersEndsInTimeoutFailure) {
    TestSupport::HttpRoute silent;
    silent.neverAnswer = true;
    server.Route("/silent", silent);

    // The request's limit of 0.5 is far below the 30.0 given to the polling helper, so it is the
    // request that gives up first.
    auto request = Http::Get(server.Url("/silent"), 0.5);
    ASSERT_TRUE(TestSupport::PollUntilDone(*request, 30.0));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    // A count of one shows that a timeout is not retried.
    EXPECT_EQ(server.RequestCount("/silent"), 1);
}

TEST_F(HttpTest, NothingListeningFails) {
    std::string url;
    {
        // The server is destroyed at the end of this scope while its address is kept, leaving a
        // port that nobody answers on.
        TestSupport::HttpServer closed;
        url = closed.Url("/gone");
    }
    auto request = Http::Get(url, 5.0);
    ASSERT_TRUE(TestSupport::PollUntilDone(*request));
    EXPECT_FALSE(request->Succeeded());
    // No response arrived, so there is no HTTP status to report.
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_TRUE(LoggedErrorContaining(log, url));
}

TEST_F(HttpTest, SlowAnswerWithinTimeoutSucceedsAlongsideOthers) {
    TestSupport::HttpRoute slow;
    slow.body = "late";
    slow.delaySeconds = 0.2;
    server.Route("/slow", slow);
    server.Route("/fast", "early");

    // Both requests start before either is polled, hence two pending. The slow one is started
    // first but must not hold back the fast one.
    auto late = Http::Get(server.Url("/slow"), 5.0);
    auto early = Http::Get(server.Url("/fast"), 5.0);
    EXPECT_EQ(Http::PendingCount(), 2u);
    ASSERT_TRUE(TestSupport::PollUntilDone(*early));
    ASSERT_TRUE(TestSupport::PollUntilDone(*late));
    EXPECT_TRUE(early->Succeeded());
    EXPECT_EQ(early->Body(), "early");
    EXPECT_TRUE(late->Succeeded());
    EXPECT_EQ(late->Body(), "late");
}

TEST_F(HttpTest, DroppedRequestStillFinishes) {
    server.Route("/dropped", "x");
    std::weak_ptr<WebRequest> watch;
    {
        // Leaving the scope drops the caller's only reference; the weak pointer observes the
        // request without keeping it alive.
        auto request = Http::Get(server.Url("/dropped"));
        watch = request;
    }
    // The client keeps it alive until curl is done with it.
    ASSERT_FALSE(watch.expired());
    // The temporary from lock() holds the request during the polling and is released at the end of
    // the statement. The request being expired afterwards therefore proves that the client has let
    // go of it too.
    ASSERT_TRUE(TestSupport::PollUntilDone(*watch.lock()));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Http::PendingCount(), 0u);
}

TEST_F(HttpTest, RedirectsFollowHttpButNeverFile) {
    server.Route("/target", "arrived");
    TestSupport::HttpRoute toTarget;
    toTarget.status = 302;
    // An absolute address here and a relative one in the loop route cover both forms of Location.
    toTarget.headers = {{"Location", server.Url("/target")}};
    server.Route("/hop", toTarget);
    TestSupport::HttpRoute toFile;
    toFile.status = 302;
    // A server must not be able to steer a web request to a local file, even though file addresses
    // are accepted when passed to Get directly.
    toFile.headers = {{"Location", "file:///etc/hostname"}};
    server.Route("/to-file", toFile);
    TestSupport::HttpRoute loop;
    loop.status = 302;
    loop.headers = {{"Location", "/loop"}};
    server.Route("/loop", loop);

    auto followed = Http::Get(server.Url("/hop"));
    ASSERT_TRUE(TestSupport::PollUntilDone(*followed));
    EXPECT_TRUE(followed->Succeeded());
    EXPECT_EQ(followed->StatusCode(), 200);
    EXPECT_EQ(followed->Body(), "arrived");

    auto refused = Http::Get(server.Url("/to-file"));
    ASSERT_TRUE(TestSupport::PollUntilDone(*refused));
    EXPECT_FALSE(refused->Succeeded());
    // The error has to name the refused scheme, which tells this failure apart from a file that
    // could not be read or a plain HTTP error.
    EXPECT_NE(refused->Error().find("file"), std::string::npos) << refused->Error();

    auto endless = Http::Get(server.Url("/loop"));
    ASSERT_TRUE(TestSupport::PollUntilDone(*endless));
    EXPECT_FALSE(endless->Succeeded());
    EXPECT_EQ(server.RequestCount("/loop"), 6); // the first request and five redirects
}

TEST_F(HttpTest, BodyAboveTheCapFails) {
    TestSupport::HttpRoute exact;
    // Exactly MaxBodyBytes is still allowed; the limit is inclusive.
    exact.body.assign(Http::MaxBodyBytes, 'a');
    exact.sendLength = false;
    server.Route("/exact", exact);
    // Copies the exact route, including its missing length, and adds one byte. The excess can then
    // only be noticed while the body is arriving.
    TestSupport::HttpRoute streamed = exact;
    streamed.body.push_back('b');
    server.Route("/streamed", streamed);
    // Announces more than the cap: refused before any byte is stored.
    TestSupport::HttpRoute announced;
    // The real body is five bytes, so a "larger than" error can come only from the announced
    // length.
    announced.body = "short";
    announced.sendLength = false;
    announced.headers = {{"Content-Length", std::to_string(Http::MaxBodyBytes + 1)}};
    server.Route("/announced", announced);

    auto fits = Http::Get(server.Url("/exact"));
    ASSERT_TRUE(TestSupport::PollUntilDone(*fits, 30.0));
    EXPECT_TRUE(fits->Succeeded()) << fits->Error();
    EXPECT_EQ(fits->Body().size(), Http::MaxBodyBytes);

    const std::string tooLarge =
        "response larger than " + std::to_string(Http::MaxBodyBytes) + " bytes";
    for (const char* path : {"/streamed", "/announced"}) {
        SCOPED_TRACE(path);
        auto request = Http::Get(server.Url(path));
        ASSERT_TRUE(TestSupport::PollUntilDone(*request, 30.0));
        EXPECT_FALSE(request->Succeeded());
        EXPECT_EQ(request->Error(), tooLarge);
        // A failed request may keep part of the body, but not more than the cap.
        EXPECT_LE(request->Body().size(), Http::MaxBodyBytes);
    }
}

TEST_F(HttpTest, DisallowedAddressesFailAtOnce) {
    // The list covers schemes other than HTTP, an empty address, one without a scheme, and a space
    // or line break inside an otherwise valid address.
    for (const char* url :
         {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "dict://127.0.0.1/", "javascript:alert(1)",
          "", "no-scheme", "http://127.0.0.1/a b", "http://127.0.0.1/\r\nHost: other"}) {
        SCOPED_TRACE(url);
        // Cleared per address so that the count of one below belongs to this address alone.
        log.Clear();
        auto request = Http::Get(url);
        // Done without a single poll: a refused address does not join the pending requests.
        EXPECT_TRUE(request->IsDone());
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error(), "");
        EXPECT_EQ(Http::PendingCount(), 0u);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, Level::Error);
        // Control characters are escaped so a hostile address cannot forge log lines.
        EXPECT_EQ(log.Entries()[0].text.find('\n'), std::string::npos);
    }
}

TEST_F(HttpTest, InvalidTimeoutFallsBackToTheDefault) {
    server.Route("/ok", "ok");
    // NaN needs its own case because its comparisons are false, so a test such as "timeout <= 0"
    // alone would let it through.
    for (double timeout : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        log.Clear();
        auto request = Http::Get(server.Url("/ok"), timeout);
        // The bad timeout is logged once, before any polling, and the request still goes out.
        EXPECT_EQ(log.Entries().size(), 1u);
        ASSERT_TRUE(TestSupport::PollUntilDone(*request));
        EXPECT_TRUE(request->Succeeded());
    }
}

class FileAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture do not share a folder.
        folder =
            std::filesystem::temp_directory_path() /
            ("brimvale-net-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // gtest calls this even after a failed ASSERT in the test body, so the folder does not stay
    // behind.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    Engine::Log::Capture log;
};

// Slashes are kept as separators while a space becomes %20, "#" becomes %23 and "%" becomes %25.
TEST_F(FileAddressTest, FileUrlEncodesAndMakesAbsolute) {
    EXPECT_EQ(Engine::FileUrl("/assets/ad config#1 100%.json"),
              "file:///assets/ad%20config%231%20100%25.json");
    // Non-ASCII text is encoded byte by byte: the two UTF-8 bytes C3 A4 become %C3%A4.
    EXPECT_EQ(Engine::FileUrl("/a/\xc3\xa4.json"), "file:///a/%C3%A4.json");
    const std::string relative = Engine::FileUrl("some/doc.json");
    // A relative path is resolved against the current directory, so it must give the same address
    // as the absolute path spelled out.
    EXPECT_EQ(relative,
              Engine::FileUrl((std::filesystem::current_path() / "some/doc.json").string()));
    EXPECT_EQ(relative.rfind("file:///", 0), 0u);
    EXPECT_EQ(Engine::FileUrl(""), "");
    EXPECT_TRUE(log.Contains(Level::Error, "FileUrl: empty path"));
}

TEST_F(FileAddressTest, BundledDocumentLoadsThroughFileAddress) {
    // Left unencoded, "#" would start a fragment and cut the path short, and "%" would be read as
    // the start of an escape.
    const std::filesystem::path document = folder / "ads config #1 %.json";
    const std::string text = "{\"adsData\":[{\"ads_show_flag\":\"on\"}]}";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // request starts.
    std::ofstream(document, std::ios::binary) << text;

    auto request = Http::Get(Engine::FileUrl(document.string()));
    ASSERT_TRUE(TestSupport::PollUntilDone(*request));
    EXPECT_TRUE(request->Succeeded()) << request->Error();
    // A file transfer has no HTTP status. Callers must go by Succeeded(), since comparing with 200
    // would reject this valid result.
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_EQ(request->Body(), text);
}

TEST_F(FileAddressTest, MissingFileFails) {
    // The address is well formed, so the failure comes from reading the file, and the log must
    // name it.
    auto request = Http::Get(Engine::FileUrl((folder / "absent.json").string()));
    ASSERT_TRUE(TestSupport::PollUntilDone(*request));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error(), "");
    EXPECT_TRUE(LoggedErrorContaining(log, "absent.json"));
}

} // namespace
