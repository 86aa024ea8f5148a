#!/usr/bin/env bash
# Fails when a part of a folder split into libraries (platform/base, ...)
# includes a part it does not name, or the folder's own files above the parts.
#   check_parts.sh ROOT FOLDER "PART:USED,USED PART: ..." ["FILE:HEADER ..."]
# A part may include its own headers and those of the parts it uses. The last
# argument lets one file include one header it may not otherwise reach.
set -u
root=$1
folder=$2
read -r -a parts <<<"$3"
read -r -a allowed_files <<<"${4:-}"
faults=0

for entry in "${parts[@]}"; do
  part=${entry%%:*}
  uses=" $part ${entry#*:} "
  uses=${uses//,/ }
  while IFS=: read -r file line header; do
    [[ -z $file ]] && continue
    relative=${file#"$root/$folder"/}
    target=${header#"$folder"/}
    [[ $target == */* && $uses == *" ${target%%/*} "* ]] && continue
    [[ " ${allowed_files[*]} " == *" $relative:${target} "* ]] && continue
    echo "$folder/$relative:$line: $folder/$part/ includes $header, which it may not reach"
    faults=$((faults + 1))
  done < <(grep -rnE --include='*.h' --include='*.cpp' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/" "$root/$folder/$part" |
           sed -E 's|^([^:]+):([0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"]+)".*|\1:\2:\3|')
done

if ((faults > 0)); then
  echo "$faults include(s) against the parts of $folder/: ${parts[*]}"
  exit 1
fi
echo "includes follow the parts of $folder/: ${parts[*]}"
