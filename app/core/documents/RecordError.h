#pragma once
// Thrown by a change record's Redo or Undo when it cannot be applied to its
// editor's data: a record read from a damaged document, or an edit beyond
// what the data may hold. The record has changed nothing when it throws, so
// the history can refuse the step and stay as it was.

#include <stdexcept>
#include <string>

namespace app {

class RecordError : public std::runtime_error {
public:
    explicit RecordError(const std::string& text) : std::runtime_error(text) {}
};

} // namespace app
