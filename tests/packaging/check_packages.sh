#!/usr/bin/env bash
# Makes and checks the Debian packages of a built tree.
#
#   check_packages.sh build    BUILD   scripts/package --build-dir BUILD (once per test run)
#   check_packages.sh lintian  BUILD   lintian on both packages
#   check_packages.sh metadata BUILD   desktop entry, AppStream, icons and the systemd unit
#   check_packages.sh server   BUILD   the installed server, run as its unit says, answers
#   check_packages.sh client   BUILD   the installed program shows its first frame
#
# Exits 77 (skipped) when this machine cannot make or unpack packages as root.
set -euo pipefail

check=${1:?falta la comprobación}
build=$(cd "${2:?falta la carpeta de compilación}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

skip() {
  echo "OMITIDA: $*"
  exit 77
}
fail() {
  echo "FALLA: $*" >&2
  exit 1
}

command -v dpkg-deb >/dev/null || skip "no hay dpkg-deb en esta máquina (scripts/install-deps lo instala)"
[ "$(id -u)" -eq 0 ] || skip "hace falta root para correr el servidor instalado como el usuario kovalta"

if [ "$check" = build ]; then
  exec "$source_dir/scripts/package" --build-dir "$build"
fi

package_file() {
  ls "$build"/packages/"$1"_*_amd64.deb 2>/dev/null || fail "falta $1_*_amd64.deb en $build/packages (packaging.build)"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root"
# The service's user walks from / to its program, as on a real system.
chmod 0755 "$scratch" "$root"

# Lintian tags accepted for these packages, each with its reason in docs/packaging.md.
accepted_lintian_tags=(
  maintscript-calls-ldconfig
)

case "$check" in
lintian)
  lintian --fail-on error,warning --suppress-tags "$(IFS=,; echo "${accepted_lintian_tags[*]}")" \
    "$(package_file kovalta)" "$(package_file kovalta-server)"
  ;;

metadata)
  dpkg-deb -x "$(package_file kovalta)" "$root"
  dpkg-deb -x "$(package_file kovalta-server)" "$root"
  desktop=$root/usr/share/applications/mx.kovalta.Kovalta.desktop
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  # Clean: no error, warning or hint (pedantic notes aside).
  out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/mx.kovalta.Kovalta.metainfo.xml" 2>&1) ||
    fail "appstreamcli: $out"
  ! grep -E '^[EWI]:' <<<"$out" || fail "appstreamcli: $out"

  # Every size the hicolor theme lists, drawn at that size, and the scalable one.
  for size in 16 24 32 48 64 128 256 512; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/mx.kovalta.Kovalta.png
    file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
  grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/mx.kovalta.Kovalta.svg" || fail "falta el icono SVG"

  # Verified against this machine's systemd units, with the program where it was unpacked.
  unit=$scratch/kovalta-server.service
  sed "s|^ExecStart=/|ExecStart=$root/|" "$root/lib/systemd/system/kovalta-server.service" >"$unit"
  out=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  # 2.5 is the most exposure the service may have.
  systemd-analyze security --offline=true --threshold=25 "$unit" | tail -n 1
  ;;

server)
  # Installed with dpkg into the scratch root: the maintainer scripts run with
  # DPKG_ROOT set (what the dependencies would bring is this machine's own).
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
  touch "$root/var/lib/dpkg/status"
  dpkg_in_root=(dpkg --root="$root" --log="$scratch/dpkg.log" --force-depends --force-script-chrootless)
  "${dpkg_in_root[@]}" --install "$(package_file kovalta-server)" >"$scratch/dpkg.out" 2>&1 || fail "dpkg --install: $(cat "$scratch/dpkg.out")"
  unit=$root/lib/systemd/system/kovalta-server.service
  IFS=: read -r _ _ uid gid _ < <(grep '^kovalta:' "$root/etc/passwd") || fail "postinst no creó el usuario kovalta"
  user=$(sed -n 's/^User=//p' "$unit")
  [ "$user" = kovalta ] || fail "el servicio corre como '$user'"
  settings=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
  [ "$(stat -c '%a %u:%g' "$root$settings")" = "640 0:$gid" ] ||
    fail "$settings: $(stat -c '%a %u:%g' "$root$settings"), no 640 root:kovalta"

  # The unit's command line, with the program and its state folder in the scratch root.
  state_dir=/var/lib/$(sed -n 's/^StateDirectory=//p' "$unit")
  command_line=$(sed -n 's/^ExecStart=//p' "$unit")
  read -r -a command <<<"${command_line//$state_dir/$root$state_dir}"
  command[0]=$root${command[0]}
  install -d -m 0700 -o "$uid" -g "$gid" "$root$state_dir"

  # The unit's Environment= and then its environment file as systemd reads it
  # (KEY=value lines), on a free port.
  environment=(KOVALTA_LISTEN=127.0.0.1:0)
  while IFS= read -r line; do environment+=("$line"); done < <(sed -n 's/^Environment=//p' "$unit")
  while IFS= read -r line; do environment+=("$line"); done < <(grep -E '^[A-Z_][A-Z0-9_]*=' "$root$settings" || true)
  as_service_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --no-new-privs --
                   env -i PATH=/usr/bin:/bin HOME="$root$state_dir" "${environment[@]}")

  "${as_service_user[@]}" "${command[@]}" >"$scratch/out" 2>"$scratch/err" &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; rm -rf "$scratch"' EXIT
  port=""
  for _ in $(seq 1 300); do
    port=$(sed -n 's|.*escuchando en http://127.0.0.1:\([0-9]*\).*|\1|p' "$scratch/out")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || fail "el servidor terminó: $(cat "$scratch/out" "$scratch/err")"
    sleep 0.1
  done
  [ -n "$port" ] || fail "el servidor no dijo su puerto: $(cat "$scratch/out" "$scratch/err")"

  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  answer=$(cat <&3)
  exec 3<&-
  head -n 1 <<<"$answer" | grep -q '^HTTP/1.1 200' || fail "health: $answer"
  echo "health: $(tail -n 1 <<<"$answer")"

  # The first superadmin as kovalta-server(8) tells, beside the running service.
  "${as_service_user[@]}" KOVALTA_BOOTSTRAP_PASSWORD=clave-del-superadmin-1 \
    "${command[0]}" bootstrap-superadmin --email ana@empresa.mx --data-dir "$root$state_dir" \
    || fail "bootstrap-superadmin no creó la cuenta"

  kill -TERM "$server"
  wait "$server" || fail "el servidor no se detuvo limpio con SIGTERM: $(cat "$scratch/err")"
  [ "$(stat -c %u "$root$state_dir/kovalta-server.db")" = "$uid" ] || fail "la base no es del usuario kovalta"

  # Purging takes the unit, the settings and the user, and leaves the data.
  "${dpkg_in_root[@]}" --purge kovalta-server >"$scratch/dpkg.out" 2>&1 || fail "dpkg --purge: $(cat "$scratch/dpkg.out")"
  ! grep -q '^kovalta:' "$root/etc/passwd" "$root/etc/group" || fail "la purga dejó el usuario kovalta"
  [ ! -e "$unit" ] && [ ! -e "$root$settings" ] || fail "la purga dejó el servicio o su configuración"
  [ -f "$root$state_dir/kovalta-server.db" ] || fail "la purga borró $state_dir"
  ;;

client)
  dpkg-deb -x "$(package_file kovalta)" "$root"
  [ ! -e "$root/usr/bin/data" ] || fail "el paquete trae data/ junto al programa"
  home=$scratch/home
  mkdir -p "$home/Documents"
  out=$(env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
          QT_QPA_PLATFORM=offscreen KOVALTA_EXIT_AFTER_FIRST_FRAME=1 \
          timeout 120 "$root/usr/bin/kovalta" 2>&1) || fail "kovalta terminó con error: $out"
  grep -q '^first-frame-ms ' <<<"$out" || fail "kovalta no mostró su primer cuadro: $out"
  grep '^first-frame-ms ' <<<"$out"
  ;;

*)
  fail "comprobación desconocida: $check"
  ;;
esac
echo "OK: $check"
