#pragma once
// Lists that may be empty start from the empty text list.

#include <QStringList>

namespace app::Arrays {

// A text list with no elements.
inline QStringList EmptyStringArray() {
    return {};
}

} // namespace app::Arrays
