#pragma once

namespace app {

class ProductEditorFactory;

// Registers every product editor of the program under its class.
void RegisterEditors(ProductEditorFactory& editors);

} // namespace app
