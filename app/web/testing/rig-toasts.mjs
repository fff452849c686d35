// Toasts of a two-PC scenario's page: each is replaced by the next within seconds, so a test
// records them as they come instead of looking for one at a given moment.

// Records every toast the page shows, in order, in window.rigToasts.
export async function watchToasts(page) {
  await page.evaluate(() => {
    window.rigToasts = [];
    const box = document.getElementById('toast');
    new MutationObserver(() => {
      if (!box.classList.contains('hide') && window.rigToasts.at(-1) !== box.textContent) window.rigToasts.push(box.textContent);
    }).observe(box, { childList: true, characterData: true, subtree: true, attributes: true });
  });
}
