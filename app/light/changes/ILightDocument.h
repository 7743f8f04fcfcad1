#pragma once
// What a light record needs of the document it edits: the program. A record
// read from a file finds it through the history, whose managing object is the
// document; no widget stands between them.

#include "app/core/documents/History.h"

namespace app {

class LightProgram;

class ILightDocument {
public:
    virtual ~ILightDocument() = default;
    // The program the document's records edit; it lives as long as the document.
    virtual LightProgram& Program() = 0;

    // The program of the document that manages history; nullptr when history
    // belongs to no light document.
    static LightProgram* ProgramOf(const History& history) {
        auto* document = dynamic_cast<ILightDocument*>(history.ManagingControl());
        return document != nullptr ? &document->Program() : nullptr;
    }
};

} // namespace app
