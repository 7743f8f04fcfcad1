// Start to first paint, seen from outside the programs: a private Xvfb, and
// this program as an X client that puts a damage monitor on every top-level
// window as it is created; the first damage report is the first paint. Each
// start gets fresh settings, data, cache and runtime folders. Four programs,
// alternated in rounds after a warm-up round (the order rotates each round):
//   - a minimal Qt Widgets main window of KVLink.bin's size, built with the same flags
//     (a reference without a goal: what any Qt window costs);
//   - the same window with KVLink.bin's menu bar and nothing else, the yardstick: the
//     first text and the menu bar, which any window with menus pays;
//   - KVLink.bin, the main program, started directly;
//   - KVLink, the launcher, with no update pending, which becomes KVLink.bin.
// Paired ratios (within a round) are reported as medians, against the goals:
// KVLink.bin <= 1.25 x the menu-bar window, KVLink <= 1.05 x KVLink.bin.
// Usage: bench_startup [rounds]   (default 31: single starts vary by a tenth and more)

#include "bench/PairedRuns.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::PairedRuns;
using Clock = std::chrono::steady_clock;
constexpr auto kPaintDeadline = std::chrono::seconds(30);

pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> argStrings = arguments;
    argStrings.insert(argStrings.begin(), path);
    std::vector<char*> argv, envp;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environment;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, path.c_str(), actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + path);
    return pid;
}

// Ends a process (ours, or an orphan handed to us as subreaper) and reaps it.
void EndProcess(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0)
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A private X server, ended with this object.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_ =
            Spawn("Xvfb", {"-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start");
        display_ = ":" + number;
    }
    ~XServer() { EndProcess(pid_); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Paint {
    double seconds = 0;
    pid_t windowPid = 0; // from _NET_WM_PID
    uint16_t width = 0, height = 0;
};

// The watcher's connection: top-level windows are announced through the
// root window's substructure events and get a damage monitor at once.
class Watcher {
public:
    explicit Watcher(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("cannot connect to " + display);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || !damage->present)
            throw std::runtime_error("the X server has no damage extension");
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1),
                                            nullptr));
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        auto cookie = xcb_intern_atom(connection_, 0, 11, "_NET_WM_PID");
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection_, cookie, nullptr);
        pidAtom_ = atom ? atom->atom : XCB_NONE;
        free(atom);
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }

    // Waits for the first damage on a new top-level window; nothing on time-out.
    std::optional<Paint> WaitForFirstPaint(Clock::time_point started) {
        std::optional<Paint> paint;
        const auto deadline = started + kPaintDeadline;
        while (!paint) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (created->parent == root_) {
                        xcb_damage_damage_t damage = xcb_generate_id(connection_);
                        xcb_damage_create(connection_, damage, created->window,
                                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                        damages_.push_back(damage);
                        xcb_flush(connection_);
                    }
                } else if (type == damageEvent_ && !paint) {
                    auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    paint = Paint{std::chrono::duration<double>(Clock::now() - started).count()};
                    paint->width = damaged->geometry.width;
                    paint->height = damaged->geometry.height;
                    paint->windowPid = WindowPid(damaged->drawable);
                }
                free(event); // errors (a monitor on a window that went) are of no interest
            }
            if (paint)
                break;
            if (xcb_connection_has_error(connection_))
                throw std::runtime_error("lost the X server");
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left));
        }
        for (xcb_damage_damage_t damage : damages_)
            xcb_damage_destroy(connection_, damage);
        damages_.clear();
        xcb_flush(connection_);
        return paint;
    }

private:
    pid_t WindowPid(xcb_window_t window) {
        auto cookie = xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    xcb_atom_t pidAtom_ = XCB_NONE;
    std::vector<xcb_damage_damage_t> damages_;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<std::string> arguments;
};

// Starts a program with fresh folders of its own, waits for its first paint and ends it.
Paint Measure(Watcher& watcher, const std::string& display, const Program& program) {
    char pattern[] = "/tmp/kvstartup-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp");
    const fs::path fresh = pattern;
    for (const char* sub : {"config", "data", "cache", "runtime", "home"})
        fs::create_directory(fresh / sub);
    fs::permissions(fresh / "runtime", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
        "DISPLAY=" + display,
        "QT_QPA_PLATFORM=xcb",
        "LANG=C.UTF-8",
        "HOME=" + (fresh / "home").string(),
        "XDG_CONFIG_HOME=" + (fresh / "config").string(),
        "XDG_DATA_HOME=" + (fresh / "data").string(),
        "XDG_CACHE_HOME=" + (fresh / "cache").string(),
        "XDG_RUNTIME_DIR=" + (fresh / "runtime").string(),
    };
    const auto started = Clock::now();
    const pid_t child = Spawn(program.path, program.arguments, environment);
    std::optional<Paint> paint = watcher.WaitForFirstPaint(started);
    // A launcher that starts the main program as a second process ends by itself, and the main
    // program then becomes ours; one that becomes the main program is ended as the child.
    if (paint && paint->windowPid > 0 && paint->windowPid != child) {
        ::waitpid(child, nullptr, 0);
        EndProcess(paint->windowPid);
    } else {
        EndProcess(child);
    }
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    if (!paint)
        throw std::runtime_error(program.label + " painted nothing within 30 s");
    return *paint;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
        // Programs whose parent ends (KVLink.bin after the launcher) come to us to be reaped.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        XServer server;
        Watcher watcher(server.Display());
        const std::string out = KVLINK_OUT_DIR;
        Program bin{"KVLink.bin", out + "/KVLink.bin", {}};
        Program launcher{"KVLink (no update pending)", out + "/KVLink", {}};

        // Warm-up: fills the page cache, and tells the window size the yardsticks must have.
        Paint first = Measure(watcher, server.Display(), bin);
        const std::string width = std::to_string(first.width), height = std::to_string(first.height);
        Program minimal{"minimal Qt Widgets window", MINIMAL_WINDOW, {width, height}};
        Program menus{"the same with KVLink.bin's menu bar", MINIMAL_WINDOW, {width, height, "menus"}};

        enum Slot { kMinimal, kMenus, kBin, kLauncher, kSlots };
        const std::vector<Program*> order = {&minimal, &menus, &bin, &launcher};
        for (size_t i = 1; i < order.size(); ++i)
            Measure(watcher, server.Display(), *order[i]);
        std::vector<double> times[kSlots], menusRatios, binRatios, binToEmptyRatios, launcherRatios;
        for (int round = 0; round < rounds; ++round) {
            double t[kSlots] = {};
            for (size_t i = 0; i < order.size(); ++i) {
                const size_t slot = (i + round) % order.size();
                t[slot] = Measure(watcher, server.Display(), *order[slot]).seconds;
            }
            for (size_t slot = 0; slot < kSlots; ++slot)
                times[slot].push_back(t[slot]);
            menusRatios.push_back(t[kMenus] / t[kMinimal]);
            binRatios.push_back(t[kBin] / t[kMenus]);
            binToEmptyRatios.push_back(t[kBin] / t[kMinimal]);
            launcherRatios.push_back(t[kLauncher] / t[kBin]);
        }
        const double binRatio = PairedRuns::Median(binRatios);
        const double launcherRatio = PairedRuns::Median(launcherRatios);
        std::printf(
            "Start to first paint under Xvfb, %d rounds after a warm-up, fresh settings and runtime folders "
            "each start, medians:\n",
            rounds);
        std::printf("  %-44s %7.1f ms  (an empty QMainWindow of %ux%u, same build flags)\n",
                    minimal.label.c_str(), 1000 * PairedRuns::Median(times[kMinimal]), first.width,
                    first.height);
        std::printf("  %-44s %7.1f ms  (its four menus and their items, nothing else)\n", menus.label.c_str(),
                    1000 * PairedRuns::Median(times[kMenus]));
        std::printf("  %-44s %7.1f ms  (the main program started directly)\n", bin.label.c_str(),
                    1000 * PairedRuns::Median(times[kBin]));
        std::printf("  %-44s %7.1f ms  (the launcher, which becomes KVLink.bin)\n", launcher.label.c_str(),
                    1000 * PairedRuns::Median(times[kLauncher]));
        // No goal: what Qt's first text and a menu bar cost any window, and KVLink.bin
        // against the bare window, for comparison with earlier figures.
        std::printf("  menu bar only / minimal window     %.2fx  (reference, no goal)\n",
                    PairedRuns::Median(menusRatios));
        std::printf("  KVLink.bin / minimal window        %.2fx  (reference, no goal)\n",
                    PairedRuns::Median(binToEmptyRatios));
        std::printf("  KVLink.bin / menu bar only window  %.2fx  (goal <= 1.25x) %s\n", binRatio,
                    binRatio <= 1.25 ? "met" : "MISSED");
        std::printf("  KVLink / KVLink.bin                %.2fx  (goal <= 1.05x) %s\n", launcherRatio,
                    launcherRatio <= 1.05 ? "met" : "MISSED");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
}
