#pragma once
// Product editors are created by class name ("KVLink.KVLightControl"): each
// editor registers a creator under its class, and the main window asks for
// the class the editor host selected. An editor is a widget that also
// answers the IProductEditor contract.

#include "app/core/host/IProductEditor.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace app {

class KVCommLink;
class Program;

// What an editor may need from the program when it is created.
struct EditorServices {
    Program& program;
    KVCommLink& link;
};

class ProductEditorFactory {
public:
    // Returns a new widget that is also an IProductEditor, a child of parent.
    using Creator = std::function<QWidget*(const EditorServices& services, QWidget* parent)>;

    void Register(const QString& className, Creator creator);
    // For a class T : QWidget, IProductEditor constructed as T(services, parent).
    template <typename T> void Register(const QString& className) {
        Register(className,
                 [](const EditorServices& services, QWidget* parent) { return new T(services, parent); });
    }
    bool Has(const QString& className) const { return creators_.contains(className); }

    struct Created {
        QWidget* widget;
        IProductEditor* editor;
    };
    // Empty when no editor is registered under className.
    std::optional<Created> Create(const QString& className, const EditorServices& services,
                                  QWidget* parent) const;

private:
    QHash<QString, Creator> creators_;
};

} // namespace app
