#include "app/main/Editors.h"

#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/CoreEditors.h"

namespace kvapp {

void RegisterEditors(ProductEditorFactory& editors) {
    RegisterCoreEditors(editors);
    editors.Register<KVRelayControl>(QStringLiteral("KVLink.KVRelayControl"));
}

} // namespace kvapp
