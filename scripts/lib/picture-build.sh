# Sourced by the screenshot scripts: builds in the default build what a
# picture needs (the program or picture tool, the grabber, the probe), so the
# pictures can be taken straight after scripts/run, which builds only the
# programs. A caller that has built all of it already (scripts/check-pictures,
# and through it the docs_pictures test of the full build) sets
# KVLINK_PICTURES_BUILT=1.

# picture_build <target>...: configures the default build if needed and builds the targets.
picture_build() {
  [[ ${KVLINK_PICTURES_BUILT:-} == 1 ]] && return 0
  cmake --preset default >/dev/null
  cmake --build --preset default --target "$@" >&2
}

# Every target that some picture needs.
picture_targets_all=(deliverables kvgrab kvprobe light_screenshots relay_screenshots track_screenshots)
