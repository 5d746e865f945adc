// The page on a phone, driven by touch alone: a tap is a key, the on-screen controls are the
// keyboard's keys, and in portrait the picture fills the width at the top.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  assertCanvasAtFigure, canvasPixels, pauseEnd, render, scratch, shown, untilFigures,
  untilWaiting, waitFor, watchGraphics, withPage,
} from './support.mjs';

const kPhone = { width: 390, height: 844, scale: 3, phone: true };
const kClock = '12:00:00.50';

// The figures the render tool lists for `clock` up to figure `figures`, as 'circle' or
// 'rectangle', and whether the run ended there.
function listedFigures(clock, figures, keys = []) {
  const lines = render(['--clock', clock, '--figures', String(figures), ...keys, '--list'])
                    .trim().split('\n');
  return {
    kinds: lines.filter((line) => /^(circle|rectangle) /.test(line)).map((line) => line.split(' ')[0]),
    ended: lines.at(-1) === 'end',
  };
}

// Taps a control as a visitor does. While drawing, the controls come with a tap on the picture
// and go a few seconds after it: a tap brings them just before, however slow the machine.
async function tapControl(page, id) {
  if (await page.evaluate(() => document.body.classList.contains('drawing'))) {
    await page.locator('#screen').tap();
  }
  await page.locator(`#${id}`).tap();
}

// Upright, the picture fills the width at the top with the line and the controls below it;
// sideways it is centred between bars at the full height, as on a desktop, the controls over its
// foot. Nothing scrolls either way.
for (const [layout, device, expected, panelBelow] of [
  ['upright', kPhone, { x: 0, y: 0, width: 390, height: 292.5 }, true],
  ['sideways', { ...kPhone, width: 844, height: 390 }, { x: 162, y: 0, width: 520, height: 390 }, false],
]) {
  test(`on a phone held ${layout} the picture is ${expected.width}x${expected.height} at ` +
       `${expected.x},${expected.y} and nothing scrolls`, async () => {
    await withPage({ ...device }, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      const picture = await page.locator('#screen').boundingBox();
      // Within a screen pixel: a third of a CSS pixel.
      for (const side of ['x', 'y', 'width', 'height']) {
        assert.ok(Math.abs(picture[side] - expected[side]) < 0.34,
                  `${side} ${picture[side]}, not ${expected[side]}`);
      }
      const panel = await page.locator('#panel').boundingBox();
      assert.equal(panel.y >= picture.y + picture.height, panelBelow, 'the controls\' place');
      assert.ok(panel.y + panel.height <= device.height, 'the controls go past the screen');
      const extent = await page.evaluate(() => ({
        width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
      }));
      assert.deepEqual(extent, { width: device.width, height: device.height });
    });
  });
}

test('turned sideways and back while drawing, the picture follows', async () => {
  await withPage({ ...kPhone }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.locator('#screen').tap();
    await untilFigures(page, 1000);
    const placedAt = (expected) => waitFor(page, (expected) => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return ['x', 'y', 'width', 'height'].every((side) => Math.abs(box[side] - expected[side]) < 0.34);
    }, expected);
    await page.setViewportSize({ width: 844, height: 390 });
    await placedAt({ x: 162, y: 0, width: 520, height: 390 });
    await page.setViewportSize({ width: 390, height: 844 });
    await placedAt({ x: 0, y: 0, width: 390, height: 292.5 });
    assert.equal((await shown(page)).ended, null);
  });
});

test('the line shows with the title and goes while drawing, until the next touch', async () => {
  await withPage({ ...kPhone }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    const about = page.locator('#about');
    assert.equal(await about.isVisible(), true);
    assert.match(await about.innerText(), /^Quibel Tanvor\b[^]*\bA 1995 PC demo, ported\./);
    // A phone is told of taps and buttons, not of keys.
    assert.equal(await page.locator('#about .touch').isVisible(), true);
    assert.equal(await page.locator('#about .keys').isVisible(), false);
    await page.locator('#screen').tap();
    await untilFigures(page, 1000);
    await about.waitFor({ state: 'hidden' });
    assert.equal(await page.locator('#escape').isVisible(), false);
    await page.locator('#screen').tap();
    await about.waitFor({ state: 'visible' });
    await page.locator('#escape').waitFor({ state: 'visible' });
  });
});

test('a tap ends the title at once, Pause halts at the run\'s own figures, a tap goes on, ' +
     'Esc ends after a rectangle, and "Run it again" starts anew', async () => {
  const { folder, remove } = scratch();
  try {
    // Paced, so that the render tool's list of the figures up to the end stays short.
    await withPage({ query: `clock=${kClock}&speed=5000`, ...kPhone }, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      const title = await shown(page);
      const graphicsAt = await watchGraphics(page);
      await page.locator('#screen').tap();
      const graphics = await graphicsAt();
      // Left alone, the title stays until its pause's own end: the tap ended it before.
      const pauseEnds = await pauseEnd(page);
      assert.ok(graphics < pauseEnds - 1,
                `graphics ${graphics - title.time} ms after the title, ` +
                `${graphics - pauseEnds} ms after the pause's own end`);

      await untilFigures(page, 2000);
      await tapControl(page, 'pause');
      await untilWaiting(page, 'key');
      const halted = await shown(page);
      assert.equal(halted.screen, 'graphics');
      await assertCanvasAtFigure(page, folder, kClock, await canvasPixels(page), halted.figures);

      await page.locator('#screen').tap();
      await untilFigures(page, halted.figures + 500);
      await tapControl(page, 'escape');
      await waitFor(page, () => window.Module.ended !== undefined);
      const end = await shown(page);
      assert.deepEqual(end.ended, { status: 0 });
      assert.equal(end.screen, 'text');
      // The render tool's run stops at the same figure, a rectangle, and would have gone on.
      const listed = listedFigures(kClock, end.figures);
      assert.equal(listed.kinds.length, end.figures);
      assert.equal(listed.kinds.at(-1), 'rectangle');
      assert.equal(listed.ended, false);

      const notice = page.locator('#notice');
      assert.match(await notice.textContent(), /The run has ended/);
      // Nothing runs now: no control, and no word of keys or taps.
      assert.equal(await page.locator('#escape').isVisible(), false);
      assert.equal(await page.locator('#about .touch').isVisible(), false);
      await page.locator('#again').tap();
      await waitFor(page, () => window.Module?.shown?.frames > 0 && window.Module.ended === undefined);
      await untilWaiting(page, 'key or tick');
      assert.equal((await shown(page)).screen, 'text');
      assert.equal(await notice.isVisible(), false);
    });
  } finally {
    remove();
  }
});

test('Esc during the title ends the run after the first rectangle, as the Escape key does',
     async () => {
  const listed = listedFigures(kClock, 100, ['--keys', '\x1b']);
  assert.equal(listed.ended, true);
  assert.equal(listed.kinds.filter((kind) => kind === 'rectangle').length, 1);
  await withPage({ query: `clock=${kClock}`, ...kPhone }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await tapControl(page, 'escape');
    await waitFor(page, () => window.Module.ended !== undefined);
    const end = await shown(page);
    assert.deepEqual(end.ended, { status: 0 });
    assert.equal(end.figures, listed.kinds.length);
  });
});

test('Break prompts and a tap answers; Slower and Faster set the speed the line names; ' +
     'Full screen goes there and back', async () => {
  await withPage({ query: 'speed=1000', ...kPhone }, async ({ page }) => {
    const name = page.locator('#name');
    await untilWaiting(page, 'key or tick');
    assert.equal(await name.textContent(), 'Quibel Tanvor \u2014 1000 figures/s');
    await page.locator('#screen').tap();
    await untilFigures(page, 100);
    await tapControl(page, 'slower');
    await waitFor(page, () => document.getElementById('name').textContent.endsWith(' 500 figures/s'));
    await tapControl(page, 'faster');
    await tapControl(page, 'faster');
    await waitFor(page, () => document.getElementById('name').textContent.endsWith(' 2000 figures/s'));
    assert.equal(await page.title(), await name.textContent());

    await tapControl(page, 'full-screen');
    await waitFor(page, () => document.fullscreenElement !== null);
    await tapControl(page, 'full-screen');
    await waitFor(page, () => document.fullscreenElement === null);

    await tapControl(page, 'break');
    await untilWaiting(page, 'key');
    const halted = await shown(page);
    assert.equal(halted.ended, null);
    await page.locator('#screen').tap();
    await waitFor(page, () => window.Module.ended !== undefined);
    const end = await shown(page);
    assert.deepEqual(end.ended, { status: 0 });
    assert.equal(end.figures, halted.figures, 'drew on after the break');
  });
});
