// Run from the top of the tree: eslint --config tools/lint/eslint.config.mjs
import js from '@eslint/js';
import globals from 'globals';

export default [
  { files: ['src/core/generator/layout/modern_page.js'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: globals.browser },
    rules: {
      eqeqeq: 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'no-shadow': 'error',
      'no-use-before-define': ['error', { functions: false, variables: false }],
      strict: ['error', 'global'],
    },
  },
];
