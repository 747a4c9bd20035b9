// Reference for the server benchmark: cpp-httplib with the same pool and
// keep-alive settings as kovalta-server, answering fixed bodies with no
// database, no sign-in check and no JSON building. What kovalta-server adds
// on top of bare HTTP on this machine is the difference.

#include <httplib.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 64;
    std::string users = "[";
    for (int i = 0; i < 50; ++i) {
        if (i) users += ',';
        users += R"({"id":"00000000-0000-4000-8000-0000000000)" + std::to_string(10 + i) +
                 R"(","nombre":"Usuario de referencia","email":"u)" + std::to_string(i) +
                 R"(@ref.example","rol":"colaborador","activo":true,"empresa_id":"e","empresa_nombre":"Ref",)"
                 R"("empresa_rfc":"REF010101AB1","empresa_estatus":"activo","rfc":null,"curp":null,)"
                 R"("telefono":null,"whatsapp":null,"domicilio":null,"puesto":null,"departamento":null,)"
                 R"("sucursal":null,"contacto_emergencia":null,"contacto_emergencia_nombre":null,)"
                 R"("contacto_emergencia_telefono":null,"created_at":"2024-01-01T00:00:00.000Z",)"
                 R"("updated_at":"2024-01-01T00:00:00.000Z"})";
    }
    users += "]";

    httplib::Server server;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_tcp_nodelay(true);
    int listenSocket = -1;
    server.set_socket_options([&listenSocket](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = socket;
    });
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    server.Get("/api/v1/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"app":"Kovalta API","database":"ok","version":"2.7.1"})",
                        "application/json; charset=utf-8");
    });
    server.Get("/api/v1/users", [&users](const httplib::Request&, httplib::Response& res) {
        res.set_content(users, "application/json; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (listenSocket >= 0) ::listen(listenSocket, SOMAXCONN);  // as kovalta-server does
    std::printf("escuchando en http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
}
