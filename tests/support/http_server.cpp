/*
 * Answers HTTP requests over loopback from one background thread that polls non-blocking sockets.
 * A connection goes from Reading through Waiting to Writing and is then dropped, or it stays in
 * Silent until the client leaves or the server stops. The connections belong to the serving thread
 * alone; test threads share the route and count maps with it, under m_mutex. The constructor is
 * already listening when it starts the thread, and the destructor joins the thread before it
 * closes the descriptors that thread uses.
 */
#include "support/http_server.h"

#include "platform/net/http.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

using Clock = std::chrono::steady_clock;

namespace {

// Longest request header block read; a test client never sends more.
constexpr std::size_t MaxRequestBytes = 64 * 1024;

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Reads the current flags first, so that adding O_NONBLOCK keeps the others.
void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

} // namespace

// Answer fills `out` and `answerAt`; Serve advances `sent` through `out` as the socket takes
// bytes.
struct HttpServer::Connection {
    enum class State { Reading, Waiting, Writing, Silent };
    int fd = -1;
    State state = State::Reading;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    Clock::time_point answerAt;
};

HttpServer::HttpServer() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) {
        throw std::runtime_error(std::string("HttpServer: socket: ") + std::strerror(errno));
    }
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one, for Url and
    // Port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 64) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(m_wake) != 0) {
        const std::string reason = std::strerror(errno);
        close(m_listener);
        throw std::runtime_error("HttpServer: loopback listener: " + reason);
    }
    m_port = ntohs(address.sin_port);
    // Serve accepts until accept fails, so a blocking listener would hang it once the queue is
    // empty.
    SetNonBlocking(m_listener);
    // Started last, because Serve uses the listener and the pipe at once.
    m_thread = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer() {
    // The flag is set before the byte is written, so the thread woken by the pipe finds it set and
    // leaves its loop.
    m_stop = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(m_wake[1], &byte, 1);
    m_thread.join();
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

void HttpServer::Route(const std::string& path, HttpRoute route) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::Route(const std::string& path, std::string body) {
    HttpRoute route;
    route.body = std::move(body);
    Route(path, std::move(route));
}

std::string HttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Looks the path up with find, so asking about a path that was not requested gives 0 and adds no
// entry.
int HttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(path);
    return found == m_counts.end() ? 0 : found->second;
}

// Parses the request line of a complete header block and prepares the answer. False when the
// connection is to be dropped without one.
bool HttpServer::Answer(Connection& connection) {
    // For "GET /config.json?v=2 HTTP/1.1" the spaces are at 3 and 20, so the target is the 16
    // characters between them and the path is "/config.json". Without a '?', find gives npos and
    // substr keeps the whole target.
    const std::size_t lineEnd = connection.in.find("\r\n");
    const std::string line = connection.in.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    const std::size_t secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
        return false;
    }
    std::string target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string path = target.substr(0, target.find('?'));

    // The route is copied under the lock, so the answer is built without holding it and a test may
    // replace the route meanwhile.
    HttpRoute route;
    {
        std::lock_guard lock(m_mutex);
        ++m_counts[path];
        const auto found = m_routes.find(path);
        if (found != m_routes.end()) {
            route = found->second;
        } else {
            route.status = 404;
            route.body = "not found";
        }
    }
    // Returning true keeps the connection open. The request has been counted by now, so a test can
    // still see that it arrived.
    if (route.neverAnswer) {
        connection.state = Connection::State::Silent;
        return true;
    }
    std::string out =
        "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n";
    if (route.sendLength) {
        out += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    }
    for (const auto& [name, value] : route.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    out += route.body;
    connection.out = std::move(out);
    connection.state = Connection::State::Waiting;
    // The delay is a due time and not a sleep, so one slow route does not hold up the other
    // connections.
    connection.answerAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(route.delaySeconds));
    return true;
}

void HttpServer::Serve() {
    std::vector<std::unique_ptr<Connection>> connections;
    while (!m_stop) {
        std::vector<pollfd> watched;
        // The order matters: the listener's result is read below as watched[1]. The connections'
        // own results are not read, since each socket is simply tried on every pass.
        watched.push_back({m_wake[0], POLLIN, 0});
        watched.push_back({m_listener, POLLIN, 0});
        for (const auto& connection : connections) {
            const short events = connection->state == Connection::State::Writing ? POLLOUT : POLLIN;
            watched.push_back({connection->fd, events, 0});
        }
        // Short enough that delayed answers leave close to their time.
        poll(watched.data(), watched.size(), 5);
        if (m_stop) {
            break;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            while (true) {
                const int fd = accept(m_listener, nullptr, nullptr);
                if (fd < 0) {
                    break;
                }
                SetNonBlocking(fd);
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connections.push_back(std::move(connection));
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto& connection : connections) {
            Connection& c = *connection;
            bool drop = false;
            // Waiting and Silent connections are read too, to notice a client that closes; bytes
            // they receive are discarded.
            if (c.state == Connection::State::Reading || c.state == Connection::State::Silent ||
                c.state == Connection::State::Waiting) {
                char buffer[4096];
                const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
                if (got == 0) {
                    drop = true; // the client gave up
                } else if (got > 0 && c.state == Connection::State::Reading) {
                    c.in.append(buffer, static_cast<std::size_t>(got));
                    // The header block may arrive in pieces, so the blank line that ends it is
                    // looked for in everything gathered so far.
                    if (c.in.find("\r\n\r\n") != std::string::npos) {
                        drop = !Answer(c);
                    } else if (c.in.size() > MaxRequestBytes) {
                        drop = true;
                    }
                } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    drop = true;
                }
            }
            // No `else` here: a connection whose time has come starts writing in the same pass.
            if (!drop && c.state == Connection::State::Waiting && now >= c.answerAt) {
                c.state = Connection::State::Writing;
            }
            if (!drop && c.state == Connection::State::Writing) {
                // MSG_NOSIGNAL makes a send to a closed client fail with an error instead of
                // raising SIGPIPE, which would end the test process by default. A send may be
                // partial: if 60 of 100 bytes go out, the next pass sends 40 from offset 60.
                const ssize_t put =
                    send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (put > 0) {
                    c.sent += static_cast<std::size_t>(put);
                } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    drop = true;
                }
                if (c.sent == c.out.size()) {
                    shutdown(c.fd, SHUT_WR);
                    drop = true;
                }
            }
            if (drop) {
                close(c.fd);
                // Marks the connection for erase_if after the loop, so the vector does not change
                // while it is being walked.
                c.fd = -1;
            }
        }
        std::erase_if(connections, [](const auto& connection) { return connection->fd < 0; });
    }
    for (const auto& connection : connections) {
        close(connection->fd);
    }
}

// The request is checked before the deadline, so one that is already done gives true even with a
// limit of 0.
bool PollUntilDone(const Engine::WebRequest& request, double maxWallSeconds) {
    const Clock::time_point giveUp =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxWallSeconds));
    while (!request.IsDone()) {
        if (Clock::now() >= giveUp) {
            return false;
        }
        Engine::Http::Poll();
        if (!request.IsDone()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

} // namespace TestSupport
