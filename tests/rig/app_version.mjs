// The program's version as the build gives it: the VERSION of project() in the top
// CMakeLists.txt, the one place it is written (the C++ side declares it in
// base/build_settings.h, and the build writes its value).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const found = /project\(\s*VantriSupport\s+VERSION\s+([0-9.]+)/.exec(
  fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'),
);
if (!found) throw new Error('no project(VantriSupport VERSION ...) in CMakeLists.txt');

export const APP_VERSION = found[1];
