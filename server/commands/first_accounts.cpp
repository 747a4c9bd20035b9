#include "commands/first_accounts.h"

#include <termios.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <cstdio>
#include <iostream>
#include <string>

#include "auth/accounts.h"
#include "core/api_error.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

// One line from standard input, without echo when it is a terminal.
QString readPasswordLine() {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "Contraseña del superadministrador: ");
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return QString::fromStdString(line);
}

UserRecord createSuperadmin(ServerContext& server, const QString& email, const QString& nombre,
                            const QString& password) {
    Accounts::checkPassword(password, kMinSuperadminPasswordLength);
    NewUser input;
    input.email = email;
    input.nombre = nombre.isEmpty() ? QStringLiteral("Superadministrador") : nombre;
    input.password = password;
    input.rol = Role::Superadmin;
    Accounts accounts(server.db, server.users, server.companies, server.passwords);
    return accounts.createUser(input, kMinSuperadminPasswordLength);
}

}  // namespace

int runBootstrapSuperadmin(ServerContext& server, const QString& email, const QString& nombre) {
    if (server.users.findByEmail(email)) {
        std::fprintf(stderr, "Ya existe un usuario con el correo %s; no se creó nada.\n", qPrintable(email));
        return 1;
    }
    QString password = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KOVALTA_BOOTSTRAP_PASSWORD"));
    if (password.isEmpty()) password = readPasswordLine();
    try {
        const UserRecord user = createSuperadmin(server, email, nombre, password);
        std::printf("Superadministrador creado: %s (id %s)\n", qPrintable(user.email), qPrintable(user.id));
        return 0;
    } catch (const ApiError& error) {
        std::fprintf(stderr, "No se creó el superadministrador: %s\n", qPrintable(error.message()));
        return 1;
    }
}

void ensureConfiguredSuperadmin(ServerContext& server) {
    const QString email = server.config.superadminEmail;
    if (email.isEmpty() || server.users.findByEmail(email)) return;
    if (server.config.superadminPassword.isEmpty())
        throw std::runtime_error("KOVALTA_SUPERADMIN_EMAIL necesita KOVALTA_SUPERADMIN_PASSWORD");
    try {
        createSuperadmin(server, email, QString(), server.config.superadminPassword);
        std::printf("Superadministrador %s creado desde la configuración.\n", qPrintable(email));
    } catch (const ApiError& error) {
        throw std::runtime_error("KOVALTA_SUPERADMIN_EMAIL: " + error.message().toStdString());
    }
}

}  // namespace kovalta::server
