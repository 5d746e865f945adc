// speed= sets the machine's speed as the program's --speed does: paced, the page draws the
// full-speed run's own figures at about the asked rate, shows them once a display refresh, and
// sleeps in between. Ctrl+F11 and Ctrl+F12 halve and double the speed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  assertCanvasAtFigure, canvasPixels, launch, pageLoad, scratch, serve, shown, untilWaiting,
  waitFor, withPage,
} from './support.mjs';

// The speed= parameters of an address, and the value its notice shows, control characters
// escaped; null for a page that runs, at the speed the title then names.
const kSpeedCases = [
  [['0'], "'0'"], [['100000001'], "'100000001'"], [['4294967297'], "'4294967297'"],
  [['-5'], "'-5'"], [['1751.5'], "'1751.5'"], [['fast'], "'fast'"], [['MAX'], "'MAX'"],
  [[''], "''"], [['5\0junk'], "'5\\x00junk'"], [['\x1b[2J\n'], "'\\e[2J\\n'"],
  // Every value is checked, and the last counts.
  [['5', '0'], "'0'"], [['0', '5'], "'0'"],
  [['1'], null, '1 figure/s'], [['100000000'], null, '100000000 figures/s'],
  [['max'], null, 'full speed'], [['0000000001'], null, '1 figure/s'],
  [['5', '0700'], null, '700 figures/s'],
];

test('a speed= the program would refuse is said on the page, and nothing runs', async () => {
  const browser = await launch();
  const server = await serve();
  const { page } = browser;
  try {
    for (const [speeds, shownValue, title] of kSpeedCases) {
      const query = speeds.map((speed) => `speed=${encodeURIComponent(speed)}`).join('&');
      await page.goto(`${server.url}?clock=12:00:00.50&${query}`);
      const notice = page.locator('#notice');
      if (shownValue === null) {
        await waitFor(page, () => window.Module?.shown?.frames > 0);
        assert.equal(await notice.isVisible(), false, query);
        await waitFor(page, (title) => document.title === title, `Quibel Tanvor \u2014 ${title}`);
        continue;
      }
      await notice.waitFor({ state: 'visible' });
      assert.equal(await page.locator('#notice-text').textContent(),
                   'speed= wants a whole number of figures a second from 1 to 100000000, or max, ' +
                   `not ${shownValue}`, query);
      assert.equal(await page.locator('#again').isVisible(), false);
      assert.equal(await page.evaluate(() => window.Module.shown), undefined, query);
    }
    assert.deepEqual(browser.messages, []);
  } finally {
    await browser.close();
    await server.close();
  }
});

// Counts the page's refreshes from within it, for comparing with the frames it showed; a canvas
// read carries the count. The first refresh that finds the graphics screen keeps what it showed
// then as window.graphicsFrom.
function countRefreshes(page) {
  return page.evaluate(() => {
    window.refreshes = 0;
    window.graphicsFrom = undefined;
    const count = () => {
      ++window.refreshes;
      const shown = window.Module.shown;
      if (window.graphicsFrom === undefined && shown?.screen === 'graphics') {
        window.graphicsFrom = { ...shown };
      }
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
}

test('at speed=700 the page shows the run\'s own figures at that rate, once a refresh, ' +
     'while its thread sleeps', async () => {
  const clock = '12:00:00.50';
  const { folder, remove } = scratch();
  try {
    await withPage({ query: `clock=${clock}&speed=700` }, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      assert.equal(await page.title(), 'Quibel Tanvor \u2014 700 figures/s');
      // Counted from the title on, so that the drawing's start is its first frame, however late
      // a busy machine lets the test look.
      await countRefreshes(page);
      await page.keyboard.press('Space');
      await waitFor(page, () => window.graphicsFrom !== undefined);
      const start = await page.evaluate(() => window.graphicsFrom);
      // About a second into the drawing, and again a second on.
      await waitFor(page, (at) => performance.now() >= at, start.time + 1000);
      const first = await canvasPixels(page);
      const load = await pageLoad(page, 1);
      const second = await canvasPixels(page);

      for (const canvas of [first, second]) {
        assert.equal(canvas.shown.screen, 'graphics');
        await assertCanvasAtFigure(page, folder, clock, canvas, canvas.shown.figures);
      }
      // Wide bounds: they tell paced from unpaced (some two million a second here), not how
      // well the machine keeps time. The speed is one that the sanitized page still keeps up
      // with on a slow two-core machine running the other tests beside it (1751 it did not).
      // A machine too busy to run the page lets the drawing fall behind, and past a point the
      // pace starts afresh rather than race to make the time up: the page tells the time so
      // given up, and the rate is at least three quarters of the speed over the rest.
      const check = (from, to, what) => {
        const span = to.time - from.time;
        const drawn = to.figures - from.figures;
        const givenUp = to.givenUp - from.givenUp;
        assert.ok(drawn * 1000 / span < 700 * 1.25, `${drawn * 1000 / span} figures/s ${what}`);
        assert.ok(drawn * 1000 / (span - givenUp) > 700 * 0.75,
                  `${drawn * 1000 / span} figures/s ${what}, ${givenUp} ms of ${span} given up`);
      };
      check({ ...start, figures: 0 }, first.shown, 'at first');
      check(first.shown, second.shown, 'a second on');
      // Every figure changes the screen, and the page shows it once a refresh at the most (give
      // or take one at either end: a frame may be put on the page just before the refresh's
      // count or just after).
      const frames = second.shown.frames - first.shown.frames;
      const refreshes = second.shown.refreshes - first.shown.refreshes;
      assert.ok(frames <= refreshes + 2, `${frames} frames in ${refreshes} refreshes`);
      assert.ok(frames >= refreshes / 2, `${frames} frames in ${refreshes} refreshes`);
      // Drawing at full speed keeps the thread busy all the time (the pause tests show that).
      // Paced, what keeps it busy is mostly putting sixty frames a second on the page: some 0.15
      // of a processor here, 0.4 with the sanitizers, so the bound leaves room for a slower
      // machine. Processor time, not time in tasks: on a crowded machine a task waits for a
      // processor too, and that waiting is not the page's.
      assert.ok(load.processor < 0.75,
                `the page's thread used ${load.processor} of a processor (busy ${load.busy})`);

      await page.keyboard.press('Escape');
      await waitFor(page, () => window.Module.ended !== undefined);
      assert.deepEqual((await shown(page)).ended, { status: 0 });
    });
  } finally {
    remove();
  }
});

test('Ctrl+F12 doubles the speed and Ctrl+F11 halves it, the title following, even while ' +
     'Pause halts, which they do not end', async () => {
  await withPage({ query: 'speed=250' }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.keyboard.press('Space');
    await waitFor(page, () => window.Module.shown.screen === 'graphics');
    await page.keyboard.press('Control+F12');
    await waitFor(page, () => document.title === 'Quibel Tanvor \u2014 500 figures/s');
    // At the new speed for a second.
    const doubled = await shown(page);
    await waitFor(page, (at) => performance.now() >= at, doubled.time + 1000);
    const later = await shown(page);
    const rateDoubled = (later.figures - doubled.figures) * 1000 / (later.time - doubled.time);
    assert.ok(Math.abs(rateDoubled - 500) < 500 * 0.25, `${rateDoubled} figures/s`);

    // Halted, the speed keys still act, and a key that reached the program would resume it.
    await page.keyboard.press('Pause');
    await untilWaiting(page, 'key');
    const halted = await shown(page);
    const given = await page.evaluate(() => window.Module.keyEvents);
    await page.keyboard.press('Control+F11');
    await page.keyboard.press('Control+F11');
    await waitFor(page,
                  () => document.title === 'Quibel Tanvor \u2014 125 figures/s \u2014 paused');
    // Ctrl and F11 down and up, twice over, and all given to the program.
    await waitFor(page, (least) => window.Module.keyEvents >= least, given + 8);
    assert.equal((await shown(page)).waiting, 'key');
    assert.equal((await shown(page)).figures, halted.figures, 'drew while halted');
    await page.keyboard.press('KeyA');
    await waitFor(page, (least) => window.Module.shown.figures > least, halted.figures);
    await waitFor(page, () => document.title === 'Quibel Tanvor \u2014 125 figures/s');

    await page.keyboard.press('Escape');
    await waitFor(page, () => window.Module.ended !== undefined);
    assert.deepEqual((await shown(page)).ended, { status: 0 });
  });
});
