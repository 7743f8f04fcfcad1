#pragma once
// A native adapter with the simulated product behind it: the fake sysfs tree
// presents the adapter (its HID node a FIFO the product watches for reset
// reports, its serial node the product's pseudo-terminal). Export() points
// the library at the tree.

#include "testkit/sim/SimulatedProduct.h"
#include "testkit/sysfs/FakeSysfs.h"

#include <memory>

namespace testkit {

class SimulatedAdapter {
public:
    // Throws when the pseudo-terminal or the tree cannot be made.
    explicit SimulatedAdapter(SimOptions options = {}, NativeAdapterSpec spec = {});

    FakeSysfs& Sysfs() { return sysfs_; }
    SimulatedProduct& Product() { return *product_; }
    const NativeAdapterNodes& Nodes() const { return nodes_; }
    void Export() const { sysfs_.Export(); }

private:
    FakeSysfs sysfs_;
    NativeAdapterNodes nodes_;
    std::unique_ptr<SimulatedProduct> product_;
};

} // namespace testkit
