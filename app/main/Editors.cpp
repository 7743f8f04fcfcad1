#include "app/main/Editors.h"

#include "app/ui/CoreEditors.h"

namespace kvapp {

void RegisterEditors(ProductEditorFactory& editors) {
    RegisterCoreEditors(editors);
}

} // namespace kvapp
