// The page itself: its parameters, full screen, and the picture's place in the window.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  canvasPixels, launch, screenPixels, serve, shown, untilFigures, untilWaiting, waitFor, withPage,
} from './support.mjs';

test('a clock= that is no time of day is said on the page, and nothing runs', async () => {
  const browser = await launch();
  const server = await serve();
  try {
    for (const [clocks, shownValue] of [
      [['12:00'], "'12:00'"], [['24:00:00.00'], "'24:00:00.00'"],
      [['12:00:00.5x'], "'12:00:00.5x'"], [[''], "''"],
      [['12:00:00.50\0'], "'12:00:00.50\\x00'"], [['12:00:00.50\r'], "'12:00:00.50\\r'"],
      // Every value is checked, not only the last.
      [['25:00:00.00', '12:00:00.50'], "'25:00:00.00'"],
    ]) {
      const query = clocks.map((clock) => `clock=${encodeURIComponent(clock)}`).join('&');
      await browser.page.goto(`${server.url}?${query}`);
      const notice = browser.page.locator('#notice');
      await notice.waitFor({ state: 'visible' });
      assert.equal(await browser.page.locator('#notice-text').textContent(),
                   `clock= wants a time of day HH:MM:SS.CC, not ${shownValue}`, query);
      assert.equal(await browser.page.locator('#again').isVisible(), false);
      assert.equal(await browser.page.evaluate(() => window.Module.shown), undefined);
    }
    assert.deepEqual(browser.messages, []);
  } finally {
    await browser.close();
    await server.close();
  }
});

// A bad value as it stands, markup and all, with what is allowed, and a way to the page without
// it that keeps the other parameter.
for (const [query, parameter, allowed, rest] of [
  ['clock=<b>12</b>:00&speed=1751', 'clock', 'a time of day HH:MM:SS.CC', '?speed=1751'],
  ['speed=<img src=x onerror="window.injected=1">', 'speed', 'a whole number of figures', ''],
]) {
  test(`a bad ${parameter}= is said in the middle of the page, as it was given`, async () => {
    const browser = await launch({ width: 1366, height: 768 });
    const server = await serve();
    const { page } = browser;
    try {
      await page.goto(`${server.url}?${query}`);
      const notice = page.locator('#notice .message');
      await notice.waitFor({ state: 'visible' });
      const value = new URLSearchParams(query).get(parameter);
      const text = await page.locator('#notice-text').textContent();
      assert.ok(text.startsWith(`${parameter}= wants ${allowed}`), text);
      assert.ok(text.endsWith(`, not '${value}'`), text);
      assert.equal(await notice.locator('b, img').count(), 0, 'the value was read as markup');
      assert.equal(await page.evaluate(() => window.injected), undefined);
      const box = await notice.boundingBox();
      assert.ok(Math.abs(box.x + box.width / 2 - 1366 / 2) < 2 &&
                Math.abs(box.y + box.height / 2 - 768 / 2) < 2, `the notice is at ${box.x},${box.y}`);
      assert.equal(await page.locator('#controls').isVisible(), false);
      assert.equal(await page.locator('#about .keys').isVisible(), false);
      const without = page.locator('#without');
      assert.equal(await without.textContent(), `Open the page without ${parameter}=`);
      await without.click();
      await waitFor(page, () => window.Module?.shown?.frames > 0);
      assert.equal(new URL(page.url()).search, rest);
      assert.equal(await page.locator('#notice').isVisible(), false);
      assert.deepEqual(browser.messages, []);
    } finally {
      await browser.close();
      await server.close();
    }
  });
}

test('without JavaScript the page says in its middle that it needs it', async () => {
  const browser = await launch({ width: 1366, height: 768, script: false });
  const server = await serve();
  try {
    await browser.page.goto(server.url);
    const message = browser.page.locator('noscript .message');
    assert.equal(await message.isVisible(), true);
    assert.match(await message.innerText(), /a 1995 PC demo, ported[^]*needs JavaScript/);
    const box = await message.boundingBox();
    assert.ok(Math.abs(box.y + box.height / 2 - 768 / 2) < 2, `the message is at ${box.y}`);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('on a desktop the line shows with the title, goes while drawing with the pointer, and ' +
     'comes back when the pointer moves', async () => {
  await withPage({ width: 1366, height: 768 }, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    const about = page.locator('#about');
    assert.equal(await about.isVisible(), true);
    assert.match(await about.innerText(),
                 /^Quibel Tanvor \u2014 full speed\nA 1995 PC demo, ported\. Any key starts, Escape ends, Pause halts, Ctrl\+F11\/F12 set the speed, Ctrl\+F10 saves a picture\.$/);
    const cursor = () => page.locator('#screen').evaluate((screen) => getComputedStyle(screen).cursor);
    await page.keyboard.press('Space');
    await untilFigures(page, 1000);
    await about.waitFor({ state: 'hidden' });
    assert.equal(await page.locator('#controls').isVisible(), false);
    assert.equal(await cursor(), 'none');
    await page.mouse.move(600, 300);
    await about.waitFor({ state: 'visible' });
    assert.equal(await page.locator('#controls').isVisible(), true);
    assert.equal(await cursor(), 'auto');
    // Left still, over the picture, they go again.
    await about.waitFor({ state: 'hidden' });
    assert.equal(await cursor(), 'none');
    assert.equal((await shown(page)).ended, null);
  });
});

test('Alt+Enter and a double-click toggle full screen; the keys stay the program\'s', async () => {
  await withPage({}, async ({ page }) => {
    await untilWaiting(page, 'key or tick');
    await page.keyboard.press('Space');
    await untilFigures(page, 100);
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await waitFor(page, () => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await waitFor(page, () => document.fullscreenElement === null);
    await page.mouse.dblclick(320, 240);
    await waitFor(page, () => document.fullscreenElement !== null);
    await page.mouse.dblclick(5, 5);
    await waitFor(page, () => document.fullscreenElement === null);
    assert.equal(await fullScreen(), false);
    assert.equal((await shown(page)).ended, null);
  });
});

// The first pixel that differs from its block's first, in blocks of `factor` x `factor` from
// `left`, `top` over `width` x `height` of an image `pitch` pixels wide; null when none does.
function unevenBlock(pixels, pitch, factor, { left = 0, top = 0, width, height }) {
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const first = pixels[(top + y - (y % factor)) * pitch + left + x - (x % factor)];
      if (pixels[(top + y) * pitch + left + x] !== first) return `${left + x},${top + y}`;
    }
  }
  return null;
}

// The picture keeps 4:3 in any window, centred between black bars, enlarged by whole factors
// (crisp) and left to the browser for the rest: on the canvas, or, where the picture is the
// screen enlarged by a whole factor, by the browser without smoothing.
for (const [size, expected] of [
  ['1280x960', { left: 0, top: 0, width: 1280, height: 960, canvas: [640, 480], screenFactor: 2 }],
  ['1000x600', { left: 100, top: 0, width: 800, height: 600, canvas: [640, 480] }],
  ['1920x1080', { left: 240, top: 0, width: 1440, height: 1080, canvas: [1280, 960] }],
]) {
  test(`at ${size} the picture is ${expected.width}x${expected.height} at ${expected.left},${expected.top}`,
       async () => {
    const [width, height] = size.split('x').map(Number);
    await withPage({ width, height }, async ({ page }) => {
      await untilWaiting(page, 'key or tick');
      await page.keyboard.press('Space');
      await untilFigures(page, 100);
      const box = await page.locator('#screen').boundingBox();
      assert.deepEqual(
          { left: box.x, top: box.y, width: box.width, height: box.height },
          { left: expected.left, top: expected.top, width: expected.width, height: expected.height });
      const canvas = await canvasPixels(page);
      assert.deepEqual([canvas.width, canvas.height], expected.canvas);
      // Whole-factor blocks: every pixel repeats its block's first one.
      assert.equal(unevenBlock(canvas.pixels, canvas.width, canvas.width / 640, canvas), null,
                   'uneven block');
      // The bars are the page's black; the picture fills its place, once the line and the
      // controls have gone.
      await page.locator('#panel').waitFor({ state: 'hidden' });
      const screen = await screenPixels(page);
      let lit = null;
      for (let y = 0; y < height && !lit; ++y) {
        for (let x = 0; x < width; ++x) {
          const inPicture = x >= expected.left && x < expected.left + expected.width &&
                            y >= expected.top && y < expected.top + expected.height;
          if (!inPicture && screen.pixels[y * width + x] !== 0) {
            lit = `${x},${y}`;
            break;
          }
        }
      }
      assert.equal(lit, null, 'a bar is lit');
      if (expected.screenFactor) {
        assert.equal(unevenBlock(screen.pixels, width, expected.screenFactor, expected), null,
                     'uneven block on the screen');
      }
    });
  });
}
