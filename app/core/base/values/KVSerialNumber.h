#pragma once
// Serial numbers for freshly programmed link adapters.

#include <QString>

namespace app {
class IRandom;
}

namespace app::KVSerialNumber {

// "KV" followed by 7 upper-case hexadecimal digits, each drawn uniformly from
// the given source; with the system's source two adapters programmed in the
// same second still get different numbers.
QString GenerateSerialNumber(IRandom& random);

} // namespace app::KVSerialNumber
