// Pause halts the page's drawing until a key; while the program waits, the page uses next to no
// processor time, where drawing uses it all.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageLoad, shown, untilFigures, untilWaiting, waitFor, withPage } from './support.mjs';

for (const halt of ['Pause', 'Control+NumLock']) {
  test(`${halt} halts the drawing; Shift and Ctrl do not resume it, another key does`, async () => {
    await withPage({}, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      await page.keyboard.press('Space');
      await untilFigures(page, 1000);
      await page.keyboard.press(halt);
      await untilWaiting(page, 'key');
      const halted = await shown(page);
      const given = await page.evaluate(() => window.Module.keyEvents);
      const keys = ['ShiftLeft', 'ControlLeft', 'Insert', 'CapsLock'];
      for (const key of keys) await page.keyboard.press(key);
      // Each went down and up, and the program, given each, waits on.
      await waitFor(page, (least) => window.Module.keyEvents >= least, given + 2 * keys.length);
      assert.equal((await shown(page)).waiting, 'key');
      assert.equal((await shown(page)).figures, halted.figures, 'drew while halted');
      await page.keyboard.press('KeyA');
      await untilFigures(page, halted.figures + 1000);
    });
  });
}

test('the page uses next to no processor while the title and Pause wait', async () => {
  await withPage({}, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    const title = await pageLoad(page, 1);
    await page.keyboard.press('Space');
    await untilFigures(page, 1000);
    const drawing = await pageLoad(page, 1);
    await page.keyboard.press('Pause');
    await untilWaiting(page, 'key');
    const paused = await pageLoad(page, 1.5);
    assert.equal((await shown(page)).waiting, 'key', 'the pause ended by itself');
    // Drawing keeps the page's thread busy; so the measure sees it, and waiting is not that.
    assert.ok(drawing > 0.5, `drawing used ${drawing}`);
    assert.ok(title < 0.05, `the title's pause used ${title}`);
    assert.ok(paused < 0.05, `Pause used ${paused}`);
  });
});
