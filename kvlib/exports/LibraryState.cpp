#include "kvlib/exports/LibraryState.h"

namespace kvlib {
namespace {
LibraryState g_state;
} // namespace

LibraryState& State() {
    return g_state;
}

} // namespace kvlib
