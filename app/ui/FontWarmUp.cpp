#include "app/ui/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace app {

FontWarmUp::FontWarmUp() {
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the fonts are read when first needed, as usual.
    }
}

FontWarmUp::~FontWarmUp() {
    Join();
}

void FontWarmUp::Join() {
    if (thread_.joinable())
        thread_.join();
}

} // namespace app
