#include "kvlib/RecordFileIo.h"

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kvlib {
namespace {

constexpr int kBlockSize = 9; // 900 k
constexpr uint32_t kReadPiece = 0x8000;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A document reached through symbolic links is saved where they lead, so the
// links stay links and every name of the file sees the new content. Empty
// when the links go round in a circle.
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        char target[4096];
        ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n < 0)
            return current;
        if (n == static_cast<ssize_t>(sizeof target))
            return {};
        std::string next(target, static_cast<size_t>(n));
        current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
    }
    return {};
}

// Creates a new file beside path under an unused name, with the target's
// permissions when it exists and the usual ones (0666 less the umask) otherwise.
int CreateTemporary(const std::string& path, std::string& tempPath) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
        tempPath = path + suffix;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes the compressed body to f; true when every write and the close of the
// compressor succeeded.
bool Compress(FILE* f, const ByteBuffer& body) {
    int err = BZ_OK;
    BZFILE* bz = BZ2_bzWriteOpen(&err, f, kBlockSize, 0, 0);
    if (!bz || err != BZ_OK) {
        if (bz)
            BZ2_bzWriteClose(&err, bz, 1, nullptr, nullptr);
        return false;
    }
    bool ok = true;
    if (body.Size() > 0) {
        // Callers cap the body well below INT_MAX, the most one write takes.
        BZ2_bzWrite(&err, bz, const_cast<uint8_t*>(body.Data()), static_cast<int>(body.Size()));
        ok = err == BZ_OK;
    }
    if (!ok) {
        BZ2_bzWriteClose(&err, bz, 1, nullptr, nullptr);
        return false;
    }
    BZ2_bzWriteClose(&err, bz, 0, nullptr, nullptr);
    return err == BZ_OK;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename has happened either way
        ::close(fd);
    }
}

} // namespace

int SaveRecordFile(const std::string& requested, const ByteBuffer& body) {
    std::string path = requested.empty() ? requested : ResolveLinks(requested);
    if (path.empty())
        return 1;
    // Renaming over the file would get round its write protection; writing
    // into it in place would not.
    if (::faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return 1;
    if (body.Size() > static_cast<uint32_t>(INT32_MAX))
        return 2;
    std::string tempPath;
    int fd = CreateTemporary(path, tempPath);
    if (fd < 0)
        return 1;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return 1;
    }
    bool ok = Compress(f, body);
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return 2;
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return 1;
    }
    SyncFolder(FolderOf(path));
    return 0;
}

int LoadRecordFile(const std::string& path, ByteBuffer& body, uint32_t maxBodySize) {
    body.Clear();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        return 1;
    struct stat st {};
    if (::fstat(fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode))
        return 1;
    int err = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&err, file.get(), 0, 0, nullptr, 0);
    if (!bz || err != BZ_OK) {
        if (bz)
            BZ2_bzReadClose(&err, bz);
        return 2;
    }
    bool tooLarge = false;
    do {
        uint32_t size = body.Size();
        if (size >= maxBodySize) {
            // One more byte would exceed the cap; a stream that ends here is still fine.
            char probe;
            int got = BZ2_bzRead(&err, bz, &probe, 1);
            tooLarge = got > 0;
            break;
        }
        uint32_t piece = std::min(kReadPiece, maxBodySize - size);
        if (!body.Resize(size + piece)) {
            tooLarge = true;
            break;
        }
        int got = BZ2_bzRead(&err, bz, body.Data() + size, static_cast<int>(piece));
        body.Resize(size + static_cast<uint32_t>(got > 0 ? got : 0));
    } while (err == BZ_OK);
    bool ended = !tooLarge && err == BZ_STREAM_END;
    int closeErr = BZ_OK;
    BZ2_bzReadClose(&closeErr, bz);
    if (!ended || closeErr != BZ_OK) {
        body.Clear();
        return 2;
    }
    return 0;
}

} // namespace kvlib
