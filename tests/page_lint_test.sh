#!/usr/bin/env bash
# The modern page's script passes ESLint, and it and the style are laid out as Prettier lays them
# out. Needs tools/lint's packages: (cd tools/lint && npm ci --ignore-scripts). Fix the layout with:
# tools/lint/node_modules/.bin/prettier --config tools/lint/prettier.json --write FILES
set -euo pipefail
cd "$1"
bin=tools/lint/node_modules/.bin
files=(src/core/generator/layout/modern_page.js src/core/generator/layout/modern_page.css)
"$bin/eslint" --config tools/lint/eslint.config.mjs --max-warnings 0 src/core/generator/layout/modern_page.js
"$bin/prettier" --config tools/lint/prettier.json --check "${files[@]}"
