// The two-PC rig itself: both programs open their pages in Chromium through the browser shim on
// their own displays, the test attaches to both, and a plain peer connection made in each page
// (the test's own, not the page's) connects between them with the signalling server's ICE
// list: directly, relay-only through coturn, and through coturn when the direct paths are
// blocked. Nothing is sent outside the test's own network.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { RIG_NET, runInOwnNetwork } from './own_network.mjs';
import { environmentOf, runningChromium } from './browser_shim.mjs';
import { RIG_IDS, startTwoPcRig } from './two_pc.mjs';
import { WIN_BUILD, waitFor, winPath } from './wine.mjs';

await runInOwnNetwork();

let rig;
before(async () => {
  rig = await startTwoPcRig();
});
after(() => rig?.stop());

test('each program opens its page in Chromium on its own display, with its own arguments', async () => {
  for (const pc of rig.pcs) {
    const [first, ...later] = pc.shimCalls();
    assert.equal(first.started, true, `PC ${pc.name}: the first start runs Chromium`);
    // The program finds its window (the stand-in's): it has not started the browser again.
    assert.deepEqual(later, []);
    // The shim watches this PC's stand-in, not the other PC's, whose command line is the same.
    assert.equal(environmentOf(first.standIn)?.WINEPREFIX, pc.prefix, `PC ${pc.name}: the shim watches its own stand-in`);
    const profile = first.args.find((a) => a.startsWith('--user-data-dir=')).slice('--user-data-dir='.length);
    assert.match(profile, /^C:\\users\\[^\\]+\\AppData\\Local\\VantriSupport\\data\\ventana$/);
    assert.deepEqual(first.args.slice(0, 4), [
      `--app=${pc.url}`, '--window-size=1440,920', `--user-data-dir=${profile}`, '--auto-select-desktop-capture-source=Entire screen',
    ]);
    assert.equal(first.profile, `${pc.prefix}/dosdevices/c:/${profile.slice(3).replaceAll('\\', '/')}`);

    const env = environmentOf(first.pid);
    assert.equal(env.DISPLAY, pc.display, `PC ${pc.name}: Chromium on the program's display`);
    assert.notEqual(env.HOME, process.env.HOME, `PC ${pc.name}: Chromium's HOME is the rig's`);
    assert.equal(await pc.page.title(), 'Vantri Support');
    assert.deepEqual(await pc.page.evaluate(() => [screen.width, screen.height]), [1280, 800]);
    await pc.page.waitForFunction(() => /^\d{3} \d{3} \d{3}$/.test(document.getElementById('myId').textContent));
    assert.equal((await pc.page.textContent('#myId')).replaceAll(' ', ''), RIG_IDS[pc.name]);
    assert.equal((await pc.estado()).ok ?? true, true);
  }
  assert.notEqual(rig.a.display, rig.b.display);
  assert.deepEqual(rig.a.pageErrors.concat(rig.b.pageErrors), []);
});

// Makes a peer connection with a data channel in each page, with the signalling server's ICE
// list (fetched by the page) and the given transport policy; the descriptions pass through the
// test, complete with their candidates. Resolves to the candidate types of the pair each side
// selected and the text that crossed the channel.
async function connectPlainPeers(policy) {
  const iceUrl = `${rig.signal.url}/ice`;
  const make = (page, name) => page.evaluate(async ([url, iceTransportPolicy, me]) => {
    const { iceServers } = await (await fetch(url, { cache: 'no-store' })).json();
    window.rigPeer?.close();
    const pc = new RTCPeerConnection({ iceServers, iceTransportPolicy });
    window.rigPeer = pc;
    window.rigGathered = new Promise((resolve) => {
      pc.addEventListener('icegatheringstatechange', () => pc.iceGatheringState === 'complete' && resolve());
    });
    window.rigConnected = new Promise((resolve, reject) => {
      pc.addEventListener('connectionstatechange', () => {
        if (pc.connectionState === 'connected') resolve();
        if (pc.connectionState === 'failed') reject(new Error('the connection failed'));
      });
    });
    // Each side says who it is on the channel once it opens, whichever side made it.
    window.rigMessage = new Promise((resolve) => {
      window.rigTake = (channel) => {
        channel.addEventListener('message', (e) => resolve(e.data));
        channel.addEventListener('open', () => channel.send(`from ${me}`));
      };
      pc.addEventListener('datachannel', (e) => window.rigTake(e.channel));
    });
    return iceServers.map((s) => s.urls).flat();
  }, [iceUrl, policy, name]);
  const urls = await make(rig.a.page, 'a');
  await make(rig.b.page, 'b');
  assert.deepEqual(urls, [`stun:${RIG_NET.a}:${RIG_NET.turnPort}`, ...rig.turn.urls]);

  const offer = await rig.a.page.evaluate(async () => {
    window.rigTake(window.rigPeer.createDataChannel('rig'));
    await window.rigPeer.setLocalDescription();
    await window.rigGathered;
    return window.rigPeer.localDescription.toJSON();
  });
  const answer = await rig.b.page.evaluate(async (description) => {
    await window.rigPeer.setRemoteDescription(description);
    await window.rigPeer.setLocalDescription();
    await window.rigGathered;
    return window.rigPeer.localDescription.toJSON();
  }, offer);
  await rig.a.page.evaluate((description) => window.rigPeer.setRemoteDescription(description), answer);

  const outcome = (page) => page.evaluate(async () => {
    await window.rigConnected;
    const message = await window.rigMessage;
    const stats = [...(await window.rigPeer.getStats()).values()];
    const transport = stats.find((s) => s.type === 'transport');
    const pair = stats.find((s) => s.id === transport.selectedCandidatePairId);
    const type = (id) => stats.find((s) => s.id === id).candidateType;
    return { message, local: type(pair.localCandidateId), remote: type(pair.remoteCandidateId) };
  });
  const [a, b] = await Promise.all([outcome(rig.a.page), outcome(rig.b.page)]);
  return { a, b };
}

test('a plain peer connection crosses between the pages directly, relay-only through coturn, and through coturn when direct paths are blocked', async (t) => {
  const direct = await connectPlainPeers('all');
  assert.deepEqual([direct.a.message, direct.b.message], ['from b', 'from a']);
  for (const side of [direct.a, direct.b]) assert.ok(side.local !== 'relay' && side.remote !== 'relay', JSON.stringify(direct));

  const relayed = await connectPlainPeers('relay');
  assert.deepEqual(relayed, { a: { message: 'from b', local: 'relay', remote: 'relay' }, b: { message: 'from a', local: 'relay', remote: 'relay' } });

  rig.blockDirectPaths();
  t.after(() => rig.allowDirectPaths());
  const blocked = await connectPlainPeers('all');
  assert.deepEqual([blocked.a.message, blocked.b.message], ['from b', 'from a']);
  for (const side of [blocked.a, blocked.b]) assert.ok(side.local === 'relay' || side.remote === 'relay', JSON.stringify(blocked));
  assert.ok(rig.blockedPackets() > 0, 'the block dropped the direct attempts');

  assert.equal(rig.strayPackets(), 0, 'nothing was sent outside the test\'s own network');
});

test('quitting from the tray closes the app window: the program asks, and the real browser ends', async () => {
  const pc = rig.b;
  const [first] = pc.shimCalls();
  const quit = await pc.wine(path.join(WIN_BUILD, 'standins', 'vts-tray-quit.exe'), [winPath(pc.dir)]);
  assert.equal(quit.code, 0, 'the tray menu was found');
  assert.equal(await pc.exited, 0);
  await waitFor(() => pc.shimCalls().some((c) => c.ended), { what: 'the browser stand-in to end' });
  assert.deepEqual(pc.shimCalls().slice(1).map(({ ended, pid }) => ({ ended, pid })), [{ ended: 'close', pid: first.pid }]);
  await waitFor(() => !runningChromium(pc.profile), { what: 'Chromium to end' });
});
