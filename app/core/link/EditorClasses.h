#pragma once
// The class names of the main window's pages and editors, each written once:
// the product table names a product's editor by it, the link connects for it,
// the editors are registered under it and the main window selects by it.

#include <QLatin1StringView>

namespace app::EditorClasses {

// The start page and the adapter programming page.
inline constexpr QLatin1StringView kDefaultControl{"KVLink.DefaultControl"};
inline constexpr QLatin1StringView kProgrammerControl{"KVLink.ProgrammerControl"};

// The product editors.
inline constexpr QLatin1StringView kKVLightControl{"KVLink.KVLightControl"};
inline constexpr QLatin1StringView kKVRelayControl{"KVLink.KVRelayControl"};
inline constexpr QLatin1StringView kEEPROMEditorControl{"KVLink.EEPROMEditorControl"};
inline constexpr QLatin1StringView kTresselControl{"KVLink.TresselControl"};

} // namespace app::EditorClasses
