#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kovalta {

namespace fields {
template <class Record>
class FieldTable;
}

struct CompanyFields {
    QString id{};
    QString nombre{};
    QString rfc{};
    std::optional<QString> telefono{};
    std::optional<QString> emailContacto{};
    // "activo" or "suspendido"; empty when the server did not say.
    QString estatus{};
    int usuariosActivos = 0;

    bool operator==(const CompanyFields&) const = default;
};

// A tenant of the server, as the company administration console lists it.
class Company {
public:
    static Company create(CompanyFields fields) { return Company(std::move(fields)); }
    // Takes every value by its text form; a "usuarios_activos" that is not a number throws FormatError.
    static Company fromMap(const QJsonObject& map);
    // Every field's key in the server's answers and in writes to it.
    static const fields::FieldTable<CompanyFields>& fieldTable();

    const CompanyFields& fields() const { return _f; }
    const QString& id() const { return _f.id; }
    const QString& nombre() const { return _f.nombre; }
    const QString& rfc() const { return _f.rfc; }
    const std::optional<QString>& telefono() const { return _f.telefono; }
    const std::optional<QString>& emailContacto() const { return _f.emailContacto; }
    const QString& estatus() const { return _f.estatus; }
    int usuariosActivos() const { return _f.usuariosActivos; }

    bool isActive() const;
    bool isSuspended() const;

    // For logs.
    QString toString() const;

    friend bool operator==(const Company& a, const Company& b) { return a._f.id == b._f.id; }

private:
    explicit Company(CompanyFields fields) : _f(std::move(fields)) {}
    CompanyFields _f;
};

// The body a company is written with: name, RFC, phone and contact e-mail; an
// absent phone or e-mail is sent as empty text.
QJsonObject companyBody(const QString& nombre, const QString& rfc, const std::optional<QString>& telefono,
                        const std::optional<QString>& emailContacto);

inline size_t qHash(const Company& company, size_t seed = 0) { return qHash(company.id(), seed); }

}  // namespace kovalta
