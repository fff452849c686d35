// Answers of the program's update route (GET and POST /api/update, and the "actualizacion" of
// GET /api/estado) as the updater gives them, for the tests of the update screens: each status
// holds the fifteen keys in the program's order, with the updater's own messages.
export const SUPPORT_PAGE = 'https://vantrisupport.com/support/';

// The notes of the feed, light Markdown; one of them carries markup that must stay text.
export const CHANGES = [
  {
    version: '0.4.5',
    date: '2025-03-20',
    md: '**Llamadas** más claras\n- Menos eco con bocinas\n  - Sin cortes al cambiar de red\nVer <img src=x onerror="document.title=\'pwned\'"> y **todo**',
  },
  { version: '0.4.4', date: '2025-03-02', md: '- Arreglo del portapapeles' },
];

export const LATEST = {
  version: '0.4.5',
  date: '2025-03-20',
  url: 'https://vantrisupport.com/descargas/VantriSupport_v0.4.5.zip',
  size: 4187332,
  sha256: '9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08',
  page: 'https://vantrisupport.com/support/0.4.5',
  changes: CHANGES,
  signed: true,
};

// A status as GET /api/update answers it; `over` replaces keys in place.
export function updateStatus(over = {}) {
  return {
    current: '0.4.3', phase: 'idle', pct: 0, msg: '', auto: true, last_check: 0, available: false, latest: null,
    dismissed: null, can_install: false, portable: true, busy: [], waiting: false, result: null, page: SUPPORT_PAGE,
    ...over,
  };
}

const CHECKED_AT = 1742486400.3521;           // 2025-03-20 16:00:00.35 UTC

export const UPDATES = {
  idle: updateStatus(),
  checking: updateStatus({ phase: 'checking', msg: 'Buscando actualizaciones…' }),
  uptodate: updateStatus({ phase: 'uptodate', msg: 'Ya tienes la versión más reciente.', last_check: CHECKED_AT }),
  error: updateStatus({ phase: 'error', msg: 'No se pudo buscar actualizaciones: HTTP Error 404' }),
  available: updateStatus({ phase: 'available', msg: 'Hay una versión nueva: v0.4.5', last_check: CHECKED_AT, available: true, latest: LATEST, can_install: true }),
  unsigned: updateStatus({ phase: 'available', msg: 'Hay una versión nueva: v0.4.5', last_check: CHECKED_AT, available: true, latest: { ...LATEST, signed: false } }),
  dismissed: updateStatus({ phase: 'available', msg: 'Hay una versión nueva: v0.4.5', last_check: CHECKED_AT, available: true, latest: LATEST, dismissed: '0.4.5', can_install: true }),
  downloading: updateStatus({ phase: 'downloading', pct: 42, msg: 'Descargando…', last_check: CHECKED_AT, available: true, latest: LATEST, can_install: true, waiting: true }),
  verifying: updateStatus({ phase: 'verifying', pct: 100, msg: 'Comprobando la firma y el archivo…', last_check: CHECKED_AT, available: true, latest: LATEST, can_install: true, waiting: true }),
  waiting: updateStatus({ phase: 'waiting', pct: 100, msg: 'Lista para instalar: esperando a que termine «la sesión de soporte»…', last_check: CHECKED_AT, available: true, latest: LATEST, can_install: true, busy: ['la sesión de soporte'], waiting: true }),
  installing: updateStatus({ phase: 'installing', pct: 100, msg: 'Instalando: Vantri Support se cerrará y volverá a abrir en unos segundos…', last_check: CHECKED_AT, available: true, latest: LATEST, can_install: true, waiting: true }),
  installed: updateStatus({ current: '0.4.5', result: { ok: true, version: '0.4.5', from: '0.4.3' } }),
  failed: updateStatus({ result: { ok: false, version: '0.4.5', from: '0.4.3', error: 'no se pudo reemplazar <VantriSupport.exe>' } }),
};

// The answer of POST /api/update {"action": "install"} when it starts: the status merged with ok.
export const INSTALL_STARTED = { ...UPDATES.downloading, pct: 0, ok: true };
// ... and when a session runs.
export const INSTALL_REFUSED = {
  ...UPDATES.available, busy: true, ok: false,
  msg: 'Primero termina la sesión de soporte (una actualización la cortaría).',
};
