/*
 * Answers HTTP requests on a loopback port from a map of registered resources. One thread accepts
 * connections and gives each its own thread, which reads a request head, records it, sends one
 * response and closes the socket. A single mutex guards the resources, the recorded requests, the
 * open descriptors, the connection threads and the stopping flag; it is not held while bytes are
 * sent or received. Stop wakes threads blocked in poll, in socket calls or in a fault's wait, and
 * joins the accept thread before the connection threads.
 */
#include "testkit/http/FixtureHttpServer.h"

#include <algorithm>
#include <chrono>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

namespace {

// Tested before each recv, so a head can pass this limit by almost one buffer: 65535 bytes held
// plus 4096 read.
constexpr size_t kMaxRequestBytes = 65536;

// A percent sign without two hex digits after it is copied as it stands: "/a%20b" gives "/a b",
// while "100%" stays "100%".
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The search starts after the first line break, so the request line is not taken for a header.
// Checking the colon's position against the name's length keeps std::equal inside the line. The
// first match wins, and a missing header gives the same empty result as one without a value.
std::string HeaderValue(const std::string& head, const std::string& name) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        size_t end = head.find("\r\n", at);
        std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos && colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            size_t start = line.find_first_not_of(' ', colon + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "";
}

const char* ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// send may take only part of the data, so this loops until all of it is handed over. MSG_NOSIGNAL
// turns a closed peer into an error return; without it SIGPIPE could end the test process.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

FixtureHttpServer::FixtureHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("fixture server: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("fixture server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because AcceptLoop uses the listener and the eventfd at once.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FixtureHttpServer::~FixtureHttpServer() {
    Stop();
}

std::string FixtureHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FixtureHttpServer::Serve(const std::string& path, std::string body, int status) {
    std::lock_guard lock(mutex_);
    auto& resource = resources_[path];
    resource.body = std::move(body);
    resource.status = status;
}

// Works before or after Serve, which leaves the fault in place. On a path not served yet this
// creates an entry with an empty body and status 200.
void FixtureHttpServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    resources_[path].fault = fault;
}

std::vector<FixtureHttpServer::Request> FixtureHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FixtureHttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // Set under the mutex, so a handler about to wait on stopped_ cannot miss it. The sockets
        // are only shut down here, which ends blocked calls; each handler still closes its own.
        stopping_ = true;
        for (int fd : openConnections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // Once the accept thread has ended, no connection thread can be added, so the swap below takes
    // them all. They are joined without the lock because a handler needs it to remove its
    // descriptor.
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads)
        thread.join();
    ::close(listener_);
    ::close(wakeFd_);
}

void FixtureHttpServer::AcceptLoop() {
    while (true) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The flag check and the registration share one lock: either Stop finds this descriptor in
        // the list and shuts it down, or the flag is seen here and the connection is dropped.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        openConnections_.push_back(fd);
        connectionThreads_.emplace_back([this, fd] { HandleConnection(fd); });
    }
}

void FixtureHttpServer::HandleConnection(int fd) {
    std::string head;
    char buffer[4096];
    // Reads up to the blank line that ends the head; a request body is not waited for. If the peer
    // closes early, a complete first line is still answered.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        head.append(buffer, static_cast<size_t>(got));
    }
    size_t lineEnd = head.find("\r\n");
    if (lineEnd != std::string::npos) {
        std::string line = head.substr(0, lineEnd);
        size_t first = line.find(' ');
        size_t second = line.find(' ', first + 1);
        if (first != std::string::npos && second != std::string::npos) {
            // For "GET /a%20b HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 on
            // are decoded to "/a b". The method is not looked at, and a query string stays part of
            // the path.
            std::string path = PercentDecode(line.substr(first + 1, second - first - 1));
            {
                // Recorded before the answer goes out, so a client that has its response also
                // finds its request in Requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(
                    {path, HeaderValue(head, "User-Agent"), HeaderValue(head, "Authorization")});
            }
            Respond(fd, path);
        }
    }
    // Removing and closing under one lock keeps Stop from shutting down a descriptor number that
    // has been closed and given to something else.
    std::lock_guard lock(mutex_);
    openConnections_.erase(std::find(openConnections_.begin(), openConnections_.end(), fd));
    ::close(fd);
}

void FixtureHttpServer::Respond(int fd, const std::string& path) {
    // A copy, so that the body can be changed for this response and sent without the lock while
    // tests call Serve or SetFault.
    Resource resource;
    {
        std::lock_guard lock(mutex_);
        auto found = resources_.find(path);
        if (found == resources_.end())
            resource.status = 404;
        else
            resource = found->second;
    }
    switch (resource.fault) {
    case Fault::NotFound:
        resource = {"", 404, Fault::None};
        break;
    case Fault::ServerError:
        resource = {"", 500, Fault::None};
        break;
    case Fault::GarbageAfter:
        // Added before the headers are built, so Content-Length counts these bytes and the client
        // receives them as body.
        resource.body += "trailing bytes that are no part of the stream";
        break;
    default:
        break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(resource.status) + " " + ReasonOf(resource.status) +
                       "\r\nContent-Length: " + std::to_string(resource.body.size()) +
                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (!SendAll(fd, head.data(), head.size()))
        return;
    size_t sendBytes = resource.body.size();
    // Content-Length still gives the full size: a 5-byte body is announced as 5 and 2 bytes are
    // sent.
    if (resource.fault == Fault::Truncate || resource.fault == Fault::Stall)
        sendBytes /= 2;
    if (resource.fault == Fault::Trickle)
        sendBytes = 0;
    if (!SendAll(fd, resource.body.data(), sendBytes))
        return;
    if (resource.fault == Fault::Stall) {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
    }
    // Each pair is preceded by a wait that Stop can cut short. A 5-byte body goes out as 2, 2 and
    // 1 bytes over about 1.5 seconds.
    for (size_t at = sendBytes; resource.fault == Fault::Trickle && at < resource.body.size(); at += 2) {
        {
            std::unique_lock lock(mutex_);
            if (stopped_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; }))
                return;
        }
        if (!SendAll(fd, resource.body.data() + at, std::min<size_t>(2, resource.body.size() - at)))
            return;
    }
}

} // namespace testkit
