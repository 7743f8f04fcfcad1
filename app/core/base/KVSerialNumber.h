#pragma once
// Serial numbers for freshly programmed link adapters.

#include <QString>

namespace kvapp::KVSerialNumber {

// "KV" followed by 7 upper-case hexadecimal digits, each drawn uniformly from
// the system's random source, so that two adapters programmed in the same
// second still get different numbers.
QString GenerateSerialNumber();

} // namespace kvapp::KVSerialNumber
