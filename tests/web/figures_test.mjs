// The page draws the program's own figures: with the clock fixed, the canvas equals the render
// tool's picture for the same clock at the figure the run has reached.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  canvasPixels, pngPixels, render, scratch, shown, untilFigures, untilWaiting, waitFor, withPage,
} from './support.mjs';

// The render tool's picture after figure `figures` for `clock`.
async function renderedPicture(page, folder, clock, figures) {
  const file = join(folder, `${figures}.png`);
  render(['--clock', clock, '--figures', String(figures), '--out', file]);
  return pngPixels(page, file);
}

// The canvas, halted by Pause, against the run's own figures. The halt comes between two steps,
// so the canvas is the picture after the figures counted, or, when it came between the sides of
// a rectangle, that picture with some sides of the next figure: every pixel then is the one
// after the count or the one after the next figure, and some are the former only.
async function checkHaltedCanvas(page, folder, clock) {
  await page.keyboard.press('Pause');
  await untilWaiting(page, 'key');
  const { figures, screen } = await shown(page);
  assert.equal(screen, 'graphics');
  const canvas = await canvasPixels(page);
  assert.equal(canvas.width, 640, 'the canvas is not the screen one to one');
  assert.equal(canvas.height, 480, 'the canvas is not the screen one to one');
  const after = await renderedPicture(page, folder, clock, figures);
  let differ = 0;
  canvas.pixels.forEach((pixel, i) => { differ += pixel !== after.pixels[i]; });
  if (differ === 0) return figures;
  const next = await renderedPicture(page, folder, clock, figures + 1);
  let fromNext = 0;
  canvas.pixels.forEach((pixel, i) => {
    if (pixel === after.pixels[i]) return;
    assert.equal(pixel, next.pixels[i],
                 `pixel ${i % 640},${Math.floor(i / 640)} is neither figure ${figures}'s nor the next's`);
    ++fromNext;
  });
  let nextOnly = 0;
  next.pixels.forEach((pixel, i) => { nextOnly += pixel !== canvas.pixels[i]; });
  assert.ok(fromNext > 0 && nextOnly > 0, 'the canvas is a whole figure on from its count');
  return figures;
}

for (const clock of ['12:00:00.50', '00:00:00.00']) {
  test(`with clock=${clock} the halted canvas is the render tool's picture, twice`, async () => {
    const { folder, remove } = scratch();
    try {
      await withPage({ query: `clock=${clock}` }, async ({ page }) => {
        await untilWaiting(page, 'key or tick');
        await page.keyboard.press('Space');
        await untilFigures(page, 5000);
        const first = await checkHaltedCanvas(page, folder, clock);
        // A key resumes the drawing; further on, the figures are still the same ones.
        await page.keyboard.press('KeyX');
        await untilFigures(page, first + 20000);
        const second = await checkHaltedCanvas(page, folder, clock);
        assert.ok(second > first);
      });
    } finally {
      remove();
    }
  });
}

test('Escape typed during the title ends the run right after the first rectangle', async () => {
  const clock = '12:00:00.50';
  // The render tool with Escape queued lists the figures to the end.
  const listed = render(['--clock', clock, '--figures', '100', '--keys', '\x1b', '--list'])
                     .trim().split('\n');
  assert.equal(listed.at(-1), 'end');
  const figures = listed.filter((line) => /^(circle|rectangle) /.test(line));
  assert.ok(figures.at(-1).startsWith('rectangle '));
  assert.equal(figures.filter((line) => line.startsWith('rectangle ')).length, 1);

  await withPage({ query: `clock=${clock}` }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.keyboard.press('Escape');
    await waitFor(page, () => window.Module.ended !== undefined);
    const end = await shown(page);
    assert.deepEqual(end.ended, { status: 0 });
    assert.equal(end.figures, figures.length);
    assert.equal(end.screen, 'text');
    assert.equal(end.waiting, null);
  });
});
