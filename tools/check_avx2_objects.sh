#!/bin/bash
# check_avx2_objects.sh BUILD_DIR SOURCE...
# Every object built from one of the sources (with -mavx2) may define weak functions only
# under names that say AVX2 (its own namespace or its lane type): a shared name would let the
# linker hand its AVX2 code to the baseline build's callers.
set -u
build_dir=$1
shift
status=0
for source in "$@"; do
    name=$(basename "$source")
    mapfile -t objects < <(find "$build_dir" -name "$name.o")
    if [ ${#objects[@]} -eq 0 ]; then
        echo "no object built from $name under $build_dir"
        status=1
        continue
    fi
    for object in "${objects[@]}"; do
        foreign=$(nm -C --defined-only "$object" | awk '$2 == "W"' | grep -iv 'avx2')
        if [ -n "$foreign" ]; then
            echo "$object shares code under names of the baseline build:"
            echo "$foreign"
            status=1
        else
            echo "$object: $(nm --defined-only "$object" | awk '$2 == "W"' | wc -l) weak functions, all its own"
        fi
    done
done
exit $status
