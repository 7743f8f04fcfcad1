// Any manifest either fails or yields entries whose every path stays inside the installation
// folder and whose names are unique.
#include "patcher/install/Manifest.h"
#include "patcher/security/Sha512.h"
#include "patcher/system/Properties.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace {

// A path equal to the root gives "." and is refused. The last test also demands an already normal
// path: "/install/root/a/../b" passes the loop as "b" but differs from its normal form.
bool StaysInside(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto normal = path.lexically_normal();
    auto relative = normal.lexically_relative(root);
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const auto& part : relative) {
        if (part == ".." || part == "." || part.empty())
            return false;
    }
    return normal == path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Mirava::Patcher;
    // Built on the first input and kept for later ones, as it doesn't depend on the data.
    static const Properties properties = [] {
        Properties p;
        p.Add("Platform", "Linux");
        p.Add("Platform", "Linux64");
        return p;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The right hash, so the walk is reached.
    std::string hash = Sha512Hex(Sha512OfBuffer(data, size));
    std::istringstream stream(text);
    ManifestResult result = ParseManifest(stream, "KVLink", hash, "http://h/b", properties);
    // Success and an empty error text must go together: a failure without a reason aborts, and so
    // does a success with one.
    if (result.ok != result.error.empty())
        std::abort();
    const std::filesystem::path root = "/install/root";
    std::set<std::string> seen;
    for (const auto& entry : result.files) {
        if (!StaysInside(root, entry.InstalledPath(root)) || !StaysInside(root, entry.DownloadPath(root)))
            std::abort();
        // The first part exists here, since StaysInside has already refused an empty relative
        // path.
        if (entry.InstalledPath(root).lexically_relative(root).begin()->string() == "Software Updates")
            std::abort();
        // The insert reports false for a name already in the set, which is how a duplicate shows.
        if (!seen.insert(entry.RelativePath()).second)
            std::abort();
    }
    return 0;
}
