#pragma once
// One request of a type 1.1 programming run, waiting to be acknowledged.

#include "app/core/base/bytes/KVBuffer.h"

#include <cstdint>

namespace app {

struct LightRequest {
    // The payload after the kind byte (a copy: the builder reuses its buffer).
    KVBuffer Data;
    uint8_t Kind = 0;
    // What the controller's reply must carry: (kind + every payload byte) mod 256.
    uint8_t Check = 0;
};

} // namespace app
