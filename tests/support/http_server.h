#pragma once
// A loopback HTTP/1.1 server for tests. It binds 127.0.0.1 on a free port and answers from its
// own thread, so a test drives the client side (Http::Poll) on the main thread as the game does.
// Every answer closes its connection. Paths without a route answer 404.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Engine {
class WebRequest;
}

namespace TestSupport {

struct HttpRoute {
    int status = 200;
    std::string body;
    // Extra header lines, sent as given after the status line.
    std::vector<std::pair<std::string, std::string>> headers;
    // Wall-clock wait between reading the request and answering, in seconds.
    double delaySeconds = 0.0;
    // Read the request, then keep the connection open and send nothing, ever.
    bool neverAnswer = false;
    // Send Content-Length; without it the body ends when the connection closes.
    bool sendLength = true;
};

class HttpServer {
public:
    // Throws std::runtime_error when no loopback socket can be had.
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Adds or replaces the route for `path` (no query; the query of a request is ignored).
    void Route(const std::string& path, HttpRoute route);
    // A route that answers 200 with `body`.
    void Route(const std::string& path, std::string body);

    std::uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path) const;
    // Requests whose header block arrived for `path`, routed or not.
    int RequestCount(const std::string& path) const;

private:
    struct Connection;
    void Serve();
    bool Answer(Connection& connection);

    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // pipe that stops the serving thread's poll
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex; // guards the two maps
    std::map<std::string, HttpRoute> m_routes;
    std::map<std::string, int> m_counts;
    std::thread m_thread;
};

// Calls Engine::Http::Poll until `request` is done or `maxWallSeconds` of real time passed,
// sleeping a millisecond between polls. True when the request is done.
bool PollUntilDone(const Engine::WebRequest& request, double maxWallSeconds = 10.0);

} // namespace TestSupport
