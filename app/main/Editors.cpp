/*
 * Fills the factory with the program's product editors, each under a class name string. The core
 * editors go in first, through RegisterCoreEditors, then the light, relay, EEPROM and tressel
 * editors.
 */
#include "app/main/Editors.h"

#include "app/core/link/KVCommLink.h"
#include "app/core/startup/Program.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/editors/tressel/ui/TresselControl.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/CoreEditors.h"

namespace app {

void RegisterEditors(ProductEditorFactory& editors) {
    RegisterCoreEditors(editors);
    editors.Register<KVLightControl>(KVLightControl::kClassName);
    editors.Register<KVRelayControl>(QStringLiteral("KVLink.KVRelayControl"));
    // Registered with its own creating function, which picks the link and the user interface out
    // of the services for the constructor.
    editors.Register(QStringLiteral("KVLink.EEPROMEditorControl"),
                     [](const EditorServices& services, QWidget* parent) {
                         return new EEPROMEditorControl(services.link, services.program.ui(), parent);
                     });
    editors.Register<TresselControl>(TresselDocument::kClassName);
}

} // namespace app
