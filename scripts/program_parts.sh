# Sourced by scripts/run and scripts/bench: what the client needs to start against the stand-ins,
# as build targets and as the files those targets leave in the build folder.
#
# The program pulls in the application library (libapp.so, libtavrel_app.so with its screens and
# resources), the web-view library and the embedding; the stand-ins are the engine library
# (libcore.so), the helper and the service.
program_targets=(Tavrel app tavrel_webview core TavrelCli tavrel-backend)

# The files the run starts or loads, relative to the build folder.
program_files=(
  bin/Tavrel
  bin/TavrelCli
  bin/data/libapp.so
  bin/data/libtavrel_app.so
  bin/data/libtavrel_webview.so
  bin/data/libtavrel_engine.so
  bin/data/libtavrel_base.so
  bin/data/libcore.so
  bin/data/vespral_assets/assets/images/tray_icon.svg
  bin/standins/tavrel-backend
)

# check_program_files <build folder>: fails, naming each one, when a file the run needs is missing
# (a target list that misses a piece must not start a half-built program).
check_program_files() {
  local dir=$1 missing=0 f
  for f in "${program_files[@]}"; do
    if [ ! -e "$dir/$f" ]; then
      echo "run: $dir/$f is missing after the build (scripts/program_parts.sh lists it)" >&2
      missing=1
    fi
  done
  return $missing
}
