/*
 * Seeds a new server, once, with demo accounts, a demo company and its trips, and keeps the
 * generated passwords. seedDemo first checks a settings key and stops if it is there. Otherwise it
 * builds four accounts, then creates them, the company, the trips and the key inside one database
 * transaction. Only after that does it write the credentials file and print the passwords.
 */
#include "demo/demo_seeder.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <cstdio>

#include "auth/accounts.h"
#include "core/clock.h"
#include "demo/demo_trips.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

// Its presence in settings means seeding is done; its value is when that happened.
const QString kSeededKey = QStringLiteral("demo.creada_at");
const QString kDomain = QStringLiteral("@kovalta-demo.example");

QString generatedPassword() {
    // Lacks i, l, o, I, L, O, 0 and 1. That leaves 54 characters, and sizeof − 1 excludes the
    // terminating NUL, so randombytes_uniform picks evenly among the 54.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 14; ++i) password.append(QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]));
    return password;
}

struct DemoAccount {
    QString label;
    NewUser input;
};

NewUser person(const QString& nombre, const QString& user, Role rol, const QString& puesto, const QString& departamento,
               const QString& sucursal, const QString& telefono) {
    NewUser input;
    input.nombre = nombre;
    input.email = user + kDomain;
    input.rol = rol;
    input.password = generatedPassword();
    // Fills the profile slot whose column name matches; a name missing from kUserProfileColumns
    // sets nothing.
    auto set = [&](const char* column, const QString& value) {
        for (size_t i = 0; i < kUserProfileColumns.size(); ++i)
            if (qstrcmp(kUserProfileColumns[i], column) == 0) input.profile[i] = value;
    };
    set("puesto", puesto);
    set("departamento", departamento);
    set("sucursal", sucursal);
    set("telefono", telefono);
    set("whatsapp", telefono);
    return input;
}

void writeCredentials(const QString& path, const std::vector<DemoAccount>& accounts) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("no se pudo escribir " + path.toStdString());
    // Owner read and write only, since the file holds plain-text passwords.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString text = QStringLiteral("Cuentas de demostración de Kovalta (creadas el %1)\n\n").arg(nowIso());
    // One tab-separated line per account, with label and email padded to 20 and 40 characters.
    for (const DemoAccount& account : accounts)
        text +=
            QStringLiteral("%1\t%2\t%3\n")
                .arg(account.label.leftJustified(20), account.input.email.leftJustified(40), account.input.password);
    file.write(text.toUtf8());
}

}  // namespace

QString demoCredentialsPath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("demo-credentials.txt"));
}

void seedDemo(ServerContext& server) {
    const QString path = demoCredentialsPath(server.config.dataDir);
    // Any stored value counts, so later starts print the path and create nothing.
    if (server.settings.get(kSeededKey)) {
        std::printf("Demostración ya creada; credenciales en %s\n", qPrintable(path));
        return;
    }
    std::vector<DemoAccount> accounts = {
        {QStringLiteral("Superadministrador"),
         person(QStringLiteral("Sofía Superadmin"), QStringLiteral("superadmin"), Role::Superadmin,
                QStringLiteral("Administración del servicio"), QStringLiteral("Sistemas"), QStringLiteral("MATRIZ"),
                QStringLiteral("+52 33 1000 0001"))},
        {QStringLiteral("Administrador"),
         person(QStringLiteral("Alejandra Ramírez Ortega"), QStringLiteral("admin"), Role::Administrador,
                QStringLiteral("Directora de Administración"), QStringLiteral("Dirección General"),
                QStringLiteral("SAN ESTEBAN"), QStringLiteral("+52 33 1000 0002"))},
        {QStringLiteral("Contador"),
         person(QStringLiteral("Carlos Méndez Villalobos"), QStringLiteral("contador"), Role::Contador,
                QStringLiteral("Contador General"), QStringLiteral("Finanzas y Contabilidad"),
                QStringLiteral("SAN ESTEBAN"), QStringLiteral("+52 33 1000 0003"))},
        {QStringLiteral("Colaborador"),
         person(QStringLiteral("Diego Hernández Luna"), QStringLiteral("colaborador"), Role::Colaborador,
                QStringLiteral("Ing. Soporte Técnico"), QStringLiteral("Ventas y Operaciones"), QStringLiteral("LEÓN"),
                QStringLiteral("+52 47 7100 0004"))},
    };

    Accounts creator(server.db, server.users, server.companies, server.passwords);
    // The order matters. The superadmin comes first, then the company together with its
    // administrator. The company id is copied into the accountant and collaborator before they are
    // created. The trips come last, since they need both.
    server.db.inTransaction([&] {
        // The superadmin is held to kMinCompanyAdminPasswordLength, and the generated passwords
        // have 14 characters.
        creator.createUser(accounts[0].input, kMinCompanyAdminPasswordLength);
        CompanyRecord company;
        company.nombre = QStringLiteral("Comercializadora del Bajío Demo S.A. de C.V.");
        company.rfc = QStringLiteral("CBD190101AB1");
        company.telefono = QStringLiteral("+52 33 3000 1000");
        company.emailContacto = QStringLiteral("contacto") + kDomain;
        DemoPeople people;
        people.company = creator.createCompany(company, accounts[1].input).first;
        for (size_t i = 2; i < accounts.size(); ++i) accounts[i].input.empresaId = people.company.id;
        people.accountant = creator.createUser(accounts[2].input);
        people.collaborator = creator.createUser(accounts[3].input);
        seedDemoTrips(server, people);
        // The marker is written in the same transaction as the data it stands for.
        server.settings.set(kSeededKey, nowIso());
    });
    // Reached only after the transaction returns, so the file lists accounts that were created.
    writeCredentials(path, accounts);

    std::printf("Demostración creada. Cuentas (contraseñas mostradas solo esta vez; copia en %s):\n", qPrintable(path));
    for (const DemoAccount& account : accounts)
        std::printf("  %-20s %-40s %s\n", qPrintable(account.label), qPrintable(account.input.email),
                    qPrintable(account.input.password));
    std::fflush(stdout);
}

}  // namespace kovalta::server
