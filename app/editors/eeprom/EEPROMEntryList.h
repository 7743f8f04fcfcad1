#pragma once
// The EEPROM document's entries in list order, with insertion, removal and
// access by position in logarithmic time. A document may add every field at
// the front of the list (its records name index 1): with a plain array each
// insert would move all the entries before it, and opening such a document
// would take time growing with the square of its size.
//
// A tree keyed by position (each node knows the size of its subtree) whose
// shape is kept balanced by random node priorities, independent of the
// document's contents.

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

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        Item item;
        uint32_t priority;
        uint32_t size;
        uint32_t left;
        uint32_t right;
    };

    uint32_t Size(uint32_t node) const { return node == kNone ? 0 : nodes_[node].size; }
    void Update(uint32_t node);
    // Splits the tree at node into its first count entries and the rest.
    void Split(uint32_t node, size_t count, uint32_t& first, uint32_t& rest);
    uint32_t Merge(uint32_t first, uint32_t rest);
    uint32_t NextPriority();

    std::vector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    uint32_t root_ = kNone;
    uint32_t seed_ = 0x9E3779B9u;
};

} // namespace app
