#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The entry the host resolves in data/app.so. It registers the platform
// facilities, prepares the UI layer, opens the local database and answers the
// root widget; on failure it answers null and the reason in `error`.
extern "C" Q_DECL_EXPORT QWidget* kovalta_app_main(const QStringList* arguments, QString* error);

namespace kovalta {
inline constexpr const char* kEntrySymbol = "kovalta_app_main";
using EntryFunction = QWidget* (*)(const QStringList*, QString*);

// Spanish locale, Qt's own Spanish translations, the embedded icon font.
void prepareUiLayer();
}  // namespace kovalta
