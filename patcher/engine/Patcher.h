#pragma once
// Brings an installation up to date from the update server: fetches and
// verifies the signed version record, decides whether anything is to be done,
// fetches the manifest and the change log, compares every listed file with the
// installed one, downloads what differs, installs the downloads, checks them,
// deletes the downloads and records the new version. A state machine driven
// one small step at a time by Step; it blocks no longer than one wait for
// network activity. It takes no lock: the owner configures and starts it, then
// one thread at a time steps it.

#include "patcher/download/DownloadManager.h"
#include "patcher/engine/PatcherState.h"
#include "patcher/install/FileEntry.h"
#include "patcher/install/FileProgress.h"
#include "patcher/install/FileSystem.h"
#include "patcher/install/InstallLock.h"
#include "patcher/install/InstallationRecord.h"
#include "patcher/system/Properties.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Mirava::Patcher {

class Patcher {
public:
    // The longest start-up argument text a signed record may hand the main program.
    static constexpr size_t kMaxStartupArguments = 4096;

    using ErrorHook = void (*)(void* context, const std::string& message);
    using FileChangeHook = void (*)(void* context, const FileProgress& progress);
    using StateChangeHook = void (*)(void* context, PatcherState state);

    // Throws std::runtime_error "Patcher library not initialized." unless the library is set up.
    // Works on the current directory until told otherwise.
    Patcher();
    ~Patcher();
    Patcher(const Patcher&) = delete;
    Patcher& operator=(const Patcher&) = delete;

    void SetHooks(ErrorHook onError, FileChangeHook onFileChange, StateChangeHook onStateChange,
                  void* context);

    void SetPublicKey(const char* hexKeyString);
    void SetBypass(bool bypass);
    void SetForce(bool force);
    // The installation to update (before Start).
    void SetInstallationFolder(const std::filesystem::path& folder);
    // The layer through which every change to the installation goes (before Start).
    void SetFileSystem(std::shared_ptr<FileSystem> fileSystem);

    void Start(const std::string& productName, const std::string& url);

    PatcherState GetState() const { return state_; }
    std::string GetChangeLog() const { return changeLog_; }
    std::string GetStartupArguments() const { return startupArguments_; }
    // Whether the installation may be mixed: a file was replaced by this run,
    // or an earlier run's install was interrupted and is not completed yet.
    // An update that failed before either left the installation whole, so
    // the program may still start.
    bool FilesReplaced() const { return filesReplaced_ || interrupted_; }

    void Step(bool& moreWork, bool& stateChanged, std::chrono::microseconds timeout);

    void Fail(const std::string& message);

private:
    static DownloadManager::Limits RequireLibrary();
    void SetState(PatcherState state);
    void AnnounceFile(const std::string& name);
    void RequireIdle() const;
    bool BeginDownload(const std::string& url, const std::filesystem::path& path, const std::string& name,
                       std::optional<uint64_t> maxBytes = std::nullopt);
    static void TransferDone(DownloadRequest& request, void* context, DownloadStatus status, int32_t detail);
    static void TransferProgress(DownloadRequest& request, void* context, uint64_t bytesDone,
                                 uint64_t bytesTotal);
    void OnTransferDone(DownloadRequest& request, DownloadStatus status, int32_t detail);
    void OnDownloadComplete(DownloadRequest& request);
    void OnVersionRecord(std::iostream& stream);
    void OnManifest(std::iostream& stream);
    void OnChangeLog(std::iostream& stream);

    // Takes up an install an earlier run began; true when it is under way
    // from the downloads that run left.
    bool ResumeInterruptedInstall();
    void RequestVersionRecord();
    // For a resumed install: true when every file is installed already or
    // has a matching download; those installed already skip the copy.
    bool InterruptedInstallAtHand();
    void Advance();
    void CheckNextFile();
    // False (and failed) when the declared sizes of what is still to fetch exceed the free space.
    bool EnoughSpaceForDownloads();
    // False (and failed) when some file of the release could not be installed.
    bool AllTargetsReplaceable();
    void DownloadNextFile();
    void InstallNextFile();
    void VerifyNextFile();
    void CleanUpNextFile();
    void UpdateVersionNumber();
    // The installation's record of its version; empty fields when it is missing or unreadable.
    InstallationRecord ReadLocalRecord();
    // Hashes a file of the installation: false on a read error; `matches` only
    // when it exists and its digest is `hash`.
    bool HashMatches(const std::filesystem::path& relative, const std::string& hash, bool& matches);

    ErrorHook onError_ = nullptr;
    FileChangeHook onFileChange_ = nullptr;
    StateChangeHook onStateChange_ = nullptr;
    void* hookContext_ = nullptr;

    bool bypass_ = false;
    bool force_ = false;
    std::string credentials_;
    std::string changeLog_;
    std::string baseUrl_;
    std::string productName_;
    DownloadManager downloads_;
    Properties properties_;
    std::shared_ptr<FileSystem> fileSystem_;
    InstallLock lock_;

    std::deque<FileEntry> checkList_;
    std::deque<FileEntry> downloadList_;
    std::deque<FileEntry> installList_;
    std::deque<FileEntry> verifyList_;
    std::deque<FileEntry> cleanupList_;

    std::string newVersionHash_;
    // The verified manifest's text, kept on disk with the note of an install.
    std::string manifestText_;
    std::string expectedManifestHash_;
    std::string publicKey_;
    std::string startupArguments_;
    PatcherState state_ = StateIdle;
    bool stateChanged_ = false;
    // The download being written, removed when its transfer fails.
    std::filesystem::path partialDownload_;
    bool spaceChecked_ = false;
    bool targetsChecked_ = false;
    bool filesReplaced_ = false;
    // An earlier run's install was found begun and not completed.
    bool interrupted_ = false;
    // Installing from what an earlier run left, without the server.
    bool resuming_ = false;
    // This run wrote the note that an install has begun.
    bool noteWritten_ = false;
};

} // namespace Mirava::Patcher
