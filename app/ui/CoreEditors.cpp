/*
 * Registers the default and programmer editors with the factory under their class names.
 */
#include "app/ui/CoreEditors.h"

#include "app/core/KVCommLink.h"
#include "app/core/Program.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/DefaultControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/ProgrammerControl.h"

namespace kvapp {

void RegisterCoreEditors(ProductEditorFactory& editors) {
    editors.Register<DefaultControl>(QStringLiteral("KVLink.DefaultControl"));
    // The shared logo is fetched inside the creating function, so registering alone does not load
    // the picture; it is read when a programmer editor is first created, if nothing has used it
    // before.
    editors.Register(QStringLiteral("KVLink.ProgrammerControl"),
                     [](const EditorServices& services, QWidget* parent) {
                         return new ProgrammerControl(services.link.Api(), services.program.ui(),
                                                      BrandingForm::Shared().Logo(), parent);
                     });
}

} // namespace kvapp
