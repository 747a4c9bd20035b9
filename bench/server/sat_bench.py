#!/usr/bin/python3
"""SAT status checks under load: 1,000 stored invoices checked against a fake
status service on loopback at --sat-rate 50, while one client keeps asking
GET /api/v1/trips; its p99 is compared with the same client on the idle server.

usage: [scripts/with-postgres] bench/server/sat_bench.py [BUILD_DIR] [INVOICES]
"""
import http.client, http.server, json, os, re, statistics, subprocess, sys, tempfile, threading, time, uuid

build = sys.argv[1] if len(sys.argv) > 1 else "build"
invoices = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
server_bin = os.path.join(build, "bin", "kovalta-server")
PASSWORD = "Bench-Clave-2024"
RATE = 50
with open(os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures", "sat", "respuesta_vigente.xml"), "rb") as f:
    VIGENTE = f.read()


class FakeSat(http.server.BaseHTTPRequestHandler):
    answered = 0
    lock = threading.Lock()

    def do_POST(self):
        self.rfile.read(int(self.headers["Content-Length"]))
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(VIGENTE)))
        self.end_headers()
        self.wfile.write(VIGENTE)
        with FakeSat.lock:
            FakeSat.answered += 1

    def log_message(self, *args):
        pass


def start(args):
    proc = subprocess.Popen([server_bin, "--listen", "127.0.0.1:0", "--quiet", *args], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    for line in proc.stdout:
        match = re.search(rb"escuchando en http://127\.0\.0\.1:(\d+)", line)
        if match:
            return proc, int(match.group(1))
    sys.exit("kovalta-server did not start")


class Api:
    def __init__(self, port):
        self.conn = http.client.HTTPConnection("127.0.0.1", port)

    def call(self, method, path, token=None, body=None, raw=None, content_type="application/json"):
        headers = {"Content-Type": content_type}
        if token:
            headers["Authorization"] = "Bearer " + token
        self.conn.request(method, path, body=raw if raw is not None else (json.dumps(body) if body is not None else None),
                          headers=headers)
        answer = self.conn.getresponse()
        data = answer.read()
        if answer.status >= 300:
            sys.exit(f"{method} {path}: {answer.status} {data[:200]}")
        return json.loads(data or b"null")


def cfdi(n):
    return (f'<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" Total="{100 + n}.50" '
            f'Sello="U2VsbG9EZVBydWViYTEyMzQ="><cfdi:Emisor Rfc="GRN150505QX2"/><cfdi:Receptor Rfc="KOV200101XY9"/>'
            f'<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd="x" UUID="{uuid.uuid4()}"/></cfdi:Complemento>'
            f'</cfdi:Comprobante>').encode()


def seed(port, data, db_args):
    env = dict(os.environ, KOVALTA_BOOTSTRAP_PASSWORD=PASSWORD)
    subprocess.run([server_bin, "bootstrap-superadmin", "--email", "root@bench.example", "--data-dir", data, *db_args],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    api = Api(port)
    login = lambda email: api.call("POST", "/api/v1/auth/login", body={"username_or_email": email, "password": PASSWORD})["token"]
    root = login("root@bench.example")
    api.call("POST", "/api/v1/superadmin/companies", root, {
        "nombre_empresa": "Facturas", "rfc": "FAC010101AA1", "telefono": "", "nombre_admin": "Admin",
        "email_admin": "admin@facturas.example", "email_contacto": "", "password": PASSWORD, "estatus": "activo"})
    admin = login("admin@facturas.example")
    trips = [api.call("POST", "/api/v1/trips", admin, {
        "nombre": f"Visita {i:03d}", "presupuesto_asignado": 5000, "fecha_inicio": "2024-05-01",
        "fecha_fin": "2024-05-04"})["id"] for i in range(200)]
    boundary = "kovaltabench"
    for n in range(invoices):
        part = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f{n}.xml\"\r\n"
                f"Content-Type: application/xml\r\n\r\n").encode() + cfdi(n) + f"\r\n--{boundary}--\r\n".encode()
        url = api.call("POST", "/api/v1/upload", admin, raw=part, content_type=f"multipart/form-data; boundary={boundary}")["url"]
        api.call("POST", f"/api/v1/trips/{trips[n % 20]}/expenses", admin, {
            "monto": 100 + n, "fecha": "2024-05-02", "proveedor": "Hotel", "categoria": "Hospedaje",
            "ruta_archivo_xml": url})
    return admin


def trips_p99(port, token, seconds=None, until=None):
    api = Api(port)
    times = []
    end = time.monotonic() + seconds if seconds else None
    while (end and time.monotonic() < end) or (until and not until()):
        t = time.perf_counter()
        api.call("GET", "/api/v1/trips", token)
        times.append((time.perf_counter() - t) * 1000)
    return statistics.quantiles(times, n=100)[98], len(times)


def run(engine, db_args):
    fake = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FakeSat)
    threading.Thread(target=fake.serve_forever, daemon=True).start()
    FakeSat.answered = 0
    with tempfile.TemporaryDirectory() as data:
        common = ["--data-dir", data, *db_args]
        proc, port = start([*common, "--sat-status-url", "off"])
        try:
            admin = seed(port, data, db_args)
            idle_p99, _ = trips_p99(port, admin, seconds=10)
        finally:
            proc.terminate()
            proc.wait()
        url = f"http://127.0.0.1:{fake.server_address[1]}/ConsultaCFDIService.svc"
        began = time.monotonic()
        proc, port = start([*common, "--sat-status-url", url, "--sat-rate", str(RATE)])
        try:
            busy_p99, samples = trips_p99(port, admin, until=lambda: FakeSat.answered >= invoices)
            took = time.monotonic() - began
        finally:
            proc.terminate()
            proc.wait()
    fake.shutdown()
    return engine, took, idle_p99, busy_p99, samples


rows = [run("SQLite", [])]
print(f"{invoices} invoices at --sat-rate {RATE}; load average before the run {os.getloadavg()[0]:.1f}\n")
print("| storage | all checked in | GET /api/v1/trips p99 idle | p99 while checking | ratio |")
print("|---|---|---|---|---|")
for engine, took, idle, busy, samples in rows:
    print(f"| {engine} | {took:.1f} s | {idle:.2f} ms | {busy:.2f} ms ({samples} requests) | {busy / idle:.2f} |")
