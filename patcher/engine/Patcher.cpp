/*
 * Brings an installation up to the server's release as a state machine that Step drives: it polls
 * the transfers, and Advance does one piece of file work once none is running. The version record,
 * checked with the public key, gives the manifest's hash, and the manifest gives each file's hash.
 * Files that differ are downloaded to a separate folder, hashed, copied over the installed ones,
 * hashed again and cleaned up, and only then is the new version recorded. A note written before
 * the first copy lets a later run finish an install that was cut off.
 */
#include "patcher/engine/Patcher.h"

#include "patcher/download/LibraryInitialization.h"
#include "patcher/download/UpdateUrl.h"
#include "patcher/install/InstallationRecord.h"
#include "patcher/install/Manifest.h"
#include "patcher/install/PendingInstall.h"
#include "patcher/security/Sha512.h"
#include "patcher/security/Signature.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace Mirava::Patcher {
namespace {

namespace fs = std::filesystem;

// The default covers TransferFailed, whose detail is the HTTP client's code (28 gives "Error (code
// 28)."), and the statuses whose detail is 0, such as CorruptData, which print code 0.
std::string TransferFailureText(DownloadStatus status, int32_t detail) {
    switch (status) {
    case DownloadStatus::CannotConnect:
        return std::string("Couldn't connect to the patch server.") + " It may be temporarily offline.";
    case DownloadStatus::CannotResolve:
        return std::string("Please make sure you are connected to the Internet.") +
               " It will not be possible to patch otherwise.";
    case DownloadStatus::UnexpectedStatus:
        return "HTTP error " + std::to_string(detail) + ".";
    case DownloadStatus::NotFound:
        return "File not found.";
    default:
        return "Error (code " + std::to_string(detail) + ").";
    }
}

// The raw value is compared with errno constants, so the error has to carry errno values; any
// other value falls through to the error's own message text.
std::string InstallFailureText(const std::error_code& error) {
    switch (error.value()) {
    case EIO:
        return "I/O error. Is another copy of the game running? Close it if so.";
    case EACCES:
        return std::string("Unable to copy the file. You may not have permission to update the game files.") +
               " Try logging onto the account you used for installation." +
               " Alternatively if you have another copy of the game running, exit that and try the update "
               "again." +
               " If neither of these options work, it's possible the current verson's files are read only." +
               " This often happens if you are either playing for CD, or just copied the files over from "
               "one." +
               " To fix this, right click the game folder, select Properties, and uncheck the Read-Only box.";
    case ENOSPC:
        return "Your hard drive is full. Clear up some space and try the update again.";
    default:
        return "Boost error while installing: " + error.message();
    }
}

fs::path InstalledPath(const FileEntry& entry) {
    return fs::path(entry.RelativePath());
}

// A download keeps the file's relative path below the download folder, so data/a.bin and
// maps/a.bin get separate places, and the entry alone is enough to find the download again.
fs::path DownloadPath(const FileEntry& entry) {
    return fs::path(kSoftwareUpdatesFolder) / "Download" / entry.RelativePath();
}

} // namespace

// Called while downloads_ is being initialised, so an uninitialised library is reported before the
// manager asks libcurl for a multi handle. The limits returned are the defaults.
DownloadManager::Limits Patcher::RequireLibrary() {
    if (!IsLibraryInitialized())
        throw std::runtime_error("Patcher library not initialized.");
    return {};
}

Patcher::Patcher()
    : downloads_(RequireLibrary()), fileSystem_(std::make_shared<FileSystem>(fs::current_path())) {
    AddSystemProperties(properties_, CurrentSystemFacts());
    properties_.Add("Version", "1.0");
    properties_.Add("Compatible Version", "1.0");
}

Patcher::~Patcher() = default;

// Each hook may be null: it is tested before the call, and without onError Fail writes its text to
// std::cerr. The context is handed back as the first argument.
void Patcher::SetHooks(ErrorHook onError, FileChangeHook onFileChange, StateChangeHook onStateChange,
                       void* context) {
    onError_ = onError;
    onFileChange_ = onFileChange;
    onStateChange_ = onStateChange;
    hookContext_ = context;
}

void Patcher::SetPublicKey(const char* hexKeyString) {
    if (hexKeyString == nullptr)
        throw std::invalid_argument("hexKeyString");
    std::string key(hexKeyString);
    if (key.size() % 2 != 0)
        throw std::invalid_argument("hexKeyString: Length must be a multiple of two.");
    // 128 hex digits are 64 bytes, or 512 bits. A blank key passes, and the key already set stays
    // in force when one of these checks throws.
    if (!key.empty() && key.size() < 128)
        throw std::invalid_argument("hexKeyString: Keys must be either blank or at least 512 bits.");
    publicKey_ = std::move(key);
}

// Start leaves StateIdle, so the settings guarded by this stay fixed during the run and a second
// Start throws.
void Patcher::RequireIdle() const {
    if (state_ != StateIdle)
        throw std::logic_error("Patcher already started.");
}

// Ends the run in StateFinished once the version record has been verified and its start-up
// arguments taken, whatever the local version is. An interrupted install that can be resumed is
// still completed, because that path does not reach the record.
void Patcher::SetBypass(bool bypass) {
    RequireIdle();
    bypass_ = bypass;
}

// Makes OnVersionRecord go on to the manifest, and so to hashing the files, even when the recorded
// version equals the server's. Bypass is tested first and wins over it.
void Patcher::SetForce(bool force) {
    RequireIdle();
    force_ = force;
}

void Patcher::SetInstallationFolder(const std::filesystem::path& folder) {
    RequireIdle();
    fileSystem_ = std::make_shared<FileSystem>(folder);
}

void Patcher::SetFileSystem(std::shared_ptr<FileSystem> fileSystem) {
    RequireIdle();
    fileSystem_ = std::move(fileSystem);
}

void Patcher::Start(const std::string& productName, const std::string& url) {
    RequireIdle();
    productName_ = productName;
    baseUrl_ = url;
    // Stays true until the new version is recorded. If the resume is refused, it still makes
    // OnVersionRecord check the files and makes Fail add its notice and keep the note.
    interrupted_ = PendingInstallExists(fileSystem_->Root());
    if (interrupted_ && ResumeInterruptedInstall())
        return;
    RequestVersionRecord();
}

bool Patcher::ResumeInterruptedInstall() {
    // A note that is unreadable or disagrees with the manifest kept with it
    // is damaged: the server's release is installed over the mixed files instead.
    PendingInstall pending;
    if (!ReadPendingInstall(*fileSystem_, pending) || pending.files.empty())
        return false;
    // The size is tested before the file is opened, so an oversized manifest is refused unread.
    if (fileSystem_->FileSize(KeptManifestPath()) > kMaxManifestBytes)
        return false;
    std::error_code error;
    std::unique_ptr<std::istream> file = fileSystem_->OpenForReading(KeptManifestPath(), error);
    if (!file)
        return false;
    // The note's version is the manifest's hash, so this also checks that the
    // two belong together.
    ManifestResult manifest = ParseManifest(*file, productName_, pending.versionHash, baseUrl_, properties_);
    if (!manifest.ok)
        return false;
    for (const FileEntry& noted : pending.files) {
        // Path and hash must both match: one noted file that the manifest lacks, or lists with
        // another hash, rejects the whole note and sends Start to the server.
        auto same = [&noted](const FileEntry& listed) {
            return listed.RelativePath() == noted.RelativePath() && listed.hash == noted.hash;
        };
        if (std::find_if(manifest.files.begin(), manifest.files.end(), same) == manifest.files.end())
            return false;
    }
    resuming_ = true;
    // No version record is fetched on this path, so the hash to record at the end and the start-up
    // arguments come from the note.
    newVersionHash_ = pending.versionHash;
    startupArguments_ = pending.startupArguments;
    // Every file of the release, not just those the note names: the version
    // is recorded only once the whole installation is the manifest's.
    installList_.assign(manifest.files.begin(), manifest.files.end());
    SetState(StateInstalling);
    return true;
}

void Patcher::RequestVersionRecord() {
    // With an empty path BeginDownload keeps the body in memory and opens no file, the one step
    // for which it returns false, so false here is a programming error.
    if (!BeginDownload(JoinUrl(baseUrl_, "Installation.xml.bz2"), {}, ""))
        throw std::logic_error("Memory-based but transfer wouldn't start.");
    SetState(StateGettingVersion);
}

void Patcher::Step(bool& moreWork, bool& stateChanged, std::chrono::microseconds timeout) {
    downloads_.Poll(timeout);
    // File work waits until no transfer is left, so a download is not hashed while it is still
    // being written. A completion that starts the next transfer keeps the count above zero and
    // postpones Advance.
    if (downloads_.Count() == 0)
        Advance();
    // With a zero timeout moreWork is false while a transfer runs, so a caller looping on it gets
    // control back instead of spinning. With a longer timeout Poll does the waiting, and moreWork
    // stays true until a final state.
    moreWork = !(IsFinalState(state_) || (timeout.count() == 0 && downloads_.Count() > 0));
    stateChanged = stateChanged_;
}

// The new state is stored, and in a final state the lock is released, before the hook runs, so the
// hook may already start something that needs the lock.
void Patcher::SetState(PatcherState state) {
    state_ = state;
    stateChanged_ = true;
    if (IsFinalState(state))
        lock_.Release();
    if (onStateChange_)
        onStateChange_(hookContext_, state);
}

// Ends the run in StateFailed. The note stays when files were replaced or an earlier run was
// interrupted, so that the next start can complete the installation.
void Patcher::Fail(const std::string& message) {
    std::string text = message;
    if (interrupted_) {
        text += "\n\nAn earlier update was interrupted and could not be completed, so the program is not "
                "started. The update will be tried again at the next start.";
    } else if (noteWritten_ && !filesReplaced_) {
        // Nothing was replaced: the installation is whole, and no later
        // start should take it for a mixed one.
        RemovePendingInstall(*fileSystem_);
    }
    // Comes after the note's removal because entering StateFailed releases the lock, and another
    // patcher could then write a note of its own. The state hook therefore runs before the error
    // hook.
    SetState(StateFailed);
    if (onError_)
        onError_(hookContext_, text);
    else
        std::cerr << text << '\n';
}

void Patcher::AnnounceFile(const std::string& name) {
    if (onFileChange_)
        onFileChange_(hookContext_, FileProgress{name, 0, 0});
}

// An empty path collects the body in memory; any other path is opened through fileSystem_. False
// means that the file could not be opened and that Fail has already run. Without maxBytes the
// request keeps its default cap.
bool Patcher::BeginDownload(const std::string& url, const std::filesystem::path& path,
                            const std::string& name, std::optional<uint64_t> maxBytes) {
    auto request = std::make_shared<DownloadRequest>();
    request->name = name;
    request->credentials = credentials_;
    request->url = url;
    request->completion = &Patcher::TransferDone;
    request->completionContext = this;
    request->progress = &Patcher::TransferProgress;
    request->progressContext = this;
    if (maxBytes)
        request->maxBytes = *maxBytes;
    if (!path.empty()) {
        std::error_code error;
        request->stream = fileSystem_->OpenForWriting(path, error);
        if (!request->stream) {
            Fail("Couldn't open the file.");
            return false;
        }
        // Set only after the file was opened, so OnTransferDone has something to remove only when
        // this run was writing a file.
        partialDownload_ = path;
    } else {
        request->stream =
            std::make_unique<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    }
    // The completion is reported from a later Poll, so callers have time to set the state that
    // OnDownloadComplete goes by after this function returns.
    downloads_.Add(request);
    AnnounceFile(name);
    return true;
}

void Patcher::TransferDone(DownloadRequest& request, void* context, DownloadStatus status, int32_t detail) {
    static_cast<Patcher*>(context)->OnTransferDone(request, status, detail);
}

void Patcher::TransferProgress(DownloadRequest& request, void* context, uint64_t bytesDone,
                               uint64_t bytesTotal) {
    auto* self = static_cast<Patcher*>(context);
    if (self->onFileChange_)
        self->onFileChange_(self->hookContext_, FileProgress{request.name, bytesDone, bytesTotal});
}

void Patcher::OnTransferDone(DownloadRequest& request, DownloadStatus status, int32_t detail) {
    if (status == DownloadStatus::Complete) {
        OnDownloadComplete(request);
        return;
    }
    if (!partialDownload_.empty()) {
        // A failed download is no use to a later run and may be huge (a stream that decompressed
        // past its cap): it goes at once. Nothing more is written to it: the transfer has ended
        // or is being aborted.
        std::error_code error;
        fileSystem_->RemoveFile(partialDownload_, error);
        // A decoding failure is reported twice, the second time as TransferFailed with detail 23;
        // with the path cleared, the second report removes nothing.
        partialDownload_.clear();
    }
    Fail(TransferFailureText(status, detail));
}

void Patcher::OnDownloadComplete(DownloadRequest& request) {
    // Transfers run one after another, so the state alone tells which one has ended. A finished
    // file leaves the state at StateDownloading, and the next DownloadNextFile judges it by its
    // hash.
    switch (state_) {
    case StateGettingVersion:
        OnVersionRecord(*request.stream);
        break;
    case StateGettingPatchData:
        OnManifest(*request.stream);
        break;
    case StateGettingChangeLog:
        OnChangeLog(*request.stream);
        break;
    case StateDownloading:
        request.stream.reset(); // closed, so everything is on disk before it is hashed
        partialDownload_.clear();
        break;
    default:
        throw std::logic_error("Invalid state for completing a download.");
    }
}

void Patcher::OnVersionRecord(std::iostream& stream) {
    // Checked before any field is read, because the record supplies the manifest's hash, the base
    // URL and the start-up arguments used by the rest of the run.
    if (!VerifySignedStream(stream, publicKey_)) {
        Fail("Bad cryptographic signature.");
        return;
    }
    InstallationRecord server;
    ReadInstallationRecord(stream, server); // an unreadable record counts as empty fields
    if (server.startupArguments.size() > kMaxStartupArguments) {
        Fail("Bad patch data.");
        return;
    }
    InstallationRecord local = ReadLocalRecord();
    startupArguments_ = server.startupArguments;
    // After an interrupted install the record still names the old release,
    // whatever the files are: they are checked whatever the record says.
    if (bypass_ || (!force_ && !interrupted_ && server.hash == local.hash)) {
        SetState(StateFinished);
        return;
    }
    // The record can move the rest of the update elsewhere: the manifest and change log are
    // fetched from this address, and ParseManifest is given it too.
    if (!server.url.empty())
        baseUrl_ = server.url;
    expectedManifestHash_ = server.hash;
    if (BeginDownload(JoinUrl(baseUrl_, "Installation Manifest.xml.bz2"), {}, ""))
        SetState(StateGettingPatchData);
    else
        Fail("Unable to transfer patch data.");
}

void Patcher::OnManifest(std::iostream& stream) {
    ManifestResult manifest =
        ParseManifest(stream, productName_, expectedManifestHash_, baseUrl_, properties_);
    if (!manifest.ok) {
        Fail(manifest.error.empty() ? "Bad patch data." : manifest.error);
        return;
    }
    newVersionHash_ = manifest.versionHash;
    // Kept with the note of an install, so the note can be checked against it.
    stream.clear();
    // The state is cleared first because parsing may have left the stream failed at its end, where
    // seekg has no effect. The text is then kept exactly as received, since the note's version is
    // the hash of this manifest.
    stream.seekg(0, std::ios::beg);
    manifestText_.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    checkList_.assign(manifest.files.begin(), manifest.files.end());
    downloadList_.clear();
    installList_.clear();
    verifyList_.clear();
    if (BeginDownload(JoinUrl(baseUrl_, "Change Log.txt.bz2"), {}, ""))
        SetState(StateGettingChangeLog);
    else
        Fail("Unable to transfer patch change log.");
}

void Patcher::OnChangeLog(std::iostream& stream) {
    std::string text;
    if (!ReadChangeLog(stream, text)) {
        Fail("Bad change log.");
        return;
    }
    changeLog_ = std::move(text);
    SetState(StateCheckingFiles);
}

// Does one step of file work for the current state. The range test relies on the enum's order and
// leaves the download-only states and the final ones alone; StateUpdatingVersion is handled by the
// default case.
void Patcher::Advance() {
    if (state_ < StateCheckingFiles || state_ > StateUpdatingVersion)
        return;
    std::error_code error;
    // Requested at each working step, before the files are checked or changed, and released by
    // SetState. EWOULDBLOCK means that another holder has the lock.
    if (!lock_.Acquire(*fileSystem_, error)) {
        if (error.value() == EWOULDBLOCK)
            Fail("Another update of this installation is running. Try again when it has finished.");
        else
            Fail("Boost error while updating: " + error.message());
        return;
    }
    switch (state_) {
    case StateCheckingFiles:
        CheckNextFile();
        break;
    case StateDownloading:
        DownloadNextFile();
        break;
    case StateInstalling:
        InstallNextFile();
        break;
    case StateCheckingInstallation:
        VerifyNextFile();
        break;
    case StateCleaningUp:
        CleanUpNextFile();
        break;
    default:
        UpdateVersionNumber();
        break;
    }
}

// Two results: the return value is false only when reading an opened file fails, and matches tells
// whether the hash agrees. The comparison is textual, so the expected hash must be written the way
// Sha512Hex writes it.
bool Patcher::HashMatches(const std::filesystem::path& relative, const std::string& hash, bool& matches) {
    matches = false;
    std::error_code error;
    std::unique_ptr<std::istream> file = fileSystem_->OpenForReading(relative, error);
    if (!file)
        return true; // a file that cannot be opened does not match
    Sha512Digest digest{};
    if (!Sha512OfStream(*file, digest))
        return false;
    matches = Sha512Hex(digest) == hash;
    return true;
}

// Takes one file per call, so Step returns between files. Missing and differing files both go to
// downloadList_; an empty list moves straight on to StateDownloading.
void Patcher::CheckNextFile() {
    if (!checkList_.empty()) {
        const FileEntry& entry = checkList_.front();
        AnnounceFile(entry.RelativePath());
        bool matches = false;
        if (!HashMatches(InstalledPath(entry), entry.hash, matches)) {
            Fail("Unable to compute an old file's hash.");
            return;
        }
        if (!matches)
            downloadList_.push_back(entry);
        checkList_.pop_front();
    }
    if (checkList_.empty())
        SetState(StateDownloading);
}

// Adds up what the downloads still need. A 10 MiB file with 4 MiB already present adds 6 MiB, one
// that is already as large adds nothing, and an entry without a size is not counted.
bool Patcher::EnoughSpaceForDownloads() {
    uint64_t needed = 0;
    for (const FileEntry& entry : downloadList_) {
        // What an earlier run left is overwritten, so its room counts as free.
        uint64_t present = fileSystem_->FileSize(DownloadPath(entry));
        if (entry.size && *entry.size > present)
            needed += *entry.size - present;
    }
    if (needed == 0)
        return true;
    std::error_code error;
    fs::path folder = fs::path(kSoftwareUpdatesFolder) / "Download";
    // Created first so that there is an existing folder whose free space can be asked for.
    fileSystem_->CreateDirectories(folder, error);
    uint64_t free = error ? 0 : fileSystem_->FreeSpace(folder, error);
    if (error) {
        Fail("Boost error while updating: " + error.message());
        return false;
    }
    if (needed > free) {
        constexpr uint64_t kMiB = 1 << 20;
        // The need is rounded up and the free space down, so the two figures differ even when a
        // single byte is lacking: 1048577 bytes needed print as 2 MB, 1048576 free as 1 MB.
        Fail("Not enough free disk space to download the update: " +
             std::to_string((needed + kMiB - 1) / kMiB) + " MB are needed and " +
             std::to_string(free / kMiB) + " MB are free. Clear up some space and try the update again.");
        return false;
    }
    return true;
}

void Patcher::DownloadNextFile() {
    if (!spaceChecked_) {
        spaceChecked_ = true;
        if (!EnoughSpaceForDownloads())
            return;
    }
    if (downloadList_.empty()) {
        SetState(StateInstalling);
        return;
    }
    FileEntry& entry = downloadList_.front();
    bool matches = false;
    if (!HashMatches(DownloadPath(entry), entry.hash, matches)) {
        Fail("Unable to compute a new file's hash.");
        return;
    }
    if (matches) {
        // Also how a download left by an earlier run is reused without fetching it again.
        installList_.push_back(entry);
        downloadList_.pop_front();
        if (downloadList_.empty())
            SetState(StateInstalling);
        return;
    }
    // The first mismatch raises tries to 1 and fetches the file. If the fetched file still differs
    // on the next call, tries becomes 2 and the update fails, so each file is fetched at most
    // once.
    if (++entry.tries >= 2) {
        Fail(entry.name + " doesn't match the patch description.");
        return;
    }
    std::error_code error;
    fileSystem_->CreateDirectories(DownloadPath(entry).parent_path(), error);
    if (error) {
        Fail("Boost error while updating: " + error.message());
        return;
    }
    // The result needs no check: on failure Fail has already run, and on success the state stays
    // StateDownloading until the file is hashed. The listed size, when there is one, caps the
    // decompressed bytes.
    BeginDownload(entry.url, DownloadPath(entry), entry.RelativePath(), entry.size);
}

bool Patcher::AllTargetsReplaceable() {
    // All targets are tested before the first copy, so one file that cannot be replaced stops the
    // install while nothing has been changed by this run.
    for (const FileEntry& entry : installList_) {
        std::error_code error;
        fileSystem_->CheckReplaceable(InstalledPath(entry), error);
        if (error) {
            AnnounceFile(entry.RelativePath());
            Fail(InstallFailureText(error));
            return false;
        }
    }
    return true;
}

// Sorts the release's files for a resume: those already right go to verifyList_, those with a
// matching download are left to copy. A single file with neither, or one that cannot be read,
// refuses the resume.
bool Patcher::InterruptedInstallAtHand() {
    std::deque<FileEntry> toCopy;
    for (const FileEntry& entry : installList_) {
        AnnounceFile(entry.RelativePath());
        bool installed = false;
        bool downloaded = false;
        // The download is looked at only when the installed file is wrong, so a run cut off during
        // clean-up, with some downloads already gone, can still be resumed.
        if (!HashMatches(InstalledPath(entry), entry.hash, installed) ||
            (!installed && !HashMatches(DownloadPath(entry), entry.hash, downloaded)))
            return false;
        if (installed)
            verifyList_.push_back(entry);
        else if (downloaded)
            toCopy.push_back(entry);
        else
            return false;
    }
    installList_ = std::move(toCopy);
    return true;
}

void Patcher::InstallNextFile() {
    if (!targetsChecked_) {
        if (resuming_ && !InterruptedInstallAtHand()) {
            // Some download is gone or damaged: the server's release is
            // fetched and installed over the mixed files instead.
            resuming_ = false;
            installList_.clear();
            verifyList_.clear();
            RequestVersionRecord();
            return;
        }
        targetsChecked_ = true;
        if (!AllTargetsReplaceable())
            return;
        // A resumed install already has its note, and an empty list changes no file, so neither
        // writes one. The note follows the target check and precedes the first copy.
        if (!resuming_ && !installList_.empty()) {
            // From here on a crash leaves a mixed installation; the note lets
            // the next start complete it.
            PendingInstall pending{
                newVersionHash_, startupArguments_, {installList_.begin(), installList_.end()}};
            if (!WritePendingInstall(fileSystem_->Root(), pending, manifestText_)) {
                Fail("Unable to record the start of the installation.");
                return;
            }
            noteWritten_ = true;
        }
    }
    if (!installList_.empty()) {
        const FileEntry& entry = installList_.front();
        AnnounceFile(entry.RelativePath());
        std::error_code error;
        fileSystem_->CreateDirectories(InstalledPath(entry).parent_path(), error);
        if (error) {
            Fail("Boost error while adding directories: " + error.message());
            return;
        }
        // The copy replaces the installed file in one rename, so it is never missing or cut short.
        fileSystem_->InstallCopy(DownloadPath(entry), InstalledPath(entry), error);
        if (error) {
            Fail(InstallFailureText(error));
            return;
        }
        // Set only after a copy has succeeded. From now on Fail keeps the note, because old and
        // new files may be mixed.
        filesReplaced_ = true;
        // The entry is copied into the next list before pop_front destroys the element that the
        // reference points to.
        verifyList_.push_back(entry);
        installList_.pop_front();
    }
    if (installList_.empty())
        SetState(StateCheckingInstallation);
}

void Patcher::VerifyNextFile() {
    if (!verifyList_.empty()) {
        const FileEntry& entry = verifyList_.front();
        AnnounceFile(entry.RelativePath());
        bool matches = false;
        if (!HashMatches(InstalledPath(entry), entry.hash, matches)) {
            Fail("Unable to check a new file's hash.");
            return;
        }
        // The downloads are still in place at this point, since clean-up starts only after the
        // last file has been verified. A later start can therefore copy this file again.
        if (!matches) {
            Fail("A file we've just installed isn't what it should be.");
            return;
        }
        cleanupList_.push_back(entry);
        verifyList_.pop_front();
    }
    if (verifyList_.empty())
        SetState(StateCleaningUp);
}

void Patcher::CleanUpNextFile() {
    if (!cleanupList_.empty()) {
        const FileEntry& entry = cleanupList_.front();
        AnnounceFile(entry.RelativePath());
        std::error_code error;
        bool removed = fileSystem_->RemoveFile(DownloadPath(entry), error);
        if (error) {
            Fail("Unable to delete a temporary file used for patch installation.");
            return;
        }
        // After an interruption a missing download is expected, because files found already
        // installed may have lost theirs in the earlier run. Otherwise this run hashed and copied
        // the download itself, so something else removed it.
        if (!removed && !interrupted_) {
            Fail("The patch install file has already been deleted. Are you running two patchers at once?");
            return;
        }
        cleanupList_.pop_front();
    }
    if (cleanupList_.empty())
        SetState(StateUpdatingVersion);
}

// A missing or unreadable record yields empty fields, whose hash differs from any real one, so the
// files get checked.
InstallationRecord Patcher::ReadLocalRecord() {
    InstallationRecord record;
    std::error_code error;
    std::unique_ptr<std::istream> file = fileSystem_->OpenForReading(
        std::filesystem::path(kSoftwareUpdatesFolder) / "Installation.xml", error);
    if (file && !ReadInstallationRecord(*file, record))
        record = InstallationRecord(); // an unreadable record counts as none
    return record;
}

void Patcher::UpdateVersionNumber() {
    AnnounceFile("");
    // Only the hash is replaced; the record's other fields are written back as they were read.
    // This comes last, so a run that stops earlier leaves the old version recorded and the next
    // start does not take the update for done.
    InstallationRecord record = ReadLocalRecord();
    record.hash = newVersionHash_;
    // Taking the lock found "Software Updates" to be a real folder of the installation.
    if (WriteLocalInstallation(fileSystem_->Root(), record)) {
        // A note left behind (a failed removal) costs the next start only a
        // check that every file is in place.
        RemovePendingInstall(*fileSystem_);
        if (interrupted_) {
            // What the interrupted run downloaded is of no further use, and
            // may be large; what cannot be removed only takes room.
            std::error_code error;
            fileSystem_->RemoveFilesBelow(fs::path(kSoftwareUpdatesFolder) / "Download", error);
        }
        // Cleared only once the version has been written; if writing fails, Fail still adds the
        // notice about the interrupted update.
        interrupted_ = false;
        SetState(StateFinished);
    } else
        Fail("Unable to update the installation's version number.");
}

} // namespace Mirava::Patcher
