// The page draws the program's own figures: with the clock fixed, the canvas equals the render
// tool's picture for the same clock at the figure the run has reached.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  assertCanvasAtFigure, canvasPixels, render, scratch, shown, untilFigures, untilWaiting, waitFor,
  withPage,
} from './support.mjs';

// The canvas, halted by Pause, against the run's own figures.
async function checkHaltedCanvas(page, folder, clock) {
  await page.keyboard.press('Pause');
  await untilWaiting(page, 'key');
  const { figures, screen } = await shown(page);
  assert.equal(screen, 'graphics');
  await assertCanvasAtFigure(page, folder, clock, await canvasPixels(page), figures);
  return figures;
}

// The program's build the page loaded, and the one it should have for this browser: the build
// for browsers that suspend WebAssembly themselves where the browser can, else the other.
function programs(page) {
  return page.evaluate(() => ({
    loaded: document.querySelector('script[src]').src.split('/').pop(),
    expected: typeof WebAssembly.Suspending === 'function' &&
              typeof WebAssembly.promising === 'function' ? 'quibel-tanvor-jspi.js'
                                                          : 'quibel-tanvor.js',
  }));
}

// Without the browser's own suspending of WebAssembly (as in browsers that lack it), the page
// runs the program's other build, whose waits put its stack aside themselves.
const withoutSuspending = () => {
  delete WebAssembly.Suspending;
  delete WebAssembly.promising;
};

for (const [clock, init] of [['12:00:00.50'], ['00:00:00.00'], ['12:00:00.50', withoutSuspending]]) {
  const how = init ? ', without the browser suspending WebAssembly' : '';
  test(`with clock=${clock}${how} the halted canvas is the render tool's picture, twice`,
       async () => {
    const { folder, remove } = scratch();
    try {
      await withPage({ query: `clock=${clock}`, init }, async ({ page }) => {
        const { loaded, expected } = await programs(page);
        assert.equal(loaded, expected);
        if (init) assert.equal(loaded, 'quibel-tanvor.js');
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

// Where the canvas holds the screen enlarged (here twice over, in a 1920 x 1080 window), each
// frame enlarges only what changed: paced, little does, and the canvas is still the picture.
test('enlarged on the canvas, a paced run\'s halted canvas is the render tool\'s picture',
     async () => {
  const clock = '12:00:00.50';
  const { folder, remove } = scratch();
  try {
    await withPage({ width: 1920, height: 1080, query: `clock=${clock}&speed=700` },
                   async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      await page.keyboard.press('Space');
      await untilFigures(page, 300);
      await page.keyboard.press('Pause');
      await untilWaiting(page, 'key');
      const { figures } = await shown(page);
      const enlarged = await canvasPixels(page);
      assert.deepEqual([enlarged.width, enlarged.height], [1280, 960]);
      const pixels = new Uint32Array(640 * 480);
      for (let i = 0; i < pixels.length; ++i) {
        const x = i % 640, y = Math.floor(i / 640);
        pixels[i] = enlarged.pixels[2 * y * 1280 + 2 * x];
        for (const [dx, dy] of [[1, 0], [0, 1], [1, 1]]) {
          assert.equal(enlarged.pixels[(2 * y + dy) * 1280 + 2 * x + dx], pixels[i],
                       `uneven block at ${x},${y}`);
        }
      }
      await assertCanvasAtFigure(page, folder, clock, { width: 640, height: 480, pixels }, figures);
    });
  } finally {
    remove();
  }
});
