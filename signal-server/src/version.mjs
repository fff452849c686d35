// The application word the page checks in /health, and this server's version (its package's).
import { readFileSync } from 'node:fs';

export const APP_ID = 'vantrisupport';
export const VERSION = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')).version;
