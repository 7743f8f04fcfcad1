#pragma once

namespace app {

class ProductEditorFactory;

// Registers the editors of the program's core: the start page
// ("KVLink.DefaultControl") and the adapter programming page
// ("KVLink.ProgrammerControl").
void RegisterCoreEditors(ProductEditorFactory& editors);

} // namespace app
