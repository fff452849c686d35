// The run's summary line reads every report, also one whose failure messages carry terminal
// colour codes (Playwright's errors do), which XML does not allow as they are.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const SUMMARY = path.join(path.dirname(new URL(import.meta.url).pathname), 'summary.py');

function summarize(reports) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-summary-'));
  try {
    for (const [name, text] of Object.entries(reports)) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.writeFileSync(path.join(dir, name), text);
    }
    const run = spawnSync('python3', [SUMMARY, dir], { encoding: 'utf8' });
    return { code: run.status, lines: run.stdout.trim().split('\n') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const suite = (cases) => `<?xml version="1.0"?>\n<testsuites><testsuite name="s">${cases}</testsuite></testsuites>\n`;

test('reports are counted case by case, colour codes and all', () => {
  const cases = [
    { what: 'all passed', cases: '<testcase classname="a" name="one"/><testcase classname="a" name="two"/>',
      code: 0, lines: ['2 passed, 0 failed'] },
    { what: 'raw escape characters in a failure', cases: '<testcase classname="a" name="ok"/><testcase classname="a" name="bad"><failure message="\x1b[31mExpected\x1b[39m">\x1b[2mat x\x1b[22m</failure></testcase>',
      code: 1, lines: ['FAILED node.xml: a.bad', '1 passed, 1 failed'] },
    { what: 'escape characters as references', cases: '<testcase classname="a" name="bad"><failure message="&#27;[31mred&#x1B;[0m &#x1f;">x</failure></testcase><testcase classname="a" name="skip"><skipped/></testcase>',
      code: 1, lines: ['FAILED node.xml: a.bad', '0 passed, 1 failed, 1 skipped'] },
  ];
  for (const c of cases) {
    assert.deepEqual(summarize({ 'node.xml': suite(c.cases) }), { code: c.code, lines: c.lines }, c.what);
  }
});

test('a report that is not XML at all counts as a failure, and no report at all fails the run', () => {
  assert.deepEqual(summarize({ 'node.xml': 'not xml <' }).code, 1);
  assert.match(summarize({ 'node.xml': 'not xml <' }).lines[0], /^FAILED node\.xml: node\.xml unreadable report/);
  assert.deepEqual(summarize({}), { code: 1, lines: ['no test results found', '0 passed, 0 failed'] });
});
