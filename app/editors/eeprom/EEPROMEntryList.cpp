#include "app/editors/eeprom/EEPROMEntryList.h"

#include "app/editors/eeprom/EEPROMEntry.h"

#include <cassert>

namespace app {

EEPROMEntryList::EEPROMEntryList() = default;

EEPROMEntryList::~EEPROMEntryList() = default;

uint32_t EEPROMEntryList::NextPriority() {
    // xorshift32: a fixed sequence, so runs repeat exactly.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

void EEPROMEntryList::Update(uint32_t node) {
    Node& n = nodes_[node];
    n.size = 1 + Size(n.left) + Size(n.right);
}

// Recursion follows the tree's depth, which the random priorities keep
// logarithmic in the entry count.
void EEPROMEntryList::Split(uint32_t node, size_t count, uint32_t& first, uint32_t& rest) {
    if (node == kNone) {
        first = rest = kNone;
        return;
    }
    const size_t leftSize = Size(nodes_[node].left);
    if (count <= leftSize) {
        uint32_t left = kNone;
        Split(nodes_[node].left, count, first, left);
        nodes_[node].left = left;
        rest = node;
    } else {
        uint32_t right = kNone;
        Split(nodes_[node].right, count - leftSize - 1, right, rest);
        nodes_[node].right = right;
        first = node;
    }
    Update(node);
}

uint32_t EEPROMEntryList::Merge(uint32_t first, uint32_t rest) {
    if (first == kNone)
        return rest;
    if (rest == kNone)
        return first;
    if (nodes_[first].priority > nodes_[rest].priority) {
        const uint32_t right = Merge(nodes_[first].right, rest);
        nodes_[first].right = right;
        Update(first);
        return first;
    }
    const uint32_t left = Merge(first, nodes_[rest].left);
    nodes_[rest].left = left;
    Update(rest);
    return rest;
}

const EEPROMEntryList::Item& EEPROMEntryList::at(size_t position) const {
    assert(position < size());
    uint32_t node = root_;
    for (;;) {
        const size_t leftSize = Size(nodes_[node].left);
        if (position < leftSize) {
            node = nodes_[node].left;
        } else if (position == leftSize) {
            return nodes_[node].item;
        } else {
            position -= leftSize + 1;
            node = nodes_[node].right;
        }
    }
}

void EEPROMEntryList::insert(size_t position, Item item) {
    assert(position <= size());
    uint32_t node;
    if (!freeNodes_.empty()) {
        node = freeNodes_.back();
        freeNodes_.pop_back();
    } else {
        node = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
    }
    nodes_[node] = Node{std::move(item), NextPriority(), 1, kNone, kNone};
    uint32_t first = kNone;
    uint32_t rest = kNone;
    Split(root_, position, first, rest);
    root_ = Merge(Merge(first, node), rest);
}

void EEPROMEntryList::erase(size_t position) {
    assert(position < size());
    uint32_t first = kNone;
    uint32_t middle = kNone;
    uint32_t rest = kNone;
    Split(root_, position, first, middle);
    uint32_t removed = kNone;
    Split(middle, 1, removed, rest);
    root_ = Merge(first, rest);
    nodes_[removed].item.reset();
    freeNodes_.push_back(removed);
}

std::vector<EEPROMEntryList::Item> EEPROMEntryList::ToVector() const {
    std::vector<Item> items;
    items.reserve(size());
    // In order, without recursion.
    std::vector<uint32_t> path;
    uint32_t node = root_;
    while (node != kNone || !path.empty()) {
        while (node != kNone) {
            path.push_back(node);
            node = nodes_[node].left;
        }
        node = path.back();
        path.pop_back();
        items.push_back(nodes_[node].item);
        node = nodes_[node].right;
    }
    return items;
}

} // namespace app
