#pragma once
// Thrown by a light record's Redo or Undo when the program lacks the track or
// segment it names (a damaged document) or would hold more segments than a
// document may. The record has changed nothing, so the history can fail the
// open and bring the previous document back, or refuse the step.

#include "app/core/documents/RecordError.h"

namespace app {

class DamagedRecordError : public RecordError {
public:
    DamagedRecordError() : RecordError("The record does not fit the light program.") {}
    explicit DamagedRecordError(const std::string& text) : RecordError(text) {}
};

} // namespace app
