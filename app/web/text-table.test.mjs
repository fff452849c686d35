// Checks of the text table against itself and against the page: both languages hold every
// key in the same order, the placeholders agree, and every key the markup or the scripts ask
// for exists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appScript, loadPage, readWeb } from './testing/page-sandbox.mjs';

const page = loadPage();
const I18N = JSON.parse(JSON.stringify(page.run('I18N')));
const placeholders = (text) => [...new Set(String(text).match(/\{\d+\}/g) || [])].sort();

// Every key of the page, in table order.
const KEYS = `editKey keyEyeTip newKeyAsk keyEditT keyEditTxt keySave keySaved denNeedPass reqMons uaTitle uaTxt
uaFull uaAud uaGo uaHost monMain monTip monSwitching monFail sUA sUAHint sMons sMonsHint sesTitle sesHint sesView
sesEnd sesHost sesChip sesChip1 sesDup sesMax sesWaiting sesConnecting sesNewChat sesNewHint vtNew vtMin vtKeys
lnTitle lnSub lnHold lnResume lnMerge lnSplit lnMergeAll lnHeld lnConf lnPeerHold lnDup lnMax lnCalls lnAnsHold
lnAnsMerge lnRingBusy lnOffer lnTake lnSesTag lnVoiceHeld lnMerged lnMergeNeed lnConfInfo lnDevs verTip tabConnect
tabCall tabSettings tabHelp viewRefreshed quit thisPc yourId copy tempKey newKey newKeyTip copyBoth copyBothTxt connecting availLbl hostTip
adminNote otherPc peerId peerKey keyPh connect wantCtl connectHint recents noRecents history historyHint noHistory histDate histWho histLength
callTitle callSub callNew callNewTxt callCreate callJoin callJoinBtn callTip inCall code leave myMic callKeep
setGeneral setReceive setCall setAdvanced save log dataFolder print keys clipboard typeTxt sendFile quality fullTip
end cancel volRemote chatPh send updating updatingTxt online offlineSrv unavailable srvTaken srvReplaced reconnect
pillSrvOk pillPortable portTip pillSrvBad pillNoAdmin pillAdmin pillRelay pillNoRelay relayTip noRelayTip tryRelay
sConn sConnAuto sConnRelay sConnHint reqTitle reqWho reqWarn reqCtl reqAudio reqCall reqPicker accept reject
reqLeft pickerCancelled badKeyTry lockedMsg reqCancelled hbLive hbCtl hbAudio hbChat hbFile hbEnd hbScreen
waitAccept waitSecs connectingPeer waitScreen denBadKey denDenied denTimeout denCancelled denBusy denOffline
denLocked denUnavailable badId selfId srvDown ended connFail connFailTurn endedPeer endedLost endedStop ctlOn ctlOff
ctlDenied audOn audOff callOn callOff peerCallOn keysHd kTaskmgr kWin kRun kDesk kAltTab kAltF4 kLock kExplorer
kSettings kPrt kCad clipHd clipSend clipGet clipSent clipGot clipEmpty typeTitle typeHint typeBtn qualHd qAuto
qText qMotion fpsHd noCtlYet fileSending fileRecv fileDone fileSent fileTooBig fileAsk fileNo fileOffer fileWants
fileRisky fileWhere fileNoSession chatSys you callMuted callUnmuted callDeafOn callDeafOff callFull callNotFound
callKicked callBadCode callHost callKick callYou callPeople micErr sName sNameHint sLang sLinks sLinksBtn
sLinksHint linksOk linksFail sAutostart sAutostartHint sUpd sAvail sCtl sAud sQual sFps sSound sNewId sNewIdBtn
sNewIdHint sNewIdAsk sMic sMicTest sProc sServer sServerHint sTest yes no saved srvOk srvBad copied copyFail quitAsk
closedTxt sUninst sUninstBtn sUninstHint uninstOpen uninstFail ringWord micSilent micBlocked micPrivBtn micSoundBtn
micOk ringHint ringTitle ringSub ringTxt audioTitle audioTxt dkDef spkSet micSet micDenied2 micNone micBusy
micFallback micBack micLost devGone spkFallback phNoAnswer phBusy phLimit phOffline phUnavailable phDeclined phFrom
phIncoming phDecline phAnswer phOnlyVoice phMissed phLost phFail phEnded phCalling phRinging phConnecting phActive
dkPeerMuted dkHang dkHangSes dkMax dkMin dkMicOn dkMicOff dkVol dkSpk dkMic dkConnect dkConnectHint spkTest devsHint
sCalls sCallsHint histRecv histGave histCtl histView recon reconTip reconAsk newKeyDone removeRecent updOk updFail
updBusy updAvail updNews updNow updSite updLater updTitle updInstalled updLast updNever updNew updAuto updCheck
updChecking updNowBig sideUpdReady sideUpdChecking sideUpdUpToDate newsTitle noNotes close searching downloading screenBtn scaleHd scaleFit scaleReal resHd
resAdaptive resOriginal resOrigTag resNeedCtl resHint resChanged resBack resFail resNow resAdaptOn pcState`.split(/\s+/);

// Keys filled with values, and the placeholders each must hold.
const FILLED = {
  '{0}': `uaTxt uaHost reqWho hbLive waitAccept chatSys lnOffer peerCallOn phFrom phMissed phNoAnswer phBusy phDeclined
    phCalling phRinging reconAsk sesChip sesMax lnMax lnCalls lnRingBusy callPeople reqLeft waitSecs lockedMsg denLocked
    fileSending fileRecv fileDone fileSent fileAsk fileNo micErr micSilent micFallback spkFallback phEnded newKeyDone
    resChanged resNow updOk updFail updBusy sideUpdReady`,
  '{0} {1}': 'updAvail sesNewChat copyBothTxt',
};

test('both languages hold every key of the page, in the same order', () => {
  assert.deepEqual(Object.keys(I18N), ['es', 'en']);
  assert.deepEqual(Object.keys(I18N.es), KEYS);
  assert.deepEqual(Object.keys(I18N.en), KEYS);
});

test('every entry is a text, except the peer-connection states, which both languages name', () => {
  for (const lang of ['es', 'en']) {
    for (const [key, value] of Object.entries(I18N[lang])) {
      if (key === 'pcState') continue;
      assert.equal(typeof value, 'string', `${lang}.${key}`);
      assert.ok(value.trim().length > 0, `${lang}.${key} is empty`);
    }
    assert.deepEqual(Object.keys(I18N[lang].pcState), ['new', 'connecting', 'connected', 'disconnected', 'failed', 'closed']);
  }
});

test('placeholders agree between the languages and with what fills them', () => {
  const filled = new Map();
  for (const [marks, keys] of Object.entries(FILLED)) for (const key of keys.split(/\s+/)) filled.set(key, marks.split(' '));
  for (const key of KEYS.filter((k) => k !== 'pcState')) {
    const es = placeholders(I18N.es[key]);
    assert.deepEqual(placeholders(I18N.en[key]), es, `placeholders of ${key}`);
    assert.deepEqual(es, filled.get(key) || [], `${key} is filled with ${JSON.stringify(filled.get(key) || [])}`);
  }
});

test('only the update notices carry markup; the program is named Vantri Support', () => {
  const markup = new Set(['updOk', 'updFail', 'updBusy', 'updAvail']);
  for (const lang of ['es', 'en']) {
    for (const key of KEYS.filter((k) => k !== 'pcState')) {
      assert.equal(/<[a-z/]/i.test(I18N[lang][key]), markup.has(key), `${lang}.${key}`);
      if (/vantri/i.test(I18N[lang][key])) assert.match(I18N[lang][key], /Vantri Support/, `${lang}.${key}`);
    }
  }
});

test('every key the markup and the scripts ask for exists', () => {
  const html = readWeb('index.html');
  const used = new Set();
  for (const m of html.matchAll(/data-i[pt]?="([^"]+)"/g)) used.add(m[1]);
  for (const script of [appScript(), readWeb('i18n.js')]) {
    for (const m of script.matchAll(/\bt(?:Html)?\('([^']+)'/g)) used.add(m[1]);
  }
  assert.ok(used.size > 100, `found ${used.size} keys`);
  for (const key of used) assert.ok(key in I18N.es, `the page asks for the missing key ${key}`);
});

// A text picked by the language in the scripts would skip the table and its checks above.
test('the scripts show no text past the table: byLang picks nothing but a locale', () => {
  const picks = [...appScript().matchAll(/(?<!function )\bbyLang\(([^)]*)\)/g)].map((m) => m[1]);
  const locales = /^'[a-z]{2}-[A-Z]{2}', '[a-z]{2}-[A-Z]{2}'$/;
  assert.deepEqual(picks.filter((args) => !locales.test(args)), []);
});

test('LANG is declared once, by the text table, and both scripts load into one page', () => {
  const declarations = [readWeb('i18n.js'), appScript()].map((s) => (s.match(/\b(?:let|const|var)\s+LANG\b/g) || []).length);
  assert.deepEqual(declarations, [1, 0]);
  assert.equal(page.run('LANG'), 'es');
});
