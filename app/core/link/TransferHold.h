#pragma once
// Marks that a transfer with the product runs. A transfer's blocking loops let
// windows paint, and its message boxes run event loops of their own; the main
// window reads Active() and holds what would change the document or the editor
// (a second start's document hand-over) until the last transfer has ended.

namespace app {

class TransferHold {
public:
    // Whether a transfer runs now.
    bool Active() const { return depth_ > 0; }

    // Marks a transfer for as long as it lives; scopes may nest.
    class Scope {
    public:
        explicit Scope(TransferHold& hold) : hold_(hold) { ++hold_.depth_; }
        ~Scope() { --hold_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TransferHold& hold_;
    };

private:
    int depth_ = 0;
};

} // namespace app
