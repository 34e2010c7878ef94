#!/usr/bin/env bash
# Static checks of the product code, run by tests/run-all.sh after the build; fails on any
# finding. Usage: tests/static-checks.sh [build folder, default build/test]
#
# clang-tidy runs with the checks of .clang-tidy over every product source the build
# compiled (as tests/product_objects.py tells them: tests, benchmarks and fuzz targets are
# not product code, and neither are the build's generated sources). It needs the build's
# compile_commands.json and generated headers, so it runs after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
jobs=$(nproc)

product_sources() {
  python3 - "$build" <<'PY'
import os
import sys

sys.path.insert(0, "tests")
from product_objects import product_units  # noqa: E402

build = os.path.realpath(sys.argv[1])
for path, _, _ in product_units(sys.argv[1], os.getcwd()):
    if not path.startswith(build + os.sep):
        print(path)
PY
}

echo "== clang-tidy"
# A file's findings are printed together, and only for a file that has any.
# shellcheck disable=SC2016  # the inner shell expands them
if ! product_sources | xargs -P"$jobs" -I{} sh -c \
  'out=$(clang-tidy -p "$1" --quiet "$2" 2>&1) ||
   { printf "%s\n" "$out" | grep -Ev "^[0-9]+ [a-z0-9 ]+ generated\.$"; exit 1; }' _ "$build" {}; then
  echo "clang-tidy: findings above; mend the code, or mark a line that is right with"
  echo "// NOLINT(check): why"
  exit 1
fi
echo "clang-tidy: no findings"

# The format check of the tree joins here as a step of its own.
