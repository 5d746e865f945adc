// Pause halts the page's drawing until a key, and the tab's title says so meanwhile; while the
// program waits, the page uses next to no processor time, where drawing uses it all.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageLoad, shown, untilFigures, untilWaiting, waitFor, withPage } from './support.mjs';

for (const halt of ['Pause', 'Control+NumLock']) {
  test(`${halt} halts the drawing; Shift and Ctrl do not resume it, another key does`, async () => {
    await withPage({}, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      await page.keyboard.press('Space');
      await untilFigures(page, 1000);
      const drawing = 'Quibel Tanvor \u2014 full speed';
      assert.equal(await page.title(), drawing);
      await page.keyboard.press(halt);
      await untilWaiting(page, 'key');
      await waitFor(page, (title) => document.title === title, `${drawing} \u2014 paused`);
      const halted = await shown(page);
      const given = await page.evaluate(() => window.Module.keyEvents);
      const keys = ['ShiftLeft', 'ControlLeft', 'Insert', 'CapsLock'];
      for (const key of keys) await page.keyboard.press(key);
      // Each went down and up, and the program, given each, waits on.
      await waitFor(page, (least) => window.Module.keyEvents >= least, given + 2 * keys.length);
      assert.equal((await shown(page)).waiting, 'key');
      assert.equal((await shown(page)).figures, halted.figures, 'drew while halted');
      assert.equal(await page.title(), `${drawing} \u2014 paused`);
      await page.keyboard.press('KeyA');
      await untilFigures(page, halted.figures + 1000);
      assert.equal(await page.title(), drawing);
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
    assert.ok(drawing.busy > 0.5, `drawing kept the page busy ${drawing.busy} of the time`);
    assert.ok(title.processor < 0.05, `the title's pause used ${title.processor}`);
    assert.ok(paused.processor < 0.05, `Pause used ${paused.processor}`);
  });
});

// A hidden tab gets no animation frames. Headless Chromium gives none to a minimized window
// either (though its page still says it is visible), which stands in for the hidden tab here.
test('without animation frames the drawing stops; back, it goes on at its pace, nothing made up',
     async () => {
  const speed = 1000;
  await withPage({ query: `speed=${speed}` }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.keyboard.press('Space');
    await untilFigures(page, 200);
    const session = await page.context().newCDPSession(page);
    const { windowId } = await session.send('Browser.getWindowForTarget');
    const windowState = (state) =>
      session.send('Browser.setWindowBounds', { windowId, bounds: { windowState: state } });
    await windowState('minimized');
    const away = await shown(page);
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const stayed = await shown(page);
    // What was due before the next frame is drawn, then nothing.
    assert.ok(stayed.figures - away.figures < speed / 4,
              `drew ${stayed.figures - away.figures} figures away`);
    await windowState('normal');
    await untilFigures(page, stayed.figures + 1);
    const back = await shown(page);
    await untilFigures(page, back.figures + speed / 2);
    const later = await shown(page);
    // Two seconds away at this pace would be 2000 figures to make up.
    const expected = (later.time - back.time) / 1000 * speed;
    assert.ok(later.figures - back.figures < expected + speed / 10,
              `${later.figures - back.figures} figures in ${later.time - back.time} ms`);
    await session.detach();
  });
});
