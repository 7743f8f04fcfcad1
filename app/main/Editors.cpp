#include "app/main/Editors.h"

#include "app/ui/main/CoreEditors.h"

namespace kvapp {

void RegisterEditors(ProductEditorFactory& editors) {
    RegisterCoreEditors(editors);
}

} // namespace kvapp
