/*
 * Keeps the tree's nodes in one vector and links them by index, so growth of the vector leaves the
 * links valid. A position is found by comparing it with the size of the left side at each level.
 * InsertAt and EraseAt go down that way and call Balance on the way back up, which renews the
 * sizes and heights that the next search depends on. Erased slots wait in freeNodes_ for a later
 * insert.
 */
#include "app/editors/eeprom/EEPROMEntryList.h"

#include "app/editors/eeprom/EEPROMEntry.h"

#include <algorithm>
#include <cassert>

namespace app {

EEPROMEntryList::EEPROMEntryList() = default;

EEPROMEntryList::~EEPROMEntryList() = default;

// Reads the children's stored values, so they must be up to date first: changes are worked through
// from the bottom up.
void EEPROMEntryList::Update(uint32_t node) {
    Node& n = nodes_[node];
    n.size = 1 + Size(n.left) + Size(n.right);
    n.height = static_cast<uint8_t>(1 + std::max(HeightOf(n.left), HeightOf(n.right)));
}

// Needs a right child. That child moves up and its left side passes to node, which keeps the list
// order unchanged.
uint32_t EEPROMEntryList::RotateLeft(uint32_t node) {
    const uint32_t up = nodes_[node].right;
    nodes_[node].right = nodes_[up].left;
    nodes_[up].left = node;
    // The lower node comes first, because up now counts it.
    Update(node);
    Update(up);
    return up;
}

uint32_t EEPROMEntryList::RotateRight(uint32_t node) {
    const uint32_t up = nodes_[node].left;
    nodes_[node].left = nodes_[up].right;
    nodes_[up].right = node;
    Update(node);
    Update(up);
    return up;
}

uint32_t EEPROMEntryList::Balance(uint32_t node) {
    Update(node);
    Node& n = nodes_[node];
    const int tilt = HeightOf(n.left) - HeightOf(n.right);
    if (tilt > 1) {
        // When the left child leans inward, one rotation would only move the excess across.
        // Inserting C, then A before it, then B between them leaves B under A's right: A turns
        // left, C turns right, and B ends on top.
        if (HeightOf(nodes_[n.left].left) < HeightOf(nodes_[n.left].right))
            n.left = RotateLeft(n.left);
        return RotateRight(node);
    }
    if (tilt < -1) {
        if (HeightOf(nodes_[n.right].right) < HeightOf(nodes_[n.right].left))
            n.right = RotateRight(n.right);
        return RotateLeft(node);
    }
    return node;
}

// Insert and erase recurse once per level: the balance bounds the depth by
// about 1.45 log2(n), under 50 for any list that fits in memory.
uint32_t EEPROMEntryList::InsertAt(uint32_t node, size_t position, uint32_t fresh) {
    if (node == kNone)
        return fresh;
    const size_t leftSize = Size(nodes_[node].left);
    // An equal position goes left, which puts the new entry before this one.
    if (position <= leftSize) {
        const uint32_t left = InsertAt(nodes_[node].left, position, fresh);
        nodes_[node].left = left;
    } else {
        // The left side and this node are skipped: with leftSize 3, position 5 becomes 1 in the
        // right side.
        const uint32_t right = InsertAt(nodes_[node].right, position - leftSize - 1, fresh);
        nodes_[node].right = right;
    }
    return Balance(node);
}

// Takes out the leftmost node of a non-empty subtree; its right side moves into its place.
uint32_t EEPROMEntryList::DetachFirst(uint32_t node, uint32_t& first) {
    if (nodes_[node].left == kNone) {
        first = node;
        return nodes_[node].right;
    }
    const uint32_t left = DetachFirst(nodes_[node].left, first);
    nodes_[node].left = left;
    return Balance(node);
}

uint32_t EEPROMEntryList::EraseAt(uint32_t node, size_t position, uint32_t& removed) {
    const size_t leftSize = Size(nodes_[node].left);
    if (position < leftSize) {
        const uint32_t left = EraseAt(nodes_[node].left, position, removed);
        nodes_[node].left = left;
        return Balance(node);
    }
    if (position > leftSize) {
        const uint32_t right = EraseAt(nodes_[node].right, position - leftSize - 1, removed);
        nodes_[node].right = right;
        return Balance(node);
    }
    removed = node;
    const uint32_t left = nodes_[node].left;
    const uint32_t right = nodes_[node].right;
    // The left side was balanced already and can stand alone.
    if (right == kNone)
        return left;
    // The entry after the removed one takes its place.
    uint32_t next = kNone;
    const uint32_t rest = DetachFirst(right, next);
    nodes_[next].left = left;
    nodes_[next].right = rest;
    // The next entry still has the size and height of its old place, and the right side may have
    // become lower, so both are settled here.
    return Balance(next);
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
        // The vector grows before the descent, so references into it stay valid while the tree is
        // being changed.
        nodes_.push_back({});
    }
    nodes_[node] = Node{std::move(item), 1, kNone, kNone, 1};
    root_ = InsertAt(root_, position, node);
}

void EEPROMEntryList::erase(size_t position) {
    assert(position < size());
    uint32_t removed = kNone;
    root_ = EraseAt(root_, position, removed);
    // Gives up the list's share of the entry now, not when the slot is used again.
    nodes_[removed].item.reset();
    freeNodes_.push_back(removed);
}

std::vector<EEPROMEntryList::Item> EEPROMEntryList::ToVector() const {
    std::vector<Item> items;
    items.reserve(size());
    // In order, without recursion.
    std::vector<uint32_t> path;
    // The stack holds the nodes whose left side is being visited; each is output before its right
    // side.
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
