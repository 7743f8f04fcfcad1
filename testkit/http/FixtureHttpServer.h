#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: serves registered bodies under their paths,
// with fault modes, and records every request. Runs its own threads; one connection per request.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

class FixtureHttpServer {
public:
    enum class Fault {
        None,
        NotFound,     // 404 with an empty body
        ServerError,  // 500 with an empty body
        Truncate,     // announces the whole body, sends half of it, closes
        Stall,        // sends the headers and half the body, then nothing until the server stops
        GarbageAfter, // the body followed by bytes that are not part of it
        Trickle,      // sends the body two bytes every half second, so no low-speed limit ends it
    };

    struct Request {
        std::string path; // percent-decoded
        std::string userAgent;
        std::string authorization;
    };

    // Listens on a free port of 127.0.0.1 at once.
    FixtureHttpServer();
    ~FixtureHttpServer();
    FixtureHttpServer(const FixtureHttpServer&) = delete;
    FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>"

    // path as a client asks for it after percent-decoding, e.g. "/KVUpdate/Installation.xml.bz2".
    // Unregistered paths answer 404 with an empty body.
    void Serve(const std::string& path, std::string body, int status = 200);
    void SetFault(const std::string& path, Fault fault);

    std::vector<Request> Requests() const;

    // Closes the listener and every connection (stalled ones too) and joins the threads.
    void Stop();

private:
    struct Resource {
        std::string body;
        int status = 200;
        Fault fault = Fault::None;
    };

    void AcceptLoop();
    void HandleConnection(int fd);
    void Respond(int fd, const std::string& path);

    int listener_ = -1;
    int wakeFd_ = -1; // eventfd that ends the accept loop
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Resource> resources_;
    std::vector<Request> requests_;
    std::vector<int> openConnections_;
    std::thread acceptThread_;
    std::vector<std::thread> connectionThreads_;
};

} // namespace testkit
