#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it without installing it: its
# file list, its control fields, the desktop entry and AppStream metainfo (with their
# validators), the manual pages, lintian's verdict, and the extracted programs run from where
# the package puts them. Skips (status 0) where dpkg-deb is missing.
#   tests/packaging/package-test.sh
set -uo pipefail
cd "$(dirname "$0")/../.."

if ! command -v dpkg-deb > /dev/null; then
    echo "package-test: skipped: dpkg-deb is missing, so this system cannot build Debian packages"
    exit 0
fi

failures=0
pass() { echo "package-test: ok    $*"; }
fail() {
    echo "package-test: FAIL  $*" >&2
    failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

started=$SECONDS
if ! ./scripts/package.sh; then
    echo "package-test: FAIL  scripts/package.sh" >&2
    exit 1
fi
echo "package-test: scripts/package.sh took $((SECONDS - started)) s"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
debs=(build-package/lunnet_*.deb)
deb=build-package/lunnet_${version}_${arch}.deb
check "one package, named lunnet_${version}_${arch}.deb" \
    test "${#debs[@]}" -eq 1 -a "${debs[0]}" = "$deb" -a -f "$deb"
if [ ! -f "$deb" ]; then
    echo "package-test: no package to check" >&2
    exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lunnet-package-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
check "Package is lunnet" test "$(field Package)" = lunnet
check "Version is the project's ($version)" test "$(field Version)" = "$version"
check "Architecture is $arch" test "$(field Architecture)" = "$arch"
check "Section is games" test "$(field Section)" = games
check "Maintainer is set" test -n "$(field Maintainer)"
depends=$(field Depends)
check "Depends names libsdl2 (Depends: $depends)" grep -q 'libsdl2-2\.0-0' <<< "$depends"
check "Depends names libc6 and libportaudio2" \
    grep -q 'libc6.*libportaudio2' <<< "$depends"
# Only what dpkg itself removes: maintainer scripts or conffiles could leave things behind.
check "control archive holds only control and md5sums" \
    test "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')" \
    = "control md5sums "

# File list.
dpkg-deb --contents "$deb" > "$scratch/contents"
listed() { awk '{print $6}' "$scratch/contents" | sed 's|^\./|/|; s|/$||' | grep -qx "$1"; }
for path in \
    /usr/lib/lunnet/lunnet \
    /usr/lib/lunnet/pitches/01-c-major-pentatonic.txt \
    /usr/bin/lunnet-synth \
    /usr/share/applications/lunnet.desktop \
    /usr/share/icons/hicolor/48x48/apps/lunnet.png \
    /usr/share/icons/hicolor/64x64/apps/lunnet.png \
    /usr/share/icons/hicolor/128x128/apps/lunnet.png \
    /usr/share/icons/hicolor/256x256/apps/lunnet.png \
    /usr/share/icons/hicolor/512x512/apps/lunnet.png \
    /usr/share/metainfo/org.lunnet.Lunnet.metainfo.xml \
    /usr/share/man/man6/lunnet.6.gz \
    /usr/share/man/man1/lunnet-synth.1.gz \
    /usr/share/doc/lunnet/copyright \
    /usr/share/doc/lunnet/changelog.gz; do
    check "contains $path" listed "$path"
done
check "/usr/games/lunnet links to ../lib/lunnet/lunnet" \
    grep -q ' \./usr/games/lunnet -> \.\./lib/lunnet/lunnet$' "$scratch/contents"
check "every pitch file of pitches/ is in /usr/lib/lunnet/pitches" \
    test "$(ls pitches | wc -l)" -eq "$(grep -c '\./usr/lib/lunnet/pitches/.' "$scratch/contents")"
check "nothing outside /usr" test "$(awk '{print $6}' "$scratch/contents" | grep -cv '^\./usr/')" -eq 0
check "files owned by root" test "$(awk '{print $2}' "$scratch/contents" | sort -u)" = root/root

# The installed files, extracted into a folder of their own.
root=$scratch/root
dpkg-deb --extract "$deb" "$root"
desktop=$root/usr/share/applications/lunnet.desktop
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "the desktop entry names Icon=lunnet" grep -qx 'Icon=lunnet' "$desktop"
check "the desktop entry runs lunnet" grep -qx 'Exec=lunnet' "$desktop"
metainfo=$root/usr/share/metainfo/org.lunnet.Lunnet.metainfo.xml
check "appstreamcli validate passes" appstreamcli validate --no-net "$metainfo"
check "the metainfo's release is $version" grep -q "<release version=\"$version\"" "$metainfo"
check "the metainfo has an OARS content rating" grep -q '<content_rating type="oars-1\.1"' "$metainfo"
for size in 48 64 128 256 512; do
    check "the ${size}x${size} icon is a $size × $size PNG" \
        grep -q "PNG image data, $size x $size," <<< "$(file "$root/usr/share/icons/hicolor/${size}x${size}/apps/lunnet.png")"
done
for page in man6/lunnet.6.gz man1/lunnet-synth.1.gz; do
    sections=$(zcat "$root/usr/share/man/$page" | sed -n 's/^\.SH //p' | tr '\n' ' ')
    check "$page has OPTIONS, FILES, ENVIRONMENT and EXAMPLES ($sections)" \
        grep -Eq 'OPTIONS .*FILES .*ENVIRONMENT .*EXAMPLES' <<< "$sections"
    check "$page names /usr/lib/lunnet/pitches" grep -q '/usr/lib/lunnet/pitches' <(zcat "$root/usr/share/man/$page")
    if command -v man > /dev/null; then
        check "$page renders without warnings" \
            test -z "$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page" 2>&1 > /dev/null)"
    fi
done

# The programs where the package puts them: lunnet-synth finds the game's pitch folder from
# /usr/bin, and the game answers --help through its /usr/games link.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$XDG_CONFIG_HOME"
list=$("$root/usr/bin/lunnet-synth" --list 2>&1)
check "lunnet-synth --list reads $root/usr/lib/lunnet/pitches" \
    grep -q "^Pitch table from $root/usr/lib/lunnet/pitches: 8 rows x $(ls pitches | wc -l) columns" <<< "$list"
check "the game's log names its sources from the repository's root" \
    test "$(grep -ac '^\.\./engine/' <(strings "$root/usr/lib/lunnet/lunnet"))" -eq 0 -a \
    "$(grep -ac '^engine/helper/UTF8File\.cpp$' <(strings "$root/usr/lib/lunnet/lunnet"))" -eq 1
help=$(timeout -k 5 30 "$root/usr/games/lunnet" --help 2>&1)
check "lunnet --help through /usr/games prints the usage text" grep -q '^lunnet -help -w \[val\]' <<< "$help"

if command -v lintian > /dev/null; then
    lintian --fail-on error "$deb" > "$scratch/lintian" 2>&1
    status=$?
    sed 's/^/package-test: lintian: /' "$scratch/lintian"
    check "lintian reports no errors" test "$status" -eq 0
else
    echo "package-test: lintian is not installed; its check is skipped"
fi

echo "package-test: $failures failed, $((SECONDS - started)) s in all"
[ "$failures" -eq 0 ]
