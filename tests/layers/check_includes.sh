#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it, or when production
# code includes anything of tests/, bench/ or fuzz/.
#   check_includes.sh ROOT "LAYERS, bottom first" "FOLDERS BESIDE THE LAYERS"
# A folder beside the layers (a sibling program) may include every layer and
# itself.
set -u
root=$1
read -r -a layers <<<"$2"
read -r -a beside <<<"$3"
faults=0

# Prints file:line:folder for every quoted include of a folder's files.
includes_of() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$root/$1" |
    sed -E 's|^([^:]+):([0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"/]+)/.*|\1:\2:\3|'
}

check() {  # folder, then the folders it may include
  local folder=$1; shift
  local allowed=" $* "
  local file line target
  while IFS=: read -r file line target; do
    [[ -z $file ]] && continue
    if [[ $allowed != *" $target "* ]]; then
      echo "${file#"$root"/}:$line: $folder/ includes $target/, which it may not reach"
      faults=$((faults + 1))
    fi
  done < <(includes_of "$folder")
}

below=()
for layer in "${layers[@]}"; do
  below+=("$layer")
  check "$layer" "${below[@]}"
done
for folder in "${beside[@]}"; do
  check "$folder" "${layers[@]}" "$folder"
done

if ((faults > 0)); then
  echo "$faults include(s) against the layer order: ${layers[*]}"
  exit 1
fi
echo "includes follow the layer order: ${layers[*]}"
