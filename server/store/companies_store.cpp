/*
 * Reads and writes companies in the empresas table through Database. Every read shares one SELECT
 * that also counts each company's active users with a subquery. Every write runs in a transaction
 * together with a bump of the users data version, so the row change and the bump commit or fail
 * together.
 */
#include "store/companies_store.h"

#include "store/data_versions.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// The trailing space lets callers append WHERE or ORDER BY directly. The count includes only users
// with activo = 1.
const QString kSelect = QStringLiteral(
    "SELECT e.id, e.nombre, e.rfc, e.telefono, e.email_contacto, e.estatus, e.created_at, e.updated_at, "
    "(SELECT COUNT(*) FROM usuarios u WHERE u.empresa_id = e.id AND u.activo = 1) AS usuarios_activos "
    "FROM empresas e ");

CompanyRecord fromRow(const Row& row) {
    CompanyRecord c;
    c.id = row.text("id");
    c.nombre = row.text("nombre");
    c.rfc = row.text("rfc");
    // Phone and contact email may be NULL in the row, so they are read as optional.
    c.telefono = row.optionalText("telefono");
    c.emailContacto = row.optionalText("email_contacto");
    c.estatus = row.text("estatus");
    c.createdAt = row.text("created_at");
    c.updatedAt = row.text("updated_at");
    c.usuariosActivos = static_cast<int>(row.integer("usuarios_activos"));
    return c;
}

}  // namespace

std::vector<CompanyRecord> CompaniesStore::list() {
    std::vector<CompanyRecord> companies;
    // Sorted by name, with id breaking ties, so companies with the same name come back in a fixed
    // order.
    for (const Row& row : _db.select(kSelect + QStringLiteral("ORDER BY e.nombre, e.id")))
        companies.push_back(fromRow(row));
    return companies;
}

std::optional<CompanyRecord> CompaniesStore::findById(const QString& id) {
    // Nothing is returned when no row has that id.
    const auto row = _db.selectOne(kSelect + QStringLiteral("WHERE e.id = ?"), {id});
    if (!row) return std::nullopt;
    return fromRow(*row);
}

void CompaniesStore::insert(const CompanyRecord& c) {
    _db.inTransaction([&] {
        _db.execute(
            QStringLiteral("INSERT INTO empresas (id, nombre, rfc, telefono, email_contacto, estatus, created_at, "
                           "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {c.id, c.nombre, c.rfc, textOrNull(c.telefono), textOrNull(c.emailContacto), c.estatus, c.createdAt,
             c.updatedAt});
        // Every company write in this store bumps the users key.
        DataVersions(_db).bump(DataVersions::users());
    });
}

// Leaves estatus and created_at unchanged. An id with no row updates nothing but still bumps the
// version.
void CompaniesStore::updateProfile(const CompanyRecord& c) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("UPDATE empresas SET nombre = ?, rfc = ?, telefono = ?, email_contacto = ?, "
                                   "updated_at = ? WHERE id = ?"),
                    {c.nombre, c.rfc, textOrNull(c.telefono), textOrNull(c.emailContacto), c.updatedAt, c.id});
        DataVersions(_db).bump(DataVersions::users());
    });
}

// Changes only the status and updated_at. As with updateProfile, the version is bumped whether or
// not a row matched.
void CompaniesStore::setStatus(const QString& id, const QString& estatus, const QString& updatedAt) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("UPDATE empresas SET estatus = ?, updated_at = ? WHERE id = ?"),
                    {estatus, updatedAt, id});
        DataVersions(_db).bump(DataVersions::users());
    });
}

}  // namespace kovalta::server
