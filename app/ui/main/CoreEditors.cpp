/*
 * Ties each core editor class name to a way of building its page, so that the factory can create
 * pages by name.
 */
#include "app/ui/main/CoreEditors.h"

#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/startup/Program.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/pages/DefaultControl.h"
#include "app/ui/pages/ProgrammerControl.h"

namespace app {

void RegisterCoreEditors(ProductEditorFactory& editors) {
    editors.Register<DefaultControl>(EditorClasses::kDefaultControl);
    // This page takes more than a parent, so a function picks its arguments out of the services at
    // each creation.
    editors.Register(EditorClasses::kProgrammerControl, [](const EditorServices& services, QWidget* parent) {
        return new ProgrammerControl(services.link.Api(), services.program.ui(), services.program.random(),
                                     BrandingForm::Shared().Logo(), parent);
    });
}

} // namespace app
