#pragma once
// The EEPROM document's entries in list order, with insertion, removal and
// access by position in logarithmic time. A document may add every field at
// the front of the list (its records name index 1), or at any position it
// likes: with a plain array each insert would move all the entries after it,
// and opening such a document would take time growing with the square of its
// size.
//
// A tree keyed by position (each node knows the size of its subtree), kept
// height-balanced (AVL): every subtree's two sides differ in height by at
// most one, so the height stays below 1.45 log2(n + 2) for any order of
// inserts and removals a document can choose, and the recursion of insert
// and erase never goes deeper than that.

#include <cstdint>
#include <memory>
#include <vector>

namespace app {

class EEPROMEntry;

class EEPROMEntryList {
public:
    using Item = std::shared_ptr<EEPROMEntry>;

    EEPROMEntryList();
    ~EEPROMEntryList();
    EEPROMEntryList(const EEPROMEntryList&) = delete;
    EEPROMEntryList& operator=(const EEPROMEntryList&) = delete;

    size_t size() const { return Size(root_); }
    bool empty() const { return root_ == kNone; }
    // position in 0..size-1.
    const Item& at(size_t position) const;
    // position in 0..size.
    void insert(size_t position, Item item);
    void erase(size_t position);
    // The entries in list order.
    std::vector<Item> ToVector() const;
    // The number of levels of the tree (0 when empty): the cost of one
    // operation, which the balance keeps logarithmic.
    int Height() const { return HeightOf(root_); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        Item item;
        uint32_t size;
        uint32_t left;
        uint32_t right;
        uint8_t height;
    };

    uint32_t Size(uint32_t node) const { return node == kNone ? 0 : nodes_[node].size; }
    int HeightOf(uint32_t node) const { return node == kNone ? 0 : nodes_[node].height; }
    void Update(uint32_t node);
    uint32_t RotateLeft(uint32_t node);
    uint32_t RotateRight(uint32_t node);
    // Restores the balance at node after one of its sides changed height by
    // one; returns the subtree's new root.
    uint32_t Balance(uint32_t node);
    // Each returns the new root of the subtree it was given.
    uint32_t InsertAt(uint32_t node, size_t position, uint32_t fresh);
    uint32_t EraseAt(uint32_t node, size_t position, uint32_t& removed);
    uint32_t DetachFirst(uint32_t node, uint32_t& first);

    std::vector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    uint32_t root_ = kNone;
};

} // namespace app
