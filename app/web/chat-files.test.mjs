// Chat and files between two PCs: both copies of the program under Wine, their pages in real
// Chromium as the program opens them, in the file's own network. PC a is the host of one
// unattended session, PC b the technician; every step goes through the pages' own controls.
// The scenarios share the session and run in order; the one that ends it in the middle of a
// transfer comes last.
//
// A received file is saved by Chromium's own download into the Downloads folder of its HOME.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
import { acceptOffer, boxSaid, boxTexts, browserDownloads, downloaded, makeFile as fileIn, savedFile, sendFile as send, sha256, unattendedSession, watchTransferBoxes } from './testing/rig-files.mjs';

await runInOwnNetwork();

const NAMES = { a: 'Recepción', b: 'Soporte <b>Norte</b>' };
const ini = (name, extra = []) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const MB50 = 50e6;

let rig;
let host;
let tech;
let files;                                    // where the files to send are made

before(async () => {
  rig = await startTwoPcRig({
    a: { files: { 'vantrisupport.ini': ini(NAMES.a, ['desatendido = si']) } },
    b: { files: { 'vantrisupport.ini': ini(NAMES.b) } },
  });
  host = rig.a;
  tech = rig.b;
  files = path.join(rig.dir, 'to-send');
  fs.mkdirSync(files);
  for (const pc of rig.pcs) {
    await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
    await browserDownloads(pc);
    // Their transfer boxes are recorded from here on (a box's last word leaves after 6 s).
    await watchTransferBoxes(pc.page);
  }
  await unattendedSession(host, tech);
});
after(() => rig?.stop());

const makeFile = (name, size) => fileIn(files, name, size);

function text(pc, key, ...args) {
  return pc.page.evaluate(([k, a]) => t(k, ...a), [key, args]);
}

test('chat both ways: a text that would be markup shows as written', async () => {
  const fromTech = '<img src=x onerror="window.rigHacked=1"><b>hola</b> & adiós';
  await tech.page.click('#vChat');
  await tech.page.fill('#chatIn', fromTech);
  await tech.page.press('#chatIn', 'Enter');
  // The host's chat is the one in view and its panel was closed: it opens on the message.
  await host.page.waitForSelector('#chat:not(.hide)');
  await host.page.waitForFunction((want) => [...document.querySelectorAll('#chatlog .ctext')].some((line) => line.textContent === want), fromTech);
  const fromHost = '</div><script>window.rigHacked=2</script>¿Qué <i>pasa</i>?';
  await host.page.fill('#chatIn', fromHost);
  await host.page.press('#chatIn', 'Enter');
  await tech.page.waitForFunction((want) => [...document.querySelectorAll('#chatlog .ctext')].some((line) => line.textContent === want), fromHost);
  for (const pc of rig.pcs) {
    assert.deepEqual(await pc.page.evaluate(() => [window.rigHacked, document.querySelectorAll('#chatlog img, #chatlog b, #chatlog i, #chatlog script').length]), [undefined, 0]);
  }
  await host.screenshot('chat');
  // The name of the other side is text too.
  assert.equal(await host.page.textContent('#chatWho'), '💬 ' + NAMES.b);
  assert.deepEqual(await host.page.evaluate(() => HSES.chat.filter((m) => !m.sys).map((m) => [m.who, m.text, m.me])), [[NAMES.b, fromTech, false], ['', fromHost, true]]);
});

test('files: 0 bytes is refused, 1 byte and 50 MB arrive whole, a dangerous name is saved cleaned', async (t) => {
  // 0 bytes: the receiver refuses without asking.
  const empty = makeFile('vacio.txt', 0);
  await send(tech, empty);
  await boxSaid(tech, 'fileNo', 'vacio.txt');
  assert.equal(await host.page.evaluate(() => document.getElementById('modal').classList.contains('on')), false);

  // 1 byte, from the technician.
  const one = makeFile('uno.bin', 1);
  await send(tech, one);
  assert.equal(await acceptOffer(host), 'uno.bin');
  assert.equal(sha256(await savedFile(host, 'uno.bin', 1)), sha256(one));
  await boxSaid(host, 'fileDone', 'uno.bin');
  await boxSaid(tech, 'fileSent', 'uno.bin');

  // A device name, a colon and a right-to-left override, from the host: saved cleaned.
  const tricky = makeFile('CON.ab:c\u202Egpj.txt. ', 1000);
  await send(host, tricky);
  assert.equal(await acceptOffer(tech, 'file-offer'), '_CON.ab_cgpj.txt');
  assert.equal(sha256(await savedFile(tech, '_CON.ab_cgpj.txt', 1000)), sha256(tricky));
  assert.deepEqual(downloaded(tech), ['_CON.ab_cgpj.txt']);

  // 50 MB, from the technician, with the receiving page's memory looked at meanwhile.
  const big = makeFile('grande.bin', MB50);
  const cdp = await host.page.context().newCDPSession(host.page);
  const heap = async () => cdp.send('Runtime.getHeapUsage');
  const base = await heap();
  await send(tech, big);
  await acceptOffer(host);
  const started = Date.now();
  const peak = { js: 0, buffers: 0 };
  let watching = true;
  const watch = (async () => {
    while (watching) {
      const now = await heap();
      peak.js = Math.max(peak.js, now.usedSize);
      peak.buffers = Math.max(peak.buffers, now.backingStorageSize || 0);
      await new Promise((r) => setTimeout(r, 100));
    }
  })();
  const saved = await savedFile(host, 'grande.bin', MB50);
  const seconds = (Date.now() - started) / 1000;
  watching = false;
  await watch;
  assert.equal(sha256(saved), sha256(big));
  await boxSaid(tech, 'fileSent', 'grande.bin');
  const mb = (n) => (n / 1e6).toFixed(1);
  t.diagnostic(`50 MB in ${seconds.toFixed(1)} s from the acceptance to the saved file (${mb(MB50 / seconds)} MB/s)`);
  t.diagnostic(`receiving page during the transfer: JS heap ${mb(base.usedSize)} -> at most ${mb(peak.js)} MB, `
    + `array buffers ${mb(base.backingStorageSize || 0)} -> at most ${mb(peak.buffers)} MB`);
  assert.deepEqual(downloaded(host), ['grande.bin', 'uno.bin']);
  // Both chats tell of every file that went.
  assert.deepEqual(await host.page.evaluate(() => HSES.chat.filter((m) => m.text.startsWith('📁')).map((m) => [m.text, m.me])),
    [['📁 uno.bin', false], ['📁 CON.ab:c\u202Egpj.txt. ', true], ['📁 grande.bin', false]]);
});

test('a transfer cut short by the end of the session is not saved', async () => {
  const before = downloaded(host);
  const file = makeFile('cortado.bin', 40 * 1048576);
  await send(tech, file);
  await acceptOffer(host);
  await host.page.waitForFunction(() => HSES && HSES.rx && HSES.rx.got > 4194304, null, { timeout: 120000 });
  await tech.page.evaluate(() => endSession(curS(), 'local'));
  await host.page.waitForFunction(() => HSES === null);
  await boxSaid(host, 'fileNo', 'cortado.bin');
  assert.deepEqual(downloaded(host), before);
  // The sender's box goes with its session, without a word.
  await tech.page.waitForFunction(() => ![...document.querySelectorAll('#xfer .xbox')].some((box) => box.textContent.includes('cortado')));
  const underWay = [await text(tech, 'fileAsk', 'cortado.bin'), await text(tech, 'fileSending', 'cortado.bin')];
  assert.deepEqual((await boxTexts(tech)).filter((said) => said.includes('cortado') && !underWay.includes(said)), []);
});
