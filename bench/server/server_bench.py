#!/usr/bin/python3
"""kovalta-server under wrk (64 connections, loopback), on SQLite and, when
KOVALTA_TEST_PG_URL is set (scripts/with-postgres), on PostgreSQL, beside a bare
cpp-httplib server answering fixed bodies in the same run.

usage: scripts/with-postgres bench/server/server_bench.py [BUILD_DIR] [SECONDS] [ROUNDS]

Each figure is the median of ROUNDS runs (3 by default) of SECONDS each.
"""
import json, os, re, shutil, statistics, subprocess, sys, tempfile, time, urllib.parse, urllib.request, uuid

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
here = os.path.dirname(os.path.abspath(__file__))
server_bin = os.path.join(build, "bin", "kovalta-server")
reference_bin = os.path.join(build, "bench", "http-reference-server")
THREADS = 64
PASSWORD = "Bench-Clave-2024"


def start(cmd, env=None):
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=log, env=env)
    for line in proc.stdout:
        match = re.search(rb"escuchando en http://127\.0\.0\.1:(\d+)", line)
        if match:
            return proc, f"http://127.0.0.1:{match.group(1).decode()}"
    log.seek(0)
    sys.exit(f"{cmd[0]} did not start: {log.read().decode()}")


def call(base, method, path, token=None, body=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method=method)
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request) as answer:
        return json.loads(answer.read() or b"null")


def login(base, email):
    return call(base, "POST", "/api/v1/auth/login", body={"username_or_email": email, "password": PASSWORD})["token"]


def company(base, root, name, slug):
    created = call(base, "POST", "/api/v1/superadmin/companies", root, {
        "nombre_empresa": name, "rfc": "BEN010101AB1", "telefono": "", "nombre_admin": "Admin " + name,
        "email_admin": f"admin@{slug}.example", "email_contacto": "", "password": PASSWORD, "estatus": "activo"})
    return created["empresa"]["id"], login(base, f"admin@{slug}.example")


def seed(base, data_dir, db_args):
    env = dict(os.environ, KOVALTA_BOOTSTRAP_PASSWORD=PASSWORD)
    subprocess.run([server_bin, "bootstrap-superadmin", "--email", "root@bench.example", "--data-dir", data_dir,
                    *db_args, "--argon2-memory-kib", "64", "--argon2-passes", "1"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    root = login(base, "root@bench.example")
    people_id, people_admin = company(base, root, "Cincuenta usuarios", "usuarios")
    for i in range(49):
        call(base, "POST", "/api/v1/users", people_admin, {
            "nombre": f"Colaborador {i:02d}", "email": f"c{i}@usuarios.example", "password": PASSWORD,
            "rol": "colaborador", "empresa_id": people_id, "puesto": "Ventas", "sucursal": "LEÓN"})
    _, trips_admin = company(base, root, "Doscientos viajes", "viajes")
    trip = None
    for i in range(200):
        trip = call(base, "POST", "/api/v1/trips", trips_admin, {
            "nombre": f"Visita {i:03d}", "presupuesto_asignado": 5000 + i, "fecha_inicio": "2024-05-01",
            "fecha_fin": "2024-05-04", "origen": "León", "destino": "Monterrey"})
    return people_admin, trips_admin, trip["id"]


def wrk(url, method="GET", token="", body=""):
    env = dict(os.environ, BENCH_METHOD=method, BENCH_TOKEN=token, BENCH_BODY=body)
    command = ["wrk", "-t2", "-c64", "--timeout", "5s", "-s", os.path.join(here, "request.lua"), url]
    # Unmeasured warm-up: every server thread opens its database connection on first use.
    subprocess.run(command + ["-d3s"], env=env, capture_output=True, check=True)
    figures = []
    for _ in range(rounds):
        out = subprocess.run(command + [f"-d{seconds}s"], env=env, capture_output=True, text=True, check=True)
        rps, p99, failed, total = re.search(r"RESULT (\S+) (\S+) (\d+) (\d+)", out.stdout).groups()
        if int(failed):
            print(f"  warning: {failed} of {total} requests failed on {method} {url}", file=sys.stderr)
        figures.append((float(rps), float(p99)))
    return statistics.median(r for r, _ in figures), statistics.median(p for _, p in figures)


def pg_database(base_url):
    """A fresh database on the PostgreSQL of base_url; answers its address."""
    url = urllib.parse.urlparse(base_url)
    name = "kovalta_bench_" + uuid.uuid4().hex[:10]
    createdb = shutil.which("createdb") or "/usr/bin/createdb"
    subprocess.run([createdb, "-h", url.hostname, "-p", str(url.port), "-U", url.username, name], check=True)
    return url._replace(path="/" + name).geturl()


EXPENSE = json.dumps({"monto": 245.5, "fecha": "2024-05-02", "proveedor": "Restaurante La Nogalera",
                      "categoria": "Alimentos", "subcategoria": "DESAYUNO", "descripcion": None,
                      "ruta_archivo_pdf": None, "ruta_archivo_xml": None, "ruta_archivo_foto": None,
                      "uuid_cfdi": None})


def run_engine(engine, database_url):
    with tempfile.TemporaryDirectory() as data:
        db_args = ["--database", database_url] if database_url else []
        extra = os.environ.get("KOVALTA_BENCH_SERVER_ARGS", "").split()
        proc, base = start([server_bin, "--listen", "127.0.0.1:0", "--data-dir", data, "--quiet",
                            "--threads", str(THREADS), "--sat-status-url", "off", *db_args, *extra])
        try:
            people_admin, trips_admin, trip = seed(base, data, db_args)
            return [
                (engine, "GET /api/v1/health", *wrk(base + "/api/v1/health")),
                (engine, "GET /api/v1/users (50 users)", *wrk(base + "/api/v1/users", token=people_admin)),
                (engine, "GET /api/v1/trips (200 trips)", *wrk(base + "/api/v1/trips", token=trips_admin)),
                (engine, "POST /api/v1/trips/{id}/expenses",
                 *wrk(f"{base}/api/v1/trips/{trip}/expenses", "POST", trips_admin, EXPENSE)),
            ]
        finally:
            proc.terminate()
            proc.wait()


load = os.getloadavg()[0]
rows = []
only_pg = os.environ.get("KOVALTA_BENCH_ONLY") == "postgres"
proc, base = start([reference_bin, str(THREADS)])
try:
    rows.append(("reference", "GET /api/v1/health (fixed body)", *wrk(base + "/api/v1/health")))
    rows.append(("reference", "GET /api/v1/users (fixed 50-user body)", *wrk(base + "/api/v1/users")))
finally:
    proc.terminate()
    proc.wait()
if not only_pg:
    rows += run_engine("SQLite", None)
if os.environ.get("KOVALTA_TEST_PG_URL"):
    rows += run_engine("PostgreSQL", pg_database(os.environ["KOVALTA_TEST_PG_URL"]))
else:
    print("KOVALTA_TEST_PG_URL is not set: PostgreSQL skipped (run under scripts/with-postgres)", file=sys.stderr)

print(f"wrk -t2 -c64 -d{seconds}s, median of {rounds}, kovalta-server --threads {THREADS}; "
      f"load average before the run {load:.1f}\n")
print("| storage | request | requests/s | p99 |")
print("|---|---|---|---|")
for engine, name, rps, p99 in rows:
    print(f"| {engine} | {name} | {rps:,.0f} | {p99:.1f} ms |")
