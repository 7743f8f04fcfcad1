#pragma once
// The real file-system layer with faults injected: an operation may fail with a
// chosen error number, or the "process" may die just before it (an exception
// the test catches, after which the patcher is abandoned as a killed process
// would abandon it).

#include "patcher/install/FileSystem.h"

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testkit {

struct SimulatedCrash : std::runtime_error {
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};

// A file that opens and rewinds but whose every read fails, as on a bad sector.
class UnreadableBuffer : public std::streambuf {
protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return 0; }
    pos_type seekpos(pos_type, std::ios::openmode) override { return 0; }
};

class UnreadableFile : public std::istream {
public:
    UnreadableFile() : std::istream(&buffer_) {}

private:
    UnreadableBuffer buffer_;
};

class FaultyFileSystem : public Mirava::Patcher::FileSystem {
public:
    // Consulted before every operation with its name and path: return an error
    // to fail it, throw to crash, or return nothing to let it run.
    using Rule =
        std::function<std::error_code(const std::string& operation, const std::filesystem::path& path)>;

    FaultyFileSystem(std::filesystem::path root, Rule rule)
        : FileSystem(std::move(root)), rule_(std::move(rule)) {}

    std::unique_ptr<std::istream> OpenForReading(const std::filesystem::path& path,
                                                 std::error_code& error) override {
        if ((error = rule_("read", path)))
            return std::make_unique<UnreadableFile>();
        return FileSystem::OpenForReading(path, error);
    }
    std::unique_ptr<std::iostream> OpenForWriting(const std::filesystem::path& path,
                                                  std::error_code& error) override {
        if ((error = rule_("write", path)))
            return nullptr;
        return FileSystem::OpenForWriting(path, error);
    }
    void CreateDirectories(const std::filesystem::path& path, std::error_code& error) override {
        if (!(error = rule_("mkdir", path)))
            FileSystem::CreateDirectories(path, error);
    }
    void InstallCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                     std::error_code& error) override {
        if (!(error = rule_("install", target)))
            FileSystem::InstallCopy(source, target, error);
    }
    bool RemoveFile(const std::filesystem::path& path, std::error_code& error) override {
        if ((error = rule_("remove", path)))
            return false;
        return FileSystem::RemoveFile(path, error);
    }

private:
    Rule rule_;
};

} // namespace testkit
