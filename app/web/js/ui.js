// Feedback on the page: the toast, the general modal, the request chime and the header's
// height under which the bars stick.

let MODAL_CLOSE = null;                       // run when the general modal closes

let toastTimer = null;
function toast(text, ms = 3600) {
  const box = $('#toast');
  box.textContent = text;
  box.classList.remove('hide');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => box.classList.add('hide'), ms);
}

// Opens the general modal with markup (built with esc() for anything from outside) or a node.
function modal(content, onClose) {
  const box = $('#modalBox');
  if (typeof content === 'string') box.innerHTML = content;
  else box.replaceChildren(content);
  $('#modal').classList.add('on');
  MODAL_CLOSE = onClose || null;
}

function closeModal() {
  $('#modal').classList.remove('on');
  const onClose = MODAL_CLOSE;
  MODAL_CLOSE = null;
  if (onClose) onClose();
}

// The chime of an incoming request.
function beep() {
  try {
    const ac = new AudioContext();
    const osc = ac.createOscillator();
    const gain = ac.createGain();
    const t0 = ac.currentTime;
    osc.type = 'sine';
    [[880, 0], [1175, 0.16], [880, 0.32], [1175, 0.48]].forEach(([hz, at]) => osc.frequency.setValueAtTime(hz, t0 + at));
    gain.gain.setValueAtTime(0.0001, t0);
    gain.gain.exponentialRampToValueAtTime(0.25, t0 + 0.03);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.7);
    osc.connect(gain).connect(ac.destination);
    osc.start(t0);
    osc.stop(t0 + 0.72);
    osc.onended = () => ac.close().catch(() => {});
  } catch {}
}

// The header's height, under which the bars stick.
function setHH() {
  const header = $('#top');
  const height = header ? header.getBoundingClientRect().height : 70;
  document.documentElement.style.setProperty('--hh', height + 'px');
}
