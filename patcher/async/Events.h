#pragma once
// What the worker reports to the owner of an update run. Consumers tell the
// kinds apart with dynamic_pointer_cast.

#include "patcher/engine/PatcherState.h"
#include "patcher/install/FileProgress.h"

#include <string>

namespace Mirava::Patcher::Events {

class Event {
public:
    virtual ~Event() = default;
};

class StateChangeEvent : public Event {
public:
    explicit StateChangeEvent(PatcherState state) : state_(state) {}
    PatcherState GetState() const { return state_; }

private:
    PatcherState state_;
};

class ErrorEvent : public Event {
public:
    explicit ErrorEvent(std::string message) : message_(std::move(message)) {}
    std::string GetText() const { return message_; }

private:
    std::string message_;
};

class FileChangeEvent : public Event {
public:
    explicit FileChangeEvent(FileProgress progress) : progress_(std::move(progress)) {}
    FileProgress GetFileProgress() const { return progress_; }

private:
    FileProgress progress_;
};

} // namespace Mirava::Patcher::Events
