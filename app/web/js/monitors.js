// The host PC's monitors as the program lists them (index, place, size, primary, name), and
// the rules that tell which of them a captured picture shows.

// The program's monitor list, or an empty list when it cannot be read. A monitor's index is
// its place in the list.
async function monitorList() {
  try {
    const list = await get('/api/monitores');
    if (!Array.isArray(list)) return [];
    return list.filter((m) => m && typeof m === 'object').map((m, i) => ({ ...m, i }));
  } catch {
    return [];
  }
}

// The monitors the technician may see: those named, or all when none is named or the names
// match none.
function allowedMonitors(all, names) {
  const chosen = Array.isArray(names) && names.length ? all.filter((m) => names.includes(m.name)) : [];
  return chosen.length ? chosen : all;
}

// The primary monitor among some, else the first; -1 for none. Indexes are positions in `all`.
function primaryOf(all, indexes) {
  if (!indexes.length) return -1;
  return indexes.find((i) => all[i].primary === true) ?? indexes[0];
}

// Which monitor a picture of width × height is: the only one; else the one of that size (the
// primary among several); else the one of that shape within 0.02 (again the primary first);
// else the primary, else the first. 0 when the list is empty.
function monitorForSize(all, width, height) {
  if (all.length <= 1) return 0;
  const indexes = all.map((_, i) => i);
  const sized = indexes.filter((i) => all[i].w === width && all[i].h === height);
  if (sized.length) return primaryOf(all, sized);
  const aspect = width > 0 && height > 0 ? width / height : 16 / 9;
  const shaped = indexes.filter((i) => all[i].h > 0 && Math.abs(all[i].w / all[i].h - aspect) < 0.02);
  if (shaped.length) return primaryOf(all, shaped);
  return primaryOf(all, indexes);
}

// Reads the monitor list and matches a captured track against it: { list, index }.
async function matchMonitor(track) {
  const list = await monitorList();
  const settings = (track && typeof track.getSettings === 'function' && track.getSettings()) || {};
  return { list, index: monitorForSize(list, Number(settings.width) || 0, Number(settings.height) || 0) };
}

// The monitor a capture's label names ("screen:K..." is DISPLAY<K+1>), or -1.
function monFromLabel(label, all) {
  const m = /screen:(\d+)/.exec(String(label ?? ''));
  if (!m) return -1;
  const name = 'DISPLAY' + (Number(m[1]) + 1);
  return all.findIndex((mon) => mon.name === name);
}

// A monitor as the host bar offers it: its number, size and a star for the primary one.
function hostMonLabel(m) {
  return `${Number(m.i) + 1} · ${m.w}×${m.h}${m.primary ? ' ★' : ''}`;
}
