// The title screen in the page: its cells grey on black, and the keys that end its pause.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  canvasPixels, graphicsShownAt, pauseEnd, shown, untilWaiting, watchGraphics, withPage,
} from './support.mjs';

const kGrey = 0xaaaaaa;
const kTitle = [
  { row: 8, column: 26, text: 'Q U I B E L     T A N V O R' },
  { row: 10, column: 34, text: 'Varn Oskel' },
  { row: 11, column: 37, text: '1995' },
];

test('the title cells are grey on black, each letter lit, nothing outside them', async () => {
  await withPage({}, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    assert.equal((await shown(page)).screen, 'text');
    // The canvas holds the text screen one pixel a pixel at this size; cells are a 25th of its
    // height and an 80th of its width, whatever the font's cell.
    const { width, height, pixels } = await canvasPixels(page);
    const cellWidth = width / 80;
    const cellHeight = height / 25;
    assert.ok(Number.isInteger(cellWidth) && Number.isInteger(cellHeight), `${width}x${height}`);
    const allowed = new Set();
    for (const { row, column, text } of kTitle) {
      [...text].forEach((letter, i) => {
        let lit = 0;
        for (let y = (row - 1) * cellHeight; y < row * cellHeight; ++y) {
          for (let x = (column - 1 + i) * cellWidth; x < (column + i) * cellWidth; ++x) {
            allowed.add(y * width + x);
            lit += pixels[y * width + x] === kGrey;
          }
        }
        if (letter !== ' ') assert.ok(lit > 10, `'${letter}' at ${row},${column + i} not lit`);
      });
    }
    pixels.forEach((pixel, i) => {
      if (pixel === 0) return;
      assert.equal(pixel, kGrey, `pixel ${i % width},${Math.floor(i / width)} not grey`);
      assert.ok(allowed.has(i), `lit outside the title at ${i % width},${Math.floor(i / width)}`);
    });
  });
});

// Any key going down ends the pause at once, Shift, Ctrl, Alt and the lock keys included.
for (const key of ['Space', 'KeyQ', 'F1', 'ShiftLeft', 'ControlRight', 'AltLeft', 'CapsLock']) {
  test(`${key} ends the title's pause at once`, async () => {
    await withPage({}, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      const title = await shown(page);
      const graphicsAt = await watchGraphics(page);
      await page.keyboard.press(key);
      const graphics = await graphicsAt();
      // Left alone, the title stays until its pause's own end: the key ended it before.
      const pauseEnds = await pauseEnd(page);
      assert.ok(graphics < pauseEnds - 1,
                `graphics ${graphics - title.time} ms after the title, ` +
                `${graphics - pauseEnds} ms after the pause's own end`);
    });
  });
}

test('without a key the title stays about two seconds', async () => {
  await withPage({}, async ({ page }) => {
    const title = await shown(page);
    await untilWaiting(page, 'key or tick');
    const deadline = await pauseEnd(page);
    const graphics = await graphicsShownAt(page);
    // The pause waits until the 36th tick ahead, 35 to 36 ticks of 54.9 ms from its start, which
    // comes before the title's first frame: a loaded machine shows that frame late, so from it
    // the deadline may come sooner, never later. The graphics never come before the deadline.
    const ahead = deadline - title.time;
    assert.ok(ahead >= 1500 && ahead <= 1980, `the pause ends ${ahead} ms after the title shows`);
    assert.ok(graphics >= deadline - 1, `graphics ${deadline - graphics} ms before the pause ends`);
    assert.ok(graphics - title.time < 2600, `the title stayed ${graphics - title.time} ms`);
  });
});
