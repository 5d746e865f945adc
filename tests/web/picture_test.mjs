// Ctrl+F10 and the page's control keep a picture of the screen: offered as a download, a PNG of
// the screen as the program holds it, with the count and the clock that draw it again.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import {
  open, pauseEnd, pngPixels, renderedPicture, scratch, shown, untilFigures, untilWaiting,
  watchGraphics, withPage,
} from './support.mjs';

// The PNG's header fields and its text chunks, read from its bytes.
function pngFacts(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
  const facts = { texts: {} };
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      Object.assign(facts, { width: data.readUInt32BE(0), height: data.readUInt32BE(4),
                             depth: data[8], colourType: data[9] });
    }
    if (type === 'PLTE') facts.paletteEntries = length / 3;
    if (type === 'tEXt') {
      const [key, value] = data.toString('latin1').split('\0');
      facts.texts[key] = value;
    }
    at += 12 + length;
  }
  return facts;
}

// Presses `keys` (or clicks `button`) and gives the file the page offered.
async function keep(page, folder, name, { keys = 'Control+F10', button = null } = {}) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    button ? page.click(button) : page.keyboard.press(keys),
  ]);
  assert.match(download.suggestedFilename(), /^quibel-tanvor-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  const file = `${folder}/${name}.png`;
  await download.saveAs(file);
  return file;
}

test('the control keeps the title, Ctrl+F10 the figures as the render tool draws them', async () => {
  const clock = '12:00:00.50';
  const { folder, remove } = scratch();
  try {
    const query = `clock=${clock}&speed=1751`;
    await withPage({ query }, async ({ page, server }) => {
      // On the title: the text screen as it is, and the pause goes on (no key was queued). The
      // control, as Ctrl+F10 would if its Ctrl, a key going down, did not end the pause first.
      // A busy machine may let the click in only after the pause's own end: the page is then
      // opened again, for a click within the pause.
      for (let attempt = 1; ; ++attempt) {
        await untilWaiting(page, 'key or tick');
        const graphicsAt = await watchGraphics(page);
        await page.evaluate(() => document.getElementById('picture').addEventListener(
            'click', () => { window.clickedAt = performance.now(); }, { once: true }));
        const file = await keep(page, folder, 'title', { button: '#picture' });
        const pauseEnds = await pauseEnd(page);
        if (await page.evaluate(() => window.clickedAt) >= pauseEnds) {
          assert.ok(attempt < 5, 'every click came after the pause had ended');
          await open(page, server, query);
          continue;
        }
        const title = pngFacts(file);
        assert.deepEqual([title.width, title.height, title.depth, title.colourType],
                         [720, 400, 4, 3]);
        assert.equal(title.paletteEntries, 16);
        assert.equal(title.texts.Figures, '0');
        assert.equal(title.texts.Clock, undefined);
        // The pause lasts until its own end, which a busy machine may reach while the picture
        // is still being kept: the graphics never come before it.
        const graphics = await graphicsAt();
        assert.ok(graphics >= pauseEnds - 1,
                  `graphics ${pauseEnds - graphics} ms before the pause's own end`);
        break;
      }

      await untilFigures(page, 600);
      await page.keyboard.press('Pause');
      await untilWaiting(page, 'key');
      const halted = await keep(page, folder, 'halted');
      const facts = pngFacts(halted);
      assert.equal(facts.texts.Clock, clock);
      const figures = Number(facts.texts.Figures);
      assert.ok(figures >= 600, `kept after ${figures} figures`);
      const kept = await pngPixels(page, halted);
      const drawn = await renderedPicture(page, folder, clock, figures);
      assert.equal(kept.width, 640);
      assert.deepEqual(kept.pixels, drawn.pixels);
      // Still halted: the chord is no key.
      assert.equal((await shown(page)).waiting, 'key');
    });
  } finally {
    remove();
  }
});
