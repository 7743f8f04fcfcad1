#pragma once
// Thrown by a light record's Redo or Undo when the program lacks the track or
// segment it names (a damaged document). The record has changed nothing, so
// the history can fail the open and bring the previous document back.

#include <stdexcept>

namespace kvapp {

class DamagedRecordError : public std::runtime_error {
public:
    DamagedRecordError() : std::runtime_error("The record does not fit the light program.") {}
};

} // namespace kvapp
