// The uninstall mode of the real program under Wine, with its clean-up script run for real by
// Wine's cmd. It ends every copy of the program on the PC, so it runs in a Wine prefix (and a
// display) of its own; every folder it may delete from is the test's own: temporary folders,
// and C:\VantriSupport inside the prefix copy. Under Wine the program always runs as an
// administrator, so its script goes to a folder of its own under C:\windows\temp, never to the
// user's TEMP.
import { spawn } from 'node:child_process';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { EXE, LAUNCHER, WIN_BUILD, copyProgram, tempFolder, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { ownWinePrefix, startXvfb } from '../../../tests/rig/displays.mjs';

const DIALOG = path.join(WIN_BUILD, 'standins/vts-dialog.exe');
const RECORDER = path.join(WIN_BUILD, 'standins/vts-recorder.exe');
const BROWSER = path.join(WIN_BUILD, 'standins/vts-browser.exe');

// Every file and folder below `dir` ("name/" for a folder), sorted.
function tree(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true })
    .map((e) => path.relative(dir, path.join(e.parentPath ?? e.path, e.name)).replaceAll(path.sep, '/') + (e.isDirectory() ? '/' : ''))
    .sort();
}

function put(file, text = 'x') {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

function reply(p, tool, answer) {
  fs.writeFileSync(path.join(p.rec, `${tool}.reply.json`), JSON.stringify(answer));
}

function jsonLines(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
}

// One uninstall's own folders: the user's LOCALAPPDATA with the program's data, a TEMP for the
// script, and the stand-ins' record.
function places(t) {
  const root = tempFolder(t, 'vts-uninstall-');
  const p = {
    root,
    appData: path.join(root, 'AppData'),
    temp: path.join(root, 'Temp'),
    rec: path.join(root, 'rec'),
  };
  fs.mkdirSync(p.temp);
  fs.mkdirSync(p.rec);
  // The script's first tool waits until this file is gone (scriptDone removes it).
  p.hold = path.join(p.rec, 'hold');
  fs.writeFileSync(p.hold, '');
  reply(p, 'chcp', { until_gone: winPath(p.hold) });
  put(path.join(p.appData, 'VantriSupport/data/identidad.json'), '{}');
  put(path.join(p.appData, 'VantriSupport/data/vantrisupport.log'), 'log');
  return p;
}

test('uninstall mode under Wine', async (t) => {
  const { display } = await startXvfb(t);
  const wine = await ownWinePrefix(t, display, {
    WINEDLLOVERRIDES: 'mscoree,mshtml=;powershell.exe,schtasks.exe,winebrowser.exe,chcp.com=n',
  });
  const driveC = path.join(wine.prefix, 'drive_c');
  // The script's first tool, as a recorder: it holds the script before any deletion while the
  // test looks at where the script lies.
  fs.copyFileSync(RECORDER, path.join(driveC, 'windows/system32/chcp.com'));

  // Runs `exe --uninstall ...` with the places' variables set on the Windows side, and resolves
  // once it has ended. Its output goes to files, not pipes: under Wine the script it starts
  // inherits that output, and would hold a pipe open until the script ends.
  const uninstall = (p, exe, args) => new Promise((resolve) => {
    const output = tempFolder(t, 'vts-uninstall-output-');
    const files = ['stdout', 'stderr'].map((name) => path.join(output, name));
    const fds = files.map((file) => fs.openSync(file, 'w'));
    const child = spawn('wine', [LAUNCHER,
      '--env', `LOCALAPPDATA=${winPath(p.appData)}`, '--env', `TEMP=${winPath(p.temp)}`, '--env', `TMP=${winPath(p.temp)}`,
      '--env', `VTS_STANDIN_DIR=${winPath(p.rec)}`, '--', exe, '--uninstall', ...args], { env: wine.env, stdio: ['ignore', ...fds] });
    fds.forEach((fd) => fs.closeSync(fd));
    child.on('exit', (code) => {
      const [stdout, stderr] = files.map((file) => fs.readFileSync(file, 'utf8'));
      resolve({ code, stdout, stderr });
    });
  });
  // The folders an uninstall made for its script under the Windows folder's Temp.
  const windowsTemp = path.join(driveC, 'windows/temp');
  const scriptFolders = () => fs.readdirSync(windowsTemp).filter((name) => name.startsWith('vantrisupport_desinstalar_'));
  // While chcp holds the script: it lies alone in a new folder under C:\windows\temp, and
  // nothing is in the user's TEMP. Then the script goes on; it deletes itself and that folder
  // last, so once the folder is gone the deletions are done.
  const scriptDone = async (p) => {
    await waitFor(() => jsonLines(path.join(p.rec, 'chcp.calls.jsonl')).length > 0, { timeoutMs: 60000, what: 'the clean-up script to start' });
    assert.deepEqual(fs.readdirSync(p.temp), [], 'nothing in the user\'s TEMP');
    const folders = scriptFolders();
    assert.equal(folders.length, 1, `one script folder under C:\\windows\\temp: ${folders}`);
    assert.match(folders[0], /^vantrisupport_desinstalar_[0-9a-f]{16}$/);
    const files = fs.readdirSync(path.join(windowsTemp, folders[0]));
    assert.equal(files.length, 1);
    assert.match(files[0], /^vantrisupport_desinstalar_\d+\.cmd$/);
    fs.rmSync(p.hold);
    await waitFor(() => scriptFolders().length === 0, { timeoutMs: 60000, what: 'the clean-up script to finish' });
  };

  await t.test('--si: a copy in Downloads beside the user\'s files; other copies and the browser windows end', async () => {
    const p = places(t);
    const downloads = path.join(p.root, 'Downloads');
    fs.mkdirSync(downloads);
    copyProgram(downloads);
    put(path.join(downloads, 'foto.jpg'));
    put(path.join(downloads, 'LEEME.md'), 'the user\'s own readme');
    put(path.join(downloads, 'data/vantrisupport.ini'), 'a settings file of the same name');
    put(path.join(downloads, 'data/informe.docx'));
    put(path.join(p.appData, 'VantriSupport/data/ventana_chrome/Default/Preferences'));
    reply(p, 'powershell', { code: 0, stdout: '2\r\n' });

    // The app window's browser (the stand-in installed as Chrome) and another copy of the program.
    const chrome = path.join(p.appData, 'Google/Chrome/Application/chrome.exe');
    fs.mkdirSync(path.dirname(chrome), { recursive: true });
    fs.copyFileSync(BROWSER, chrome);
    const profile = `${winPath(p.appData)}\\VantriSupport\\data\\ventana_chrome`;
    const browser = wine(LAUNCHER, ['--env', `VTS_STANDIN_DIR=${winPath(p.rec)}`, '--', winPath(chrome), `--user-data-dir=${profile}`, '--app=x']);
    const other = path.join(p.root, 'other');
    fs.mkdirSync(other);
    copyProgram(other);
    const otherCopy = wine(LAUNCHER, ['--env', 'LOCALAPPDATA=', '--', winPath(path.join(other, 'VantriSupport.exe')), '--no-window', '--no-tray']);
    await waitFor(() => jsonLines(path.join(p.rec, 'browser.calls.jsonl')).length === 1 && fs.existsSync(path.join(other, 'data/instancia.json')),
      { timeoutMs: 120000, what: 'the browser and the other copy' });

    const run = await uninstall(p, winPath(path.join(downloads, 'VantriSupport.exe')), ['--si']);
    assert.equal(run.code, 0);
    const dl = winPath(downloads);
    assert.equal(run.stdout, [
      'tarea de inicio: quitada · accesos directos quitados: 2 · archivos: 2 · carpetas: 1',
      `borrar archivo: ${dl}\\VantriSupport.exe`,
      `borrar archivo: ${dl}\\data\\vantrisupport.ini`,
      `borrar carpeta: ${winPath(p.appData)}\\VantriSupport`,
      `quitar si queda vacía: ${dl}\\data`,
      '',
    ].join('\n'));
    // Both ended by the uninstall (each run resolves once its process is gone).
    await browser;
    await otherCopy;

    await scriptDone(p);
    assert.deepEqual(tree(downloads), ['LEEME.md', 'data/', 'data/informe.docx', 'foto.jpg']);
    assert.deepEqual(tree(p.appData), ['Google/', 'Google/Chrome/', 'Google/Chrome/Application/', 'Google/Chrome/Application/chrome.exe']);
    assert.deepEqual(jsonLines(path.join(p.rec, 'schtasks.calls.jsonl')).map((c) => c.args), [['/Delete', '/TN', 'Vantri Support', '/F']]);
    const shortcuts = jsonLines(path.join(p.rec, 'powershell.calls.jsonl'));
    assert.equal(shortcuts.length, 1);
    assert.match(shortcuts[0].args.at(-1), /'Vantri Support\.lnk'.*-like '\*\\VantriSupport\.exe'/);
  });

  await t.test('the confirmation answered No changes nothing', async () => {
    const p = places(t);
    const folder = path.join(p.root, 'Apps');
    fs.mkdirSync(folder);
    copyProgram(folder);
    const before = tree(p.root);
    const run = uninstall(p, winPath(path.join(folder, 'VantriSupport.exe')), []);
    const box = await wine(DIALOG, ['--answer', 'no', winPath(folder)]);
    assert.equal(box.code, 0, `the confirmation appeared and was answered: ${box.stderr}`);
    const shown = JSON.parse(box.stdout);
    assert.equal(shown.caption, 'Desinstalar Vantri Support');
    assert.match(shown.text, /^¿Desinstalar Vantri Support de esta PC\?/);
    assert.match(shown.text, /Si alguien te está dando soporte o estás en una llamada, se corta\.$/);
    assert.equal((await run).code, 0);
    assert.deepEqual(tree(p.root), before, 'nothing was deleted, no script was written, no tool ran');
    assert.deepEqual(scriptFolders(), []);
  });

  await t.test('the confirmation answered Yes: uninstalled, and a box says so', async () => {
    const p = places(t);
    const folder = path.join(p.root, 'Apps');
    fs.mkdirSync(folder);
    copyProgram(folder);
    const run = uninstall(p, winPath(path.join(folder, 'VantriSupport.exe')), []);
    const yes = await wine(DIALOG, ['--answer', 'yes', winPath(folder)]);
    assert.equal(yes.code, 0, `the confirmation appeared and closed: ${yes.stderr}`);
    // The program shows its last box only after the script has started (several programs run
    // before it), and it does not end before that box is closed: one left open would hold the
    // test until its time-out.
    const done = await wine(DIALOG, ['--wait-ms', '60000', winPath(folder)]);
    assert.equal(done.code, 0, `the last box appeared and closed: ${done.stderr}`);
    assert.deepEqual(JSON.parse(done.stdout), {
      caption: 'Desinstalar Vantri Support',
      text: 'Vantri Support se desinstaló. Sus archivos terminan de borrarse en unos segundos.\n\nGracias por usar la suite Vantri.',
    });
    assert.equal((await run).code, 0);
    await scriptDone(p);
    assert.deepEqual(tree(folder), []);
    assert.deepEqual(tree(p.appData), []);
  });

  // C:\VantriSupport of the prefix copy, made here and removed by the prefix's own clean-up.
  const installed = path.join(driveC, 'VantriSupport');
  const installCopy = () => {
    assert.ok(!fs.existsSync(installed), 'C:\\VantriSupport is the test\'s own');
    for (const name of ['version.txt', 'CHANGELOG.md', 'CHANGELOG_en.md', 'LEEME.md', 'Instalar.bat', 'Desinstalar Vantri Support.bat',
      'VantriSupport.old.exe', 'manual/manual_es.md', 'manual/manual_en.md', 'scripts/accesos.ps1', 'data/vantrisupport.ini', 'data/identidad.json']) {
      put(path.join(installed, name));
    }
    fs.copyFileSync(EXE, path.join(installed, 'VantriSupport.exe'));
  };

  // The logon task and the shortcuts go with any copy's uninstall, so the installed copy goes too.
  await t.test('a copy elsewhere removes the installed copy in C:\\VantriSupport as well', async () => {
    const p = places(t);
    installCopy();
    const folder = path.join(p.root, 'Downloads');
    fs.mkdirSync(folder);
    copyProgram(folder);
    const run = await uninstall(p, winPath(path.join(folder, 'VantriSupport.exe')), ['--si']);
    assert.match(run.stdout, /^tarea de inicio: quitada · accesos directos quitados: 0 · archivos: 12 · carpetas: 2\n/);
    assert.match(run.stdout, /\nborrar carpeta: C:\\VantriSupport\\data\n/);
    await scriptDone(p);
    assert.ok(!fs.existsSync(installed), 'C:\\VantriSupport is gone');
    assert.deepEqual(tree(folder), []);
  });

  await t.test('the installed copy, started as C:\\VANTRISUPPORT: its files, data and folders; a user\'s note stays', async () => {
    const p = places(t);
    installCopy();
    put(path.join(installed, 'manual/mis notas.txt'), 'the user\'s');
    const run = await uninstall(p, 'C:\\VANTRISUPPORT\\VantriSupport.exe', ['--si']);
    assert.match(run.stdout, /^tarea de inicio: quitada · accesos directos quitados: 0 · archivos: 11 · carpetas: 2\n/);
    assert.equal(run.stdout.split('\n').filter((l) => l.startsWith('quitar si queda vacía: ')).length, 3, 'the folder listed once');
    await scriptDone(p);
    assert.deepEqual(tree(installed), ['manual/', 'manual/mis notas.txt']);
    fs.rmSync(installed, { recursive: true });
  });

  await t.test('no folder can be made under C:\\windows\\temp: no script at all, not even in the user\'s TEMP', async (tt) => {
    const p = places(t);
    const folder = path.join(p.root, 'Apps');
    fs.mkdirSync(folder);
    copyProgram(folder);
    // A file in the place of the folder, for this case only.
    fs.renameSync(windowsTemp, `${windowsTemp}.moved`);
    tt.after(() => {
      fs.rmSync(windowsTemp, { force: true });
      fs.renameSync(`${windowsTemp}.moved`, windowsTemp);
    });
    fs.writeFileSync(windowsTemp, 'not a folder');
    const run = await uninstall(p, winPath(path.join(folder, 'VantriSupport.exe')), ['--si']);
    // With no Temp folder Wine itself now and then fails to start the task tool; the task's
    // removal is the other cases' concern, this one is about the script.
    assert.match(run.stdout, /^tarea de inicio: (quitada|no se pudo) · accesos directos quitados: 0 · archivos: 1 · carpetas: 1 · no se pudo preparar el borrado final\n/);
    assert.deepEqual(fs.readdirSync(p.temp), []);
    assert.deepEqual(tree(folder), ['VantriSupport.exe']);
  });

  await t.test('without PowerShell the shortcut count is 0', async () => {
    const p = places(t);
    fs.rmSync(path.join(driveC, 'windows/system32/WindowsPowerShell/v1.0/powershell.exe'));
    const folder = path.join(p.root, 'Apps');
    fs.mkdirSync(folder);
    copyProgram(folder);
    const run = await uninstall(p, winPath(path.join(folder, 'VantriSupport.exe')), ['--si']);
    assert.match(run.stdout, /^tarea de inicio: quitada · accesos directos quitados: 0 · archivos: 1 · carpetas: 1\n/);
    await scriptDone(p);
  });
});
