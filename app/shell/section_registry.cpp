/*
 * Looks up registered sections by id and filters them with each section's optional visibility
 * predicate.
 */
#include "shell/section_registry.h"

namespace kovalta {

const AppSection* SectionRegistry::find(const QString& id) const {
    for (const AppSection& section : _sections)
        if (section.id == id) return &section;
    return nullptr;
}

bool SectionRegistry::isVisible(const QString& id) const {
    const AppSection* section = find(id);
    // A section with no visible predicate is always visible; an unknown id is never visible.
    return section && (!section->visible || section->visible());
}

QList<const AppSection*> SectionRegistry::visible() const {
    QList<const AppSection*> shown;
    for (const AppSection& section : _sections)
        if (!section.visible || section.visible()) shown << &section;
    return shown;
}

}  // namespace kovalta
