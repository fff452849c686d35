// The help tab in the page sandbox: the manual fetched once per language, its contents list
// and document, its links kept inside the page, a failed fetch, and the print page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle, startedPage } from './testing/signal-fixture.mjs';

const manual = (lang) => ({
  ok: true,
  lang,
  html: `<h1 id="m">Manual</h1>\n<h2 id="uno">Uno ${lang}</h2>\n<p>Ver <a href="#dos">dos</a> y <a href="https://vantrisupport.net/ayuda">el sitio</a>.</p>\n<h3 id="dos">Dos</h3>\n`,
  toc: [{ id: 'uno', title: `Uno <b>${lang}</b>`, sub: [{ id: 'dos', title: 'Dos' }] }, { id: 'tres', title: 'Tres', sub: [] }],
  version: 'v0.4.2',
  txt: lang === 'en' ? { title: 'User manual', ver: 'Manual for', toc: 'Contents' } : { title: 'Manual de usuario', ver: 'Manual de la', toc: 'Contenido' },
});

async function helpPage(routes = {}) {
  return startedPage({ ready: false, routes: { 'GET /api/manual?lang=es': manual('es'), 'GET /api/manual?lang=en': manual('en'), ...routes } });
}

const fetched = (page) => page.requests.filter((r) => r.path.startsWith('/api/manual')).map((r) => r.path);

test('the manual is fetched once in the page language, and again for the other chip or a new page language', async () => {
  const page = await helpPage();
  page.run("showTab('ayuda')");
  await settle();
  page.run("showTab('conectar'); showTab('ayuda')");
  await settle();
  assert.deepEqual(fetched(page), ['/api/manual?lang=es']);
  assert.deepEqual([page.$('#manTitle').textContent, page.$('#manVer').textContent, page.$('#manTocT').textContent], ['Manual de usuario', 'Manual de la v0.4.2', 'Contenido']);
  assert.deepEqual([page.$('#manEs').classList.contains('on'), page.$('#manEn').classList.contains('on')], [true, false]);
  assert.equal(page.$('#manBody').classList.contains('hide'), false);
  assert.equal(page.$('#manDoc').querySelector('h2').id, 'uno');
  page.$('#manEn').click();
  await settle();
  assert.deepEqual(fetched(page), ['/api/manual?lang=es', '/api/manual?lang=en']);
  assert.equal(page.$('#manTitle').textContent, 'User manual');
  page.run("showTab('conectar'); showTab('ayuda')");
  await settle();
  assert.equal(fetched(page).length, 2, 'the chosen language stays');
  page.run('toggleLang()');
  await settle();
  assert.deepEqual(fetched(page).at(-1), '/api/manual?lang=en');
  page.run('toggleLang()');
  await settle();
  assert.deepEqual(fetched(page).at(-1), '/api/manual?lang=es');
  page.run("printManual()");
  assert.deepEqual(page.ctx.opened, [['/manual/imprimir?lang=es', '_blank']]);
});

test('the contents list: a link per chapter, a numbered list of its sections, titles as text', async () => {
  const page = await helpPage();
  await page.run('loadManual()');
  const toc = page.$('#manToc');
  const chapters = [...toc.children[0].children].map((li) => li.children[0]);
  assert.deepEqual(chapters.map((a) => [a.dataset.id, a.textContent]), [['uno', 'Uno <b>es</b>'], ['tres', 'Tres']]);
  assert.deepEqual([...toc.querySelector('ol').querySelectorAll('a')].map((a) => a.textContent), ['Dos']);
  assert.equal(toc.querySelectorAll('b').length, 0);
});

test('links stay in the page: contents and "#" links scroll to their heading, other addresses open outside', async () => {
  const page = await helpPage();
  await page.run('loadManual()');
  const scrolled = [];
  for (const h of page.$('#manDoc').querySelectorAll('h2, h3')) h.scrollIntoView = (how) => scrolled.push([h.id, how.behavior, how.block]);
  const click = (a) => {
    let prevented = false;
    a.dispatch('click', { preventDefault: () => (prevented = true) });
    return prevented;
  };
  assert.equal(click(page.$('#manToc').querySelectorAll('a')[1]), true);
  assert.equal(click(page.$('#manDoc').querySelectorAll('a')[0]), true);
  assert.deepEqual(scrolled, [['dos', 'smooth', 'start'], ['dos', 'smooth', 'start']]);
  assert.equal(click(page.$('#manDoc').querySelectorAll('a')[1]), true);
  await settle();
  assert.deepEqual(page.posted('/api/abrir'), [{ what: 'url', url: 'https://vantrisupport.net/ayuda' }]);
});

test('a manual that cannot be had shows the program\'s message, or "…", and leaves the contents as they were', async () => {
  const cases = [
    [{ ok: false, msg: 'sin manual' }, 'sin manual'],
    [new Error('down'), '…'],
    [{ error: 'no encontrado' }, '…'],
  ];
  for (const [answer, text] of cases) {
    const page = await helpPage({ 'GET /api/manual?lang=en': answer });
    await page.run("loadManual('es')");
    await page.run("loadManual('en')");
    assert.equal(page.$('#manDoc').textContent, text);
    assert.equal(page.$('#manToc').querySelectorAll('a').length, 3, 'the contents stay');
  }
});

test('a manual on its way is not asked for again; a language switch before any visit asks for nothing', async () => {
  const page = await helpPage();
  page.run("showTab('ayuda'); showTab('conectar'); showTab('ayuda')");
  await settle();
  assert.deepEqual(fetched(page), ['/api/manual?lang=es'], 'shown twice while the first answer is on its way');
  page.run('navRefresh()');
  await settle();
  assert.deepEqual(fetched(page), ['/api/manual?lang=es', '/api/manual?lang=es'], 'the refresh button asks again');
  const unseen = await helpPage();
  unseen.run('toggleLang()');
  await settle();
  assert.deepEqual(fetched(unseen), []);
  unseen.run('printManual()');
  assert.deepEqual(unseen.ctx.opened, [['/manual/imprimir?lang=en', '_blank']], 'printing before any visit: the page language');
});

test('an answer that comes after a newer request is not shown; a failed one is asked for again on the next visit', async () => {
  const waiting = {};
  const later = (lang) => () => new Promise((resolve) => (waiting[lang] = () => resolve(manual(lang))));
  const page = await helpPage({ 'GET /api/manual?lang=es': later('es'), 'GET /api/manual?lang=en': later('en') });
  const es = page.run("loadManual('es')");
  const en = page.run("loadManual('en')");
  await settle();
  waiting.en();
  await en;
  waiting.es();
  await es;
  assert.equal(page.run('MAN.lang'), 'en');
  assert.equal(page.$('#manTitle').textContent, 'User manual');
  assert.deepEqual([page.$('#manEs').classList.contains('on'), page.$('#manEn').classList.contains('on')], [false, true]);

  let down = true;
  const retry = await helpPage({ 'GET /api/manual?lang=es': () => (down ? { ok: false, msg: 'sin manual' } : manual('es')) });
  retry.run("showTab('ayuda')");
  await settle();
  down = false;
  retry.run("showTab('conectar'); showTab('ayuda')");
  await settle();
  assert.deepEqual(fetched(retry), ['/api/manual?lang=es', '/api/manual?lang=es']);
  assert.equal(retry.$('#manTitle').textContent, 'Manual de usuario');
});
