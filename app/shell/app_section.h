/*
 * Gives each main-screen section a Spanish title and a Material Icons ligature name, chosen by a
 * switch over the enum.
 */
#pragma once

#include <QString>

namespace kovalta {

// The sections of the main screen, in drawer order.
enum class AppSection { myTrips, audit, users, companyProfile, superAdmin };

struct AppSectionInfo {
    QString title;
    QString icon;  // Material Icons ligature
};

// Returns the section's title and icon; each enumerator has its own case that returns at once.
inline AppSectionInfo sectionInfo(AppSection section) {
    switch (section) {
    case AppSection::myTrips: return {QStringLiteral("Mis Viajes"), QStringLiteral("flight_takeoff")};
    case AppSection::audit: return {QStringLiteral("Auditoría Contable"), QStringLiteral("fact_check")};
    case AppSection::users: return {QStringLiteral("Usuarios y Roles"), QStringLiteral("groups")};
    case AppSection::companyProfile: return {QStringLiteral("Datos de empresa"), QStringLiteral("business")};
    case AppSection::superAdmin: return {QStringLiteral("Panel Maestro SaaS"), QStringLiteral("admin_panel_settings")};
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, and
    // yields an empty title and icon.
    return {};
}

}  // namespace kovalta
