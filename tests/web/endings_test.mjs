// How a run in the page ends: Escape after the next rectangle, Ctrl+Break's prompt and a key, and
// what the page offers then.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { canvasPixels, shown, untilFigures, untilWaiting, waitFor, withPage } from './support.mjs';

const kGrey = 0xaaaaaa;

// The cells `text` was printed in on `row` (from 1) of the graphics screen's text grid (8 x 16
// cells): each all grey on black, lit where `text` has a character and black where a blank.
function assertPrinted(canvas, row, text) {
  [...text].forEach((character, column) => {
    let lit = 0;
    for (let y = (row - 1) * 16; y < row * 16; ++y) {
      for (let x = column * 8; x < (column + 1) * 8; ++x) {
        const pixel = canvas.pixels[y * canvas.width + x];
        assert.ok(pixel === 0 || pixel === kGrey, `'${character}' at ${x},${y}: ${pixel.toString(16)}`);
        lit += pixel === kGrey;
      }
    }
    if (character === ' ') assert.equal(lit, 0, `blank cell ${row},${column + 1} lit`);
    else assert.ok(lit > 8, `'${character}' at ${row},${column + 1} not lit`);
  });
}

// Ctrl+Break from Ctrl with Pause (reported as "Pause", or "Cancel" by some browsers) and Ctrl
// with Scroll Lock.
const breaks = {
  'Control+Pause': (page) => page.keyboard.press('Control+Pause'),
  'Control+ScrollLock': (page) => page.keyboard.press('Control+ScrollLock'),
  'Control+Cancel': (page) =>
    page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) {
        window.dispatchEvent(new KeyboardEvent(type, { code: 'Cancel', key: 'Cancel', ctrlKey: true }));
      }
    }),
};

for (const [name, press] of Object.entries(breaks)) {
  test(`${name} prints *Break* and the prompt over the figures, and a key ends the run`, async () => {
    await withPage({ query: 'clock=12:00:00.50' }, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      await page.keyboard.press('Space');
      await untilFigures(page, 2000);
      await press(page);
      // The prompt's short delay, then the wait for a key.
      await untilWaiting(page, 'key');
      const halted = await shown(page);
      const canvas = await canvasPixels(page);
      // The break's messages on the first two rows of the graphics screen's text, over the
      // figures.
      assertPrinted(canvas, 1, '*Break*');
      assertPrinted(canvas, 2, 'Hit any key to return to system');
      assert.equal(halted.ended, null);
      await page.keyboard.press('KeyY');
      await waitFor(page, () => window.Module.ended !== undefined);
      const end = await shown(page);
      assert.deepEqual(end.ended, { status: 0 });
      assert.equal(end.figures, halted.figures, 'drew on after the break');
      assert.equal(end.screen, 'text');
    });
  });
}

test('Escape while drawing ends after a rectangle; the page offers to run again', async () => {
  await withPage({}, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.keyboard.press('Space');
    await untilFigures(page, 1000);
    await page.keyboard.press('Escape');
    await waitFor(page, () => window.Module.ended !== undefined);
    const end = await shown(page);
    assert.deepEqual(end.ended, { status: 0 });
    // Given back the start-up text screen: blank, the cursor at its top left.
    assert.equal(end.screen, 'text');
    const canvas = await canvasPixels(page);
    const cellWidth = canvas.width / 80;
    const cellHeight = canvas.height / 25;
    let cursor = 0;
    let stray = null;
    canvas.pixels.forEach((pixel, i) => {
      const x = i % canvas.width;
      const y = Math.floor(i / canvas.width);
      const inFirstCell = x < cellWidth && y < cellHeight;
      if (pixel !== 0 && !(inFirstCell && pixel === kGrey)) stray ??= `${x},${y}`;
      cursor += pixel === kGrey;
    });
    assert.equal(stray, null, 'lit beside the cursor');
    assert.ok(cursor > 0, 'no cursor');

    const notice = page.locator('#notice');
    assert.equal(await notice.isVisible(), true);
    assert.match(await notice.textContent(), /The run has ended/);
    // Running again starts from the title.
    await page.locator('#again').click();
    await waitFor(page, () => window.Module?.shown?.frames > 0 && window.Module.ended === undefined);
    assert.equal((await shown(page)).screen, 'text');
    await untilWaiting(page, 'key or tick');
    assert.equal(await notice.isVisible(), false);
  });
});
