# Shared by scripts/run and scripts/test: installs missing Debian packages and builds.
# Sourced, not run.

ORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Build and run: FLTK 1.3 (Debian's CMake module needs fluid too), GL/GLU, Mesa; the renderer
# adds EGL, libpng, CLI11 and tinygltf, and node with npm, with which the configure installs
# three.js and esbuild (package.json) for its web page, and emscripten, which compiles the
# page's module (the creature's own code as WebAssembly; about 870 MB installed).
ORVANE_BUILD_PACKAGES=(g++ cmake ninja-build libfltk1.3-dev fluid libgl1-mesa-dev
                       libglu1-mesa-dev libgl1-mesa-dri libx11-dev libegl-dev libpng-dev
                       libcli11-dev libtinygltf-dev nodejs emscripten)
# Debian's nodejs comes without npm, which is a package of its own there; a nodejs that
# brings its own npm (NodeSource's) conflicts with that package, so it is asked for only
# when there is no npm.
command -v npm >/dev/null 2>&1 || ORVANE_BUILD_PACKAGES+=(npm)
# Tests: GoogleTest, Google Benchmark, an X server, a light window manager, xdotool, the C
# library's locale sources (a test builds a decimal-comma locale), chromium to open the page
# (the glTF validator and puppeteer-core come from npm with the build's packages), valgrind
# for the memcheck session, ffmpeg to read the renderer's stream of pictures; the tools the
# documents' commands use (GNU parallel, ffmpeg, ImageMagick), and what makes and checks the
# Debian package (dpkg-dev, lintian, and devscripts' hardening-check); Blender (with the
# numpy its glTF importer needs, which it only recommends), which opens the scene files as a
# user's would (about 80 MB to fetch).
ORVANE_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool xclip openbox wmctrl
                      x11-utils locales chromium valgrind parallel ffmpeg imagemagick
                      dpkg-dev lintian devscripts blender python3-numpy)
# bench/run's peers, which draw and export the renderer's glTF scenes beside it: Blender (with
# the numpy its glTF importer needs) and f3d.
ORVANE_BENCH_PACKAGES=(blender python3-numpy f3d)
# Fuzzing and the sanitizer build: clang with its sanitizer and libFuzzer runtimes.
ORVANE_SANITIZER_PACKAGES=(clang libclang-rt-14-dev)
# scripts/screenshots: the strips are joined with ImageMagick; scripts/interpolation-plot draws
# its curves with Debian's matplotlib (for /usr/bin/python3).
ORVANE_DOCS_PACKAGES=(imagemagick python3-matplotlib)

# Installs whichever of the named packages are missing: with apt-get as root, through sudo
# (which may ask for a password when there is a terminal to ask on), and otherwise prints
# the command to run and fails.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Please install these packages (Debian names): ${missing[*]}" >&2
        return 1
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
            sudo=(sudo)
        else
            echo "Missing packages. Run:" >&2
            echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]: configures (once) and builds into DIR.
build_tree() {
    local dir=$1
    shift
    cmake -S "$ORVANE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}

# start_xvfb DIR: when DISPLAY is unset, starts a private Xvfb (its log in DIR), exports
# DISPLAY and sets ORVANE_XVFB_PID, which the caller kills when done.
start_xvfb() {
    local dir=$1
    [ -n "${DISPLAY:-}" ] && return 0
    # -noreset: the server must not reset each time its last client leaves.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    ORVANE_XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
    export DISPLAY=":$(head -n 1 "$dir/display")"
}
