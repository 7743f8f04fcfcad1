#include "app/main/Editors.h"

#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/editors/tressel/TresselModel.h"
#include "app/editors/tressel/ui/TresselControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/CoreEditors.h"

namespace kvapp {

void RegisterEditors(ProductEditorFactory& editors) {
    RegisterCoreEditors(editors);
    editors.Register<KVRelayControl>(QStringLiteral("KVLink.KVRelayControl"));
    editors.Register<TresselControl>(TresselModel::kClassName);
}

} // namespace kvapp
