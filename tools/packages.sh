# Debian packages, sourced by .ci/run and tools/render-demo.sh so the two lists never drift.
# build_packages: what configuring and building the plug-in and its tools needs (the drawing
# layer's and the X11 window's libraries included) and the fonts the panel's text is drawn in.
# test_packages: what only the tests and the fuzz targets use (outside tools that check our
# files, Debian plug-ins and SoundFonts to host and play, clang for libFuzzer, an X server).
build_packages=(cmake ninja-build g++ binutils pkg-config
                googletest libgtest-dev libgmock-dev libbenchmark-dev
                libcairo2-dev libfreetype-dev libfontconfig1-dev libpng-dev
                libx11-dev libxext-dev libxtst-dev
                fonts-liberation2 fonts-urw-base35 fonts-dejavu-core)
test_packages=(sox midicsv python3-numpy python3-mido netpbm
               dpf-plugins-vst lsp-plugins-vst amsynth libgl1-mesa-dri xvfb
               timgm6mb-soundfont fluid-soundfont-gm
               clang-14 libclang-rt-14-dev llvm-14)

# install_missing WHO PACKAGE...: installs the packages that are not installed yet (needs root
# only when something is missing); WHO prefixes the messages.
install_missing() {
  local who=$1
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$who: missing packages: ${missing[*]}; run 'sudo bash .ci/run' or install them" >&2
    return 1
  fi
  echo "$who: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}
