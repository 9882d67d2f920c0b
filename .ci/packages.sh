# Sourced by the CI steps: require_packages PACKAGE... makes sure each
# Debian package is installed. In CI, running as root, it installs the
# missing ones; anywhere else it fails with a message naming them. A step
# never skips itself silently.
# missing_packages PACKAGE... prints those not installed, one per line.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done
}

require_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
  else
    echo "error: this step needs the Debian packages: ${missing[*]}" >&2
    echo "       install them (apt-get install ${missing[*]}) or run as root with CI=true" >&2
    exit 1
  fi
}
