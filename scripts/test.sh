#!/usr/bin/env bash
# Builds everything and runs every test, plainly and then under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset default
cmake --workflow --preset sanitize
