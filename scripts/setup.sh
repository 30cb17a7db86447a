#!/usr/bin/env bash
# Makes sure the packages the project builds with are installed. As root it
# installs what is missing; otherwise it prints the apt-get line and stops.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-serialport-dev libqscintilla2-qt6-dev libgtest-dev libbenchmark-dev
          xvfb fonts-dejavu-core locales clang-format clang libclang-rt-14-dev
          qt6-translations-l10n dpkg-dev lintian desktop-file-utils libxml2-utils shared-mime-info man-db)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# A decimal-comma locale, so tests can show that numbers ignore it.
if [[ $(id -u) -eq 0 ]] && ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen 2>/dev/null || true
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null 2>&1 || true
fi
