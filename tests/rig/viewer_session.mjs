// A technician's session on the two-PC rig as the technician makes it in the viewer: connect
// with the host's password, answer the unattended prompt, and find where the host's picture lies
// in the viewer, so that a test or a benchmark points at a known place of the host's screen.
import { waitFor } from './wine.mjs';

// The technician (a PC of the rig) connects to `host` with `password` and answers the
// unattended prompt (`full`: full screen). Resolves once control is on, the picture shows and
// the prompt has gone (and the viewer is in full screen when asked).
export async function connectUnattended(tech, host, password, { full = false } = {}) {
  await tech.page.fill('#tId', host.id);
  await tech.page.fill('#tKey', password);
  await tech.page.click('#btnConnect');
  await tech.page.waitForFunction(() => curS() && curS().connected && curS().control && curS().vid.videoWidth > 0, null, { timeout: 60000 });
  // The prompt follows the host's greeting after a moment.
  await tech.page.waitForSelector('#uaGo', { timeout: 30000 });
  await tech.page.setChecked('#uaFull', full);
  await tech.page.click('#uaGo');
  await tech.page.waitForFunction(() => !document.getElementById('modal').classList.contains('on'));
  if (full) await tech.page.waitForFunction(() => document.fullscreenElement);
}

// Where the picture lies in the technician's viewer, in page pixels: the video element shows it
// scaled to fit and centred. Waits until the element's box stays the same over two frames.
export async function pictureBox(tech) {
  const box = () => tech.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const video = curS().vid;
    const r = video.getBoundingClientRect();
    const scale = Math.min(r.width / video.videoWidth, r.height / video.videoHeight);
    const w = video.videoWidth * scale;
    const h = video.videoHeight * scale;
    resolve({ left: r.left + (r.width - w) / 2, top: r.top + (r.height - h) / 2, w, h });
  })));
  let last = null;
  return waitFor(async () => {
    const now = await box();
    const same = last && JSON.stringify(now) === JSON.stringify(last);
    last = now;
    return same && now;
  }, { intervalMs: 50, what: 'the picture\'s place in the viewer' });
}

// The host screen's pixel for a place on the technician's picture: the fraction of the picture,
// clamped to it, over a screen of `width` by `height`.
export function hostPixel(box, [cx, cy], [width, height] = [1280, 800]) {
  const clamp = (v) => Math.min(1, Math.max(0, v));
  return [Math.round((width - 1) * clamp((cx - box.left) / box.w)), Math.round((height - 1) * clamp((cy - box.top) / box.h))];
}

// A place on the picture given as fractions of it, in page pixels.
export function picturePlace(box, [fx, fy]) {
  return [box.left + box.w * fx, box.top + box.h * fy];
}
