/*
 * Builds the tree first, since the product needs its FIFO's path, then starts the product, and
 * only then points the serial node at the line that Start opened.
 */
#include "testkit/sim/SimulatedAdapter.h"

#include <stdexcept>

namespace testkit {

SimulatedAdapter::SimulatedAdapter(SimOptions options, NativeAdapterSpec spec) {
    spec.ttyTarget.clear();
    nodes_ = sysfs_.AddNativeAdapter(spec);
    if (spec.hidAsFifo)
        options.hidFifo = nodes_.hidBacking;
    product_ = std::make_unique<SimulatedProduct>(std::move(options));
    if (!product_->Start())
        throw std::runtime_error("cannot start the simulated product");
    if (spec.withTty)
        sysfs_.SetDevNode(nodes_.portName, product_->SlavePath());
}

} // namespace testkit
