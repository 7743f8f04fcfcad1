/*
 * Keeps a table from class name to creator function and builds an editor on request, handing back
 * one object under both its widget and its editor type. A name has to be registered before it can
 * be created.
 */
#include "app/ui/ProductEditorFactory.h"

#include "app/core/base/debug/KVDebug.h"

#include <QWidget>

namespace app {

void ProductEditorFactory::Register(const QString& className, Creator creator) {
    // Registering a name again replaces its earlier creator.
    creators_.insert(className, std::move(creator));
}

std::optional<ProductEditorFactory::Created> ProductEditorFactory::Create(const QString& className,
                                                                          const EditorServices& services,
                                                                          QWidget* parent) const {
    const auto found = creators_.constFind(className);
    if (found == creators_.constEnd())
        return std::nullopt;
    QWidget* widget = (*found)(services, parent);
    // Yields null for a widget that does not implement the contract.
    auto* editor = dynamic_cast<IProductEditor*>(widget);
    KVDebug::Assert(editor != nullptr, QStringLiteral("The editor of ") + className +
                                           QStringLiteral(" does not answer the editor contract."));
    return Created{widget, editor};
}

} // namespace app
