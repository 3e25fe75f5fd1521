#!/usr/bin/env bash
# Makes the two Debian packages from the build (cpack), unpacks them into a throw-away
# folder (dpkg -x: no maintainer script runs) and checks what a clean Debian 12 would get:
# the files, the Depends lines, the menu entries, the metainfo, the maintainer scripts, and
# that the installed programs keep their settings in ~/.config/quilla, never under /usr.
# Usage: package_test.sh BUILD_DIR VERSION
set -uo pipefail
source "$(dirname "$0")/check.sh"
build=$1 version=$2
require_tools cpack dpkg dpkg-deb dpkg-query dpkg-shlibdeps desktop-file-validate appstreamcli file
make_work_dir

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

# ---- The packages and their control fields.
declare -A root
for package in quilla-server quilla-client; do
  deb=$work/out/${package}_${version}_${arch}.deb
  if [[ ! -f $deb ]]; then
    echo "FAIL: cpack made no $deb; it made: $(ls "$work/out")" >&2
    exit 1
  fi
  [[ $(dpkg-deb -f "$deb" Package) == "$package" ]] || fail "$deb: Package is not $package"
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$deb: Version is not $version"
  [[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] || fail "$deb: Architecture is not $arch"
  root[$package]=$work/root/$package
  mkdir -p "$work/root" "$work/control"
  if ! dpkg -x "$deb" "${root[$package]}" || ! dpkg-deb -e "$deb" "$work/control/$package"; then
    echo "FAIL: $deb does not unpack" >&2
    exit 1
  fi
  dpkg-deb -f "$deb" Depends >"$work/$package.depends"
done

# ---- Depends: what dpkg-shlibdeps found (versioned), plus what it cannot see.
# One line per needed package: "package|dependency" where dependency is a name, or an
# alternative "a | b" that must appear as it stands.
depends_has() {
  local package=$1 needed=$2
  tr ',' '\n' <"$work/$package.depends" | sed 's/^ *//; s/ *$//; s/ *(.*)//' |
    grep -qxF -- "$needed"
}
while IFS='|' read -r package needed; do
  depends_has "$package" "$needed" ||
    fail "$package Depends lacks '$needed': $(cat "$work/$package.depends")"
done <<'NEEDED'
quilla-server|libc6
quilla-server|libmpv2
quilla-server|libqt6widgets6
quilla-server|qt6-qpa-plugins
quilla-server|libqt6svg6
quilla-server|fonts-wqy-zenhei | fonts-noto-cjk
quilla-server|espeak-ng-data
quilla-server|adduser
quilla-client|libc6
quilla-client|libqt6widgets6
quilla-client|libqt6network6
quilla-client|qt6-qpa-plugins
quilla-client|libqt6svg6
quilla-client|fonts-wqy-zenhei | fonts-noto-cjk
NEEDED
for package in quilla-server quilla-client; do
  twice=$(tr ',' '\n' <"$work/$package.depends" | sed 's/^ *//; s/ *(.*)//; s/ *$//' | sort | uniq -d)
  [[ -z $twice ]] || fail "$package Depends names $twice more than once: $(cat "$work/$package.depends")"
  grep -qE 'libc6 \(>= [0-9]' "$work/$package.depends" ||
    fail "$package Depends has no version from dpkg-shlibdeps: $(cat "$work/$package.depends")"
done

# Every Depends entry can be met on this Debian 12 machine: one alternative installed, at
# a version that satisfies it. (The machine that builds has what the programs link.)
satisfied() {
  local alternative name relation wanted installed
  while IFS= read -r alternative; do
    alternative=$(sed 's/^ *//; s/ *$//' <<<"$alternative")
    name=${alternative%% *}
    installed=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null) || continue
    [[ $installed == "install ok installed "* ]] || continue
    installed=${installed##* }
    if [[ $alternative =~ \((..?)\ (.*)\) ]]; then
      relation=${BASH_REMATCH[1]} wanted=${BASH_REMATCH[2]}
      case $relation in
        '>=') relation=ge ;; '<=') relation=le ;; '=') relation=eq ;;
        '>>') relation=gt ;; '<<') relation=lt ;;
      esac
      dpkg --compare-versions "$installed" "$relation" "$wanted" || continue
    fi
    return 0
  done < <(tr '|' '\n' <<<"$1")
  return 1
}
for package in quilla-server quilla-client; do
  while IFS= read -r entry; do
    satisfied "$entry" || fail "$package: nothing installed here meets '$entry'"
  done < <(tr ',' '\n' <"$work/$package.depends")
done

# ---- The files: each package's own, all under /usr, and nothing enabled by default.
while IFS='|' read -r package path; do
  [[ -f ${root[$package]}/$path ]] || fail "$package lacks /$path"
done <<'FILES'
quilla-server|usr/bin/quilla_server
quilla-server|usr/bin/quilla_server_headless
quilla-server|usr/share/applications/org.quilla.Server.desktop
quilla-server|usr/share/icons/hicolor/scalable/apps/org.quilla.Server.svg
quilla-server|usr/share/metainfo/org.quilla.Server.metainfo.xml
quilla-server|usr/lib/systemd/system/quilla-server.service
quilla-client|usr/bin/quilla_client
quilla-client|usr/share/applications/org.quilla.Client.desktop
quilla-client|usr/share/icons/hicolor/scalable/apps/org.quilla.Client.svg
quilla-client|usr/share/metainfo/org.quilla.Client.metainfo.xml
FILES
for package in quilla-server quilla-client; do
  top=$(cd "${root[$package]}" && ls -A)
  [[ $top == usr ]] || fail "$package installs outside /usr: $top"
done
[[ -e ${root[quilla-client]}/usr/bin/quilla_server ]] && fail "quilla-client carries the server"
[[ -e ${root[quilla-server]}/usr/bin/quilla_client ]] && fail "quilla-server carries the client"
for program in "${root[quilla-server]}/usr/bin/quilla_server" "${root[quilla-client]}/usr/bin/quilla_client"; do
  description=$(file -b "$program")
  [[ $description == ELF*executable* || $description == ELF*pie* ]] || fail "$program: $description"
  [[ $description == *", stripped"* ]] || fail "$program is not stripped: $description"
  printed=$("$program" --version)
  [[ $printed == "$(basename "$program") $version" ]] ||
    fail "$program --version says '$printed', the package says $version"
done
cmp -s "${root[quilla-server]}/usr/lib/systemd/system/quilla-server.service" \
  "$build/packaging/quilla-server.service" ||
  fail "the packaged unit differs from the one the build verified"

# The demo library: songs, and no build leftovers.
demo=${root[quilla-server]}/usr/share/quilla/demo-library
songs=$(find "$demo" -name '*.mp3' | wc -l)
((songs > 0)) || fail "the demo library has no songs"
diff -r "$demo" "$build/demo-library" -x .complete >/dev/null ||
  fail "the packaged demo library differs from the one the build made"
[[ -e $demo/.complete ]] && fail "the demo library carries the build's mark .complete"

# ---- Menu entries and metainfo: valid, and pointing at what the package carries.
for package in quilla-server quilla-client; do
  r=${root[$package]}
  for desktop in "$r"/usr/share/applications/*.desktop; do
    output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $output"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [[ -x $r/usr/bin/$exec_program ]] || fail "$desktop runs $exec_program, not in the package"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -f $r/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
      fail "$desktop shows icon $icon, not in the package"
    # The Chinese name first, the English one beside it.
    names=$(grep -E '^(Name|Comment)(\[[^]]*\])?=' "$desktop" | cut -d= -f1 | tr '\n' ' ')
    [[ $names == "Name Name[en] "*"Comment Comment[en] " ]] || fail "$desktop: name order: $names"
    grep -qP '^Name=.*\p{Han}' "$desktop" || fail "$desktop: Name is not Chinese"
    id=$(basename "$desktop" .desktop)
    metainfo=$r/usr/share/metainfo/$id.metainfo.xml
    grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
      fail "$metainfo does not launch $id.desktop"
    output=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $output"
  done
  grep -q '<svg' "$r"/usr/share/icons/hicolor/scalable/apps/*.svg || fail "$package: icon is no SVG"
  # Metainfo, menu entry and icon together, as a software centre reads them.
  output=$(appstreamcli validate-tree --no-net "$r" 2>&1) || fail "appstreamcli validate-tree: $output"
done

# ---- Maintainer scripts: the server's make its service user and stop the service on
# removal; the client needs none (the menu and icon caches follow by dpkg triggers).
for script in postinst prerm postrm; do
  s=$work/control/quilla-server/$script
  if [[ ! -x $s ]]; then
    fail "quilla-server has no executable $script"
  elif ! sh -n "$s"; then
    fail "quilla-server $script is no valid sh"
  fi
done
grep -q 'adduser --system' "$work/control/quilla-server/postinst" || fail "postinst makes no system user"
grep -q 'adduser quilla audio' "$work/control/quilla-server/postinst" || fail "postinst leaves quilla out of audio"
grep -q 'disable quilla-server.service' "$work/control/quilla-server/prerm" || fail "prerm leaves the service enabled"
for script in postinst prerm postrm; do
  [[ -e $work/control/quilla-client/$script ]] && fail "quilla-client has a $script"
done

# ---- Installed programs keep their settings in ~/.config/quilla; the install tree is not
# touched even by a user (root here) who could write it.
snapshot() { (cd "$work/root" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot)
home=$work/home
config=$home/.config/quilla
# The server's outside services point at a closed loopback port: nothing leaves the machine.
mkdir -p "$config"
printf '[Services]\r\nRadio=http://127.0.0.1:9\r\nSpeechToken=http://127.0.0.1:9\r\nSpeechAudio=http://127.0.0.1:9\r\n' \
  >"$config/sys.ini"
if ! echo quit | env -u XDG_CONFIG_HOME HOME="$home" timeout 60 \
    "${root[quilla-server]}/usr/bin/quilla_server" --headless --audio-output null >"$work/server.log" 2>&1; then
  fail "the installed server did not end on quit: $(cat "$work/server.log")"
fi
grep -q '^\[Services\]' "$config/sys.ini" || fail "the server lost its settings"
grep -q '^\[Wind\]' "$config/sys.ini" || fail "the server saved nothing into ~/.config/quilla/sys.ini"

# The client, in a home without a settings folder yet.
home=$work/client-home
config=$home/.config/quilla

run_client=(env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home"
  QT_QPA_PLATFORM=offscreen "${root[quilla-client]}/usr/bin/quilla_client")
"${run_client[@]}" >"$work/client.log" 2>&1 &
client=$!
# A second start is answered by the first one's event loop, so once it has been raised the
# first is up, with its SIGTERM handling in place, and its settings folder found.
if wait_until 30 test -e "$config/quilla_client.lock" &&
    "${run_client[@]}" >"$work/second.log" 2>&1 && grep -q '已在运行' "$work/second.log"; then
  kill -TERM "$client"
  wait "$client" || fail "the installed client ended with $? on SIGTERM: $(cat "$work/client.log")"
  [[ -f $config/e.ini ]] || fail "the client saved no e.ini in ~/.config/quilla: $(ls "$config")"
else
  kill -KILL "$client"
  fail "the installed client did not come up with its settings in ~/.config/quilla: $(cat "$work/client.log" "$work/second.log")"
fi
[[ $(snapshot) == "$before" ]] || fail "running the programs changed the install tree: $(diff <(echo "$before") <(snapshot))"
finish
