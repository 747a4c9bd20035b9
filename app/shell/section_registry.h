#pragma once

#include "core/widgets/app_section.h"

#include <QList>

namespace kovalta {

// The sections of the signed-in window, in drawer order.
class SectionRegistry {
public:
    void add(AppSection section) { _sections << std::move(section); }

    const QList<AppSection>& all() const { return _sections; }
    // Null for an id nobody registered.
    const AppSection* find(const QString& id) const;
    bool isVisible(const QString& id) const;
    // Those whoever is signed in may open.
    QList<const AppSection*> visible() const;
    // The first section, where the window opens and where it falls back.
    QString home() const { return _sections.isEmpty() ? QString() : _sections.first().id; }

private:
    QList<AppSection> _sections;
};

}  // namespace kovalta
