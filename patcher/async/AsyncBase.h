#pragma once
// Runs a piece of stepwise work on a worker thread, one run at a time. A run
// ends when the work is done, when the runner pauses, or when the owner joins;
// Continue starts a fresh run that goes on from where the last one stopped.

#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace AsyncHelp {

template <typename Owner> class AsyncRunnerBase {
public:
    virtual ~AsyncRunnerBase() = default;
    virtual void Step(bool& sleep, bool& done) = 0;
    virtual void Attach() {}
    // Called on the worker when an exception escapes a step; the run then ends.
    virtual void Fault(const char* /*what*/) {}
    // Called on the worker as its run ends, after the last step.
    virtual void Detach() {}
    bool IsPaused() const { return paused_; }

protected:
    bool paused_ = false;
};

template <typename Work, typename Runner, typename Owner> class AsyncBase {
public:
    virtual ~AsyncBase() { JoinThread(); }
    AsyncBase(const AsyncBase&) = delete;
    AsyncBase& operator=(const AsyncBase&) = delete;

    Work& GetPatcher() { return work_; }

    void Start() {
        if (IsRunning())
            throw std::runtime_error("The async class is already running.");
        Run();
    }

    // A Continue that arrives while the worker is still winding down after its
    // pause would otherwise find it running and be dropped; wait for that short
    // tail instead, then start the next run.
    void Continue() {
        if (threadActive_.load() && pausing_.load() && worker_.joinable())
            worker_.join();
        Run();
    }

    bool IsRunning() const { return runRequested_.load() && threadActive_.load(); }
    void Join() { JoinThread(); }

protected:
    AsyncBase() = default;

    // The runner reports that this run pauses after its current step.
    void NotePausing() { pausing_.store(true); }

    // Asks the worker to stop after its current step and waits for it.
    void JoinThread() {
        runRequested_.store(false);
        if (worker_.joinable())
            worker_.join();
    }

private:
    friend Runner;

    void Run() {
        if (IsRunning())
            return;
        if (worker_.joinable()) // the previous run has ended or is about to
            worker_.join();
        pausing_.store(false);
        runRequested_.store(true);
        threadActive_.store(true);
        try {
            worker_ = std::thread(&AsyncBase::WorkerBody, this, Runner(static_cast<Owner*>(this)));
        } catch (...) {
            threadActive_.store(false);
            runRequested_.store(false);
            throw;
        }
    }

    void WorkerBody(Runner runner) {
        try {
            runner.Attach();
            while (runRequested_.load() && !runner.IsPaused()) {
                bool sleep = false;
                bool done = false;
                runner.Step(sleep, done);
                if (sleep)
                    std::this_thread::yield();
                if (done)
                    break;
            }
        } catch (const std::exception& e) {
            Contain([&] { runner.Fault(e.what()); });
        } catch (...) {
            Contain([&] { runner.Fault("Unexpected error."); });
        }
        Contain([&] { runner.Detach(); });
        threadActive_.store(false);
    }

    template <typename F> static void Contain(F&& f) noexcept {
        try {
            f();
        } catch (...) {
        }
    }

    Work work_;
    std::atomic<bool> threadActive_{false};
    std::atomic<bool> runRequested_{false};
    std::atomic<bool> pausing_{false};
    std::thread worker_;
};

} // namespace AsyncHelp
