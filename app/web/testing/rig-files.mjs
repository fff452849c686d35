// Files between the two PCs of the rig, through the pages' own controls: sending from the host
// bar or the viewer bar, accepting the offer, and the file Chromium saves in its Downloads
// folder (the Downloads of the HOME the rig's browser shim gives it).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { connectUnattended } from '../../../tests/rig/viewer_session.mjs';
import { waitFor } from '../../../tests/rig/wine.mjs';

// The technician connects to the host with its password (the host allows unattended access)
// and answers the unattended prompt, not in full screen; resolves once both pages have their
// "ctl" and "file" channels open.
export async function unattendedSession(host, tech) {
  const password = (await host.api.post('/api/identidad')).json.clave;
  await connectUnattended(tech, host, password);
  const open = (pc) => pc.page.evaluate((hosting) => {
    const s = hosting ? HSES : curS();
    return !!s && ['ctl', 'file'].every((label) => s.dc[label] && s.dc[label].readyState === 'open');
  }, pc === host);
  await waitFor(async () => (await open(host)) && open(tech), { timeoutMs: 60000, what: 'the session with its "ctl" and "file" channels' });
}

// Records every text the page's transfer boxes show, in order, in window.rigBoxes. A box's last
// word ("sent", "saved", "not received") leaves after a few seconds, which a slow step (a big
// file saved to the disk, a session ending) can outlast: a test starts the recorder first and
// looks at what was said after the step.
export async function watchTransferBoxes(page) {
  await page.evaluate(() => {
    window.rigBoxes = [];
    const xfer = document.getElementById('xfer');
    const said = new WeakMap();
    const record = () => {
      for (const box of xfer.querySelectorAll('.xbox')) {
        if (said.get(box) === box.textContent) continue;
        said.set(box, box.textContent);
        window.rigBoxes.push(box.textContent);
      }
    };
    new MutationObserver(record).observe(xfer, { childList: true, characterData: true, subtree: true });
    record();
  });
}

// What the page's transfer boxes said since watchTransferBoxes, in order.
export const boxTexts = (pc) => pc.page.evaluate(() => window.rigBoxes);

// Waits until one of the page's transfer boxes has said the page's text of `key` (with `args`)
// since watchTransferBoxes.
export async function boxSaid(pc, key, ...args) {
  const text = await pc.page.evaluate(([k, a]) => t(k, ...a), [key, args]);
  await pc.page.waitForFunction((want) => window.rigBoxes.includes(want), text, { timeout: 120000 });
}

// Playwright takes the downloads of a browser it attaches to; they go back to Chromium.
export async function browserDownloads(pc) {
  const cdp = await pc.browser.newBrowserCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'default' });
}

export const downloads = (pc) => path.join(pc.dir, 'browser', 'home', 'Downloads');

// The names in a PC's Downloads folder.
export const downloaded = (pc) => (fs.existsSync(downloads(pc)) ? fs.readdirSync(downloads(pc)).sort() : []);

export function sha256(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// A file of `size` random bytes in a folder.
export function makeFile(folder, name, size) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, crypto.randomBytes(size));
  return file;
}

// Sends a file through the PC's own file button: the host bar's when it gets support, else the
// viewer bar's. The chosen file is handed over by its path, and Chromium reads it from the disk
// as it would a file the person chose (Playwright's own hand-over copies it through the
// DevTools socket, at most 50 MiB).
export async function sendFile(pc, file) {
  const button = (await pc.page.evaluate(() => !!HSES)) ? '#hbFile' : '#vbar button[data-i="sendFile"]';
  await Promise.all([pc.page.waitForEvent('filechooser'), pc.page.click(button)]);
  const cdp = await pc.page.context().newCDPSession(pc.page);
  const { result } = await cdp.send('Runtime.evaluate', { expression: 'document.getElementById("filePick")' });
  await cdp.send('DOM.setFileInputFiles', { files: [file], objectId: result.objectId });
  await cdp.detach();
}

// The receiver's question about an offer: resolves to the file name it shows, once accepted.
// With a label, a screenshot of the question is kept under it.
export async function acceptOffer(pc, label) {
  await pc.page.waitForSelector('#modal.on .offer');
  const name = await pc.page.textContent('#modalBox .fname');
  if (label) await pc.screenshot(label);
  await pc.page.click('#modalBox .offer button.pri');
  return name;
}

// A saved file: its final name in Downloads (Chromium renames its partial file at the end).
export async function savedFile(pc, name, size) {
  const file = path.join(downloads(pc), name);
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size === size, { timeoutMs: 120000, what: `${name} in the Downloads folder` });
  return file;
}
